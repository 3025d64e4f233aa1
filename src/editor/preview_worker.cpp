#include "editor/preview_worker.h"

#include <QElapsedTimer>
#include <algorithm>
#include <exception>

#include "chart/renderer.h"
#include "editor/mupdf_raster.h"

namespace quillbar::preview {

PageLayout layoutPages(const std::vector<QSizeF>& pageSizes, int viewportWidth, double zoom) {
    PageLayout layout;
    layout.viewportWidth = viewportWidth;
    layout.zoom = zoom;
    double widest = 0;
    for (const QSizeF& size : pageSizes) {
        widest = std::max(widest, size.width());
    }
    const int fitted = std::max(viewportWidth - 2 * kMargin, 16);
    const double scale = widest > 0 ? fitted * zoom / widest : 0;
    int contentsWidth = 0;
    int y = kMargin;
    for (const QSizeF& size : pageSizes) {
        const QSize shown(std::max(1, qRound(size.width() * scale)),
                          std::max(1, qRound(size.height() * scale)));
        layout.pages.emplace_back(QPoint(0, y), shown);
        contentsWidth = std::max(contentsWidth, shown.width() + 2 * kMargin);
        y += shown.height() + kGap;
    }
    contentsWidth = std::max(contentsWidth, viewportWidth);
    for (QRect& page : layout.pages) {
        page.moveLeft((contentsWidth - page.width()) / 2);
    }
    layout.contents = QSize(contentsWidth, pageSizes.empty() ? 0 : y - kGap + kMargin);
    return layout;
}

PageRange pagesInView(const PageLayout& layout, int top, int height) {
    const int bottom = top + height;
    // Pages go down the widget in order: binary searches find the band.
    const auto& pages = layout.pages;
    const auto first = std::partition_point(
        pages.begin(), pages.end(), [top](const QRect& r) { return r.y() + r.height() <= top; });
    const auto last = std::partition_point(first, pages.end(),
                                           [bottom](const QRect& r) { return r.y() < bottom; });
    return {static_cast<int>(first - pages.begin()), static_cast<int>(last - pages.begin())};
}

QSize pixelSize(QSize shown, qreal dpr) {
    return QSize(std::max(1, qRound(shown.width() * dpr)),
                 std::max(1, qRound(shown.height() * dpr)));
}

namespace {

// One page drawn by MuPDF; RGB32 so that painting it needs no conversion. A page MuPDF cannot
// draw gives a null image: the viewer shows it blank rather than failing the whole preview.
QImage drawPage(const mupdf::PdfFile& file, int index, QSize shown, qreal dpr) {
    const QSize pixels = pixelSize(shown, dpr);
    QImage image(pixels, QImage::Format_RGB888);
    if (image.isNull()) {
        return {};
    }
    try {
        file.render(index, pixels.width(), pixels.height(), image.bits(), image.bytesPerLine());
    } catch (const std::exception&) {
        return {};
    }
    image.convertTo(QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    return image;
}

}  // namespace

RasterResult rasterise(const RasterJob& job) {
    RasterResult result;
    result.generation = job.generation;
    try {
        const mupdf::PdfFile file(reinterpret_cast<const unsigned char*>(job.pdf.constData()),
                                  static_cast<std::size_t>(job.pdf.size()));
        for (const auto& [index, shown] : job.pages) {
            result.images.push_back(
                {index, pixelSize(shown, job.dpr), drawPage(file, index, shown, job.dpr)});
        }
    } catch (const std::exception&) {
        // The viewer opened this PDF before asking; if it cannot be opened now, its pages stay
        // blank.
        for (const auto& page : job.pages) {
            result.images.push_back({page.first, pixelSize(page.second, job.dpr), QImage()});
        }
    }
    return result;
}

LiveResult renderLive(const LiveJob& job) {
    QElapsedTimer clock;
    clock.start();
    LiveResult result;
    result.revision = job.revision;
    const View& view = job.view;
    try {
        // Fonts may be used from any thread (see layout/font_registry.h).
        std::string bytes;
        Renderer(job.document, job.style, job.chartView).savePDF(bytes, &result.blocks);
        result.pdf = QByteArray(bytes.data(), static_cast<int>(bytes.size()));
        const mupdf::PdfFile file(reinterpret_cast<const unsigned char*>(result.pdf.constData()),
                                  static_cast<std::size_t>(result.pdf.size()));
        for (int i = 0; i < file.pageCount(); ++i) {
            const mupdf::PageSize size = file.pageSize(i);
            result.pageSizes.emplace_back(size.width, size.height);
        }
        const PageLayout layout = layoutPages(result.pageSizes, view.viewportWidth, view.zoom);
        const int top = std::clamp(view.scrollTop, 0,
                                   std::max(0, layout.contents.height() - view.viewportHeight));
        const PageRange inView = pagesInView(layout, top, view.viewportHeight);
        for (int i = inView.first; i < inView.last; ++i) {
            const QSize shown = layout.pages[i].size();
            result.images.push_back(
                {i, pixelSize(shown, view.dpr), drawPage(file, i, shown, view.dpr)});
        }
    } catch (const std::exception& error) {
        result.error = QString::fromUtf8(error.what());
        if (result.error.isEmpty()) {
            result.error = QStringLiteral("The chart cannot be rendered.");
        }
        result.pdf.clear();
        result.pageSizes.clear();
        result.images.clear();
        result.blocks.clear();
    }
    result.milliseconds = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    return result;
}

}  // namespace quillbar::preview
