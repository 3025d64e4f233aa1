#include "editor/printing.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <string>

#include "common/error.h"
#include "editor/mupdf_raster.h"

namespace quillbar {
namespace {

// The chart's page as the printer should take it: a named paper size when the chart's size is
// one (printers feed named paper), else the exact size; zero margins, the whole sheet paintable.
QPageLayout chartLayout(const mupdf::PageSize& page) {
    const qreal shorter = std::min(page.width, page.height);
    const qreal longer = std::max(page.width, page.height);
    const QPageSize size(QSizeF(shorter, longer), QPageSize::Point, QString(),
                         QPageSize::FuzzyMatch);
    const auto orientation =
        page.width > page.height ? QPageLayout::Landscape : QPageLayout::Portrait;
    QPageLayout layout(size, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

constexpr qreal maxDotsPerInch = 600;

}  // namespace

void printChart(const QByteArray& pdf, QPrinter& printer) {
    // Everything that can refuse the chart does so before the printer starts a job.
    const mupdf::PdfFile file(reinterpret_cast<const unsigned char*>(pdf.constData()),
                              static_cast<std::size_t>(pdf.size()));
    const int count = file.pageCount();
    if (count < 1) {
        throw Error("The chart has no pages to print.");
    }

    printer.setFullPage(true);
    const QPageLayout layout = chartLayout(file.pageSize(0));
    if (!printer.setPageLayout(layout)) {
        // A printer that refuses the whole layout may still take the paper and orientation.
        printer.setPageSize(layout.pageSize());
        printer.setPageOrientation(layout.orientation());
    }

    QPainter painter;
    if (!painter.begin(&printer)) {
        throw Error("The printer cannot start printing.");
    }
    try {
        // One page image at a time: at printing resolutions a page is tens of megabytes.
        QImage image;
        for (int index = 0; index < count; ++index) {
            if (index > 0 && !printer.newPage()) {
                throw Error("The printer cannot start page " + std::to_string(index + 1) + ".");
            }
            const QRect target = painter.viewport();
            // Past 600 dots an inch a chart's lines and text gain nothing but megabytes (a page
            // at the 1200 of a PDF printer would be 400 MB): finer printers get the image scaled.
            const qreal scale = std::min<qreal>(1, maxDotsPerInch / printer.resolution());
            const QSize pixels(std::max(1, qRound(target.width() * scale)),
                               std::max(1, qRound(target.height() * scale)));
            if (image.size() != pixels) {
                image = QImage();  // the old page's memory goes before the new one is taken
                image = QImage(pixels, QImage::Format_RGB888);
                if (image.isNull()) {
                    throw Error("Page " + std::to_string(index + 1) +
                                " is too large to print: out of memory.");
                }
            }
            file.render(index, image.width(), image.height(), image.bits(), image.bytesPerLine());
            painter.drawImage(target, image);
        }
    } catch (...) {
        // A job already sent is cancelled rather than left half printed.
        printer.abort();
        painter.end();
        throw;
    }
    if (!painter.end()) {
        throw Error("The printer could not finish printing.");
    }
}

}  // namespace quillbar
