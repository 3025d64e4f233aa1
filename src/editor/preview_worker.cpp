#include "editor/preview_worker.h"

#include <QElapsedTimer>
#include <algorithm>
#include <exception>

#include "chart/renderer.h"
#include "editor/mupdf_raster.h"
#include "layout/pixel_canvas.h"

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

PageRange pagesInView(const PageLayout& layout, const View& view) {
    const int top =
        std::clamp(view.scrollTop, 0, std::max(0, layout.contents.height() - view.viewportHeight));
    return pagesInView(layout, top, view.viewportHeight);
}

QSize pixelSize(QSize shown, qreal dpr) {
    return QSize(std::max(1, qRound(shown.width() * dpr)),
                 std::max(1, qRound(shown.height() * dpr)));
}

namespace {

std::vector<PageImage> blanks(const PageRequest& pages, qreal dpr) {
    std::vector<PageImage> images;
    for (const auto& [index, shown] : pages) {
        images.push_back({index, pixelSize(shown, dpr), QImage()});
    }
    return images;
}

// One page drawn by MuPDF; RGB32 so that painting it needs no conversion.
QImage drawPdfPage(const mupdf::PdfFile& file, int index, QSize shown, qreal dpr) {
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

// Lays the chart out once, drawing the pages asked for onto images of their pixel size; with
// `wholeChart` false the layout stops after the last of them. Each page drawn goes to `drawn`
// (in the order of the pages) as soon as it is done, and `pageDrawn` is called with all drawn so
// far. Pages the chart does not have are left out. Returns the pages laid out. Throws Error.
int drawChart(const Document& document, const Style& style, const ChartView& chartView,
              const PageRequest& pages, qreal dpr, bool wholeChart, BlockMap* blocks,
              std::vector<PageImage>& drawn,
              const std::function<void(const std::vector<PageImage>&)>& pageDrawn = {}) {
    std::vector<QImage> images;
    std::vector<layout::PixelCanvas::Target> targets;
    images.reserve(pages.size());
    for (const auto& [index, shown] : pages) {
        images.emplace_back(pixelSize(shown, dpr), QImage::Format_RGB32);
        QImage& image = images.back();
        if (!image.isNull()) {
            targets.push_back({index + 1, image.width(), image.height(), image.bits(),
                               static_cast<int>(image.bytesPerLine())});
        }
    }
    const layout::PageTemplate page = pageTemplate(style);
    layout::PixelCanvas canvas(page.pageWidth, page.pageHeight, std::move(targets), !wholeChart);
    canvas.onPageDone([&](int number) {
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (pages[i].first != number - 1) {
                continue;
            }
            QImage& image = images[i];
            // cairo leaves the byte a QImage of RGB32 keeps at 0xff unset.
            for (int y = 0; y < image.height(); ++y) {
                auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    row[x] |= 0xff000000u;
                }
            }
            image.setDevicePixelRatio(dpr);
            drawn.push_back({pages[i].first, pixelSize(pages[i].second, dpr), image});
            break;
        }
        if (pageDrawn) {
            pageDrawn(drawn);
        }
    });
    Renderer(document, style, chartView).draw(canvas, blocks);
    canvas.finish();
    return canvas.pageCount();
}

QString reasonOf(const std::exception& error) {
    QString reason = QString::fromUtf8(error.what());
    return reason.isEmpty() ? QStringLiteral("The chart cannot be rendered.") : reason;
}

double millisecondsOf(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

}  // namespace

PdfPages::PdfPages(QByteArray pdf) : pdf_(std::move(pdf)) {
    const mupdf::PdfFile file(reinterpret_cast<const unsigned char*>(pdf_.constData()),
                              static_cast<std::size_t>(pdf_.size()));
    for (int i = 0; i < file.pageCount(); ++i) {
        const mupdf::PageSize size = file.pageSize(i);
        pageSizes_.emplace_back(size.width, size.height);
    }
}

std::vector<PageImage> PdfPages::draw(const PageRequest& pages, qreal dpr) const {
    try {
        const mupdf::PdfFile file(reinterpret_cast<const unsigned char*>(pdf_.constData()),
                                  static_cast<std::size_t>(pdf_.size()));
        std::vector<PageImage> images;
        for (const auto& [index, shown] : pages) {
            images.push_back({index, pixelSize(shown, dpr), drawPdfPage(file, index, shown, dpr)});
        }
        return images;
    } catch (const std::exception&) {
        // It opened when it was shown; if it cannot be opened now, its pages stay blank.
        return blanks(pages, dpr);
    }
}

ChartPages::ChartPages(Document document, Style style, ChartView chartView, int pageCount)
    : document_(std::move(document)), style_(std::move(style)), chartView_(chartView) {
    const layout::PageTemplate page = pageTemplate(style_);
    pageSizes_.assign(static_cast<std::size_t>(pageCount), QSizeF(page.pageWidth, page.pageHeight));
}

std::shared_ptr<const ChartPages> ChartPages::layOut(
    Document document, Style style, ChartView chartView, BlockMap& blocks, const PageRequest& along,
    qreal dpr, std::vector<PageImage>* drawn,
    const std::function<void(const std::vector<PageImage>&)>& pageDrawn) {
    std::vector<PageImage> images;
    const int pageCount =
        drawChart(document, style, chartView, along, dpr, true, &blocks, images, pageDrawn);
    if (drawn != nullptr) {
        *drawn = std::move(images);
    }
    return std::shared_ptr<const ChartPages>(
        new ChartPages(std::move(document), std::move(style), chartView, pageCount));
}

std::vector<PageImage> ChartPages::draw(const PageRequest& pages, qreal dpr) const {
    PageRequest within;
    for (const auto& page : pages) {
        if (page.first >= 0 && page.first < static_cast<int>(pageSizes_.size())) {
            within.push_back(page);
        }
    }
    std::vector<PageImage> drawn;
    try {
        drawChart(document_, style_, chartView_, within, dpr, false, nullptr, drawn);
    } catch (const std::exception&) {
        drawn.clear();
    }
    // One image a page asked for, in the order asked: blank where none was drawn.
    std::vector<PageImage> images = blanks(pages, dpr);
    for (PageImage& image : images) {
        for (PageImage& page : drawn) {
            if (page.index == image.index && !page.image.isNull()) {
                image.image = std::move(page.image);
                break;
            }
        }
    }
    return images;
}

std::optional<QByteArray> ChartPages::pdf(const std::atomic<bool>& stop) const {
    std::string bytes;
    if (!Renderer(document_, style_, chartView_).savePDF(bytes, stop)) {
        return std::nullopt;
    }
    return QByteArray(bytes.data(), static_cast<int>(bytes.size()));
}

RasterResult rasterise(const RasterJob& job) {
    return {job.generation, job.source->draw(job.pages, job.dpr)};
}

DrawResult drawLive(DrawJob job, const FirstPages& firstPages) {
    QElapsedTimer clock;
    clock.start();
    DrawResult result;
    result.revision = job.revision;
    const View& view = job.view;
    try {
        // Every page of a chart has the style's size, so the pages in view are known before the
        // layout, were the chart long enough to reach the view: they are drawn as it goes.
        const layout::PageTemplate page = pageTemplate(job.style);
        const QSizeF size(page.pageWidth, page.pageHeight);
        const int pageHeight = layoutPages({size}, view.viewportWidth, view.zoom).pages[0].height();
        const int reach =
            std::clamp((view.scrollTop + view.viewportHeight) / (pageHeight + kGap) + 1, 1, 1000);
        const PageLayout guess =
            layoutPages(std::vector<QSizeF>(static_cast<std::size_t>(reach), size),
                        view.viewportWidth, view.zoom);
        const PageRange guessed = pagesInView(guess, view.scrollTop, view.viewportHeight);
        PageRequest along;
        for (int i = guessed.first; i < guessed.last; ++i) {
            along.emplace_back(i, guess.pages[static_cast<std::size_t>(i)].size());
        }
        const int lastAlong = along.empty() ? -1 : along.back().first;
        result.pages = ChartPages::layOut(std::move(job.document), std::move(job.style),
                                          job.chartView, result.blocks, along, view.dpr,
                                          &result.images, [&](const std::vector<PageImage>& drawn) {
                                              if (drawn.back().index == lastAlong) {
                                                  result.viewMilliseconds = millisecondsOf(clock);
                                                  if (firstPages) {
                                                      firstPages(drawn, result.viewMilliseconds);
                                                  }
                                              }
                                          });
        // A chart now shorter than the place the view was scrolled to is seen from its end.
        const PageLayout layout =
            layoutPages(result.pages->pageSizes(), view.viewportWidth, view.zoom);
        const PageRange inView = pagesInView(layout, view);
        PageRequest missing;
        for (int i = inView.first; i < inView.last; ++i) {
            const bool drawn =
                std::any_of(result.images.begin(), result.images.end(),
                            [i](const PageImage& image) { return image.index == i; });
            if (!drawn) {
                missing.emplace_back(i, layout.pages[static_cast<std::size_t>(i)].size());
            }
        }
        if (!missing.empty()) {
            for (PageImage& image : result.pages->draw(missing, view.dpr)) {
                result.images.push_back(std::move(image));
            }
            result.viewMilliseconds = millisecondsOf(clock);
        } else if (lastAlong < 0) {
            result.viewMilliseconds = millisecondsOf(clock);  // nothing in view
        }
    } catch (const std::exception& error) {
        result.error = reasonOf(error);
        result.pages.reset();
        result.images.clear();
        result.blocks.clear();
    }
    result.milliseconds = millisecondsOf(clock);
    if (result.viewMilliseconds == 0) {
        result.viewMilliseconds = result.milliseconds;
    }
    return result;
}

PdfResult writeLive(const ChartPages& pages, const std::atomic<bool>& stop) {
    QElapsedTimer clock;
    clock.start();
    PdfResult result;
    try {
        result.pdf = pages.pdf(stop);
    } catch (const std::exception& error) {
        result.error = reasonOf(error);
    }
    result.milliseconds = millisecondsOf(clock);
    return result;
}

}  // namespace quillbar::preview
