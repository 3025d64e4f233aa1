#pragma once

// The preview's background work and the page geometry it shares with the viewer. Everything here
// but the geometry runs on a worker thread: it owns copies of what it needs, touches no widget,
// and reports failures in its result instead of throwing.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <vector>

#include "chart/block_map.h"
#include "chart/style.h"
#include "document/document.h"

namespace quillbar::preview {

// Pixels around the pages and between two pages, at every zoom.
constexpr int kMargin = 8;
constexpr int kGap = 10;

// Where each page goes in the scrolled widget: at zoom 1 the widest page fills the viewport's
// width less the margins; pages are centred and stacked from the top with a gap.
struct PageLayout {
    int viewportWidth = 0;
    double zoom = 1;
    std::vector<QRect> pages;
    QSize contents;
};
PageLayout layoutPages(const std::vector<QSizeF>& pageSizes, int viewportWidth, double zoom);

// The first and one past the last page meeting the rows [top, top + height); first == last when
// none does.
struct PageRange {
    int first = 0;
    int last = 0;
};
PageRange pagesInView(const PageLayout& layout, int top, int height);

// The pixels of a page shown at `shown` logical pixels on a screen of that device pixel ratio.
QSize pixelSize(QSize shown, qreal dpr);

struct PageImage {
    int index;
    QSize pixels;  // what was asked for
    QImage image;  // devicePixelRatio set; null when MuPDF could not draw the page
};

// Rasterising some pages of a PDF already shown.
struct RasterJob {
    QByteArray pdf;
    quint64 generation = 0;  // which PDF of the viewer this is
    qreal dpr = 1;
    std::vector<std::pair<int, QSize>> pages;  // index, logical size
};
struct RasterResult {
    quint64 generation = 0;
    std::vector<PageImage> images;
};
RasterResult rasterise(const RasterJob& job);

// What the viewer shows when a render is handed over: a render draws the pages that will be in
// view along with it.
struct View {
    int viewportWidth = 0;
    int viewportHeight = 0;
    int scrollTop = 0;
    double zoom = 1;
    qreal dpr = 1;
};

// Everything a live render needs to end in the images of the pages in view.
struct LiveJob {
    Document document;
    Style style;
    ChartView chartView;
    quint64 revision = 0;
    View view;
};
struct LiveResult {
    quint64 revision = 0;
    QString error;  // empty on success
    QByteArray pdf;
    std::vector<QSizeF> pageSizes;
    std::vector<PageImage> images;
    BlockMap blocks;          // where each block was drawn
    double milliseconds = 0;  // how long the job took on its thread, failed or not
};
LiveResult renderLive(const LiveJob& job);

}  // namespace quillbar::preview
