#pragma once

// The preview's background work and the page geometry it shares with the viewer. Everything here
// but the geometry runs on worker threads: it owns copies of what it needs, touches no widget,
// and reports failures in its result instead of throwing.
//
// A live chart is never drawn through its PDF: its pages are drawn straight from the chart with
// cairo, those in view first, as the PDF would show them; the PDF follows for whoever needs the
// whole chart. A PDF given as bytes is drawn by MuPDF.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "chart/block_map.h"
#include "chart/style.h"
#include "document/document.h"

namespace quillbar::preview {

// For the bodies of the preview's slots and event handlers: an exception must not reach Qt. The
// only one possible there is running out of memory, and the next change, resize or scroll tries
// again.
template <typename F>
void guarded(F&& work) noexcept {
    try {
        work();
    } catch (const std::exception&) {
    }
}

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
    QImage image;  // devicePixelRatio set; null when the page could not be drawn
};

// Pages to draw: each page's index and the logical size it is shown at.
using PageRequest = std::vector<std::pair<int, QSize>>;

// What the viewer draws its pages from. Made whole and never changed after, so that workers may
// draw from it while the viewer shows it.
class PageSource {
  public:
    virtual ~PageSource() = default;
    const std::vector<QSizeF>& pageSizes() const { return pageSizes_; }  // points
    // Draws the pages asked for at that device pixel ratio, in the order asked. A page that
    // cannot be drawn gets a null image: the viewer shows it blank rather than failing.
    virtual std::vector<PageImage> draw(const PageRequest& pages, qreal dpr) const = 0;

  protected:
    std::vector<QSizeF> pageSizes_;
};

// A PDF, drawn by MuPDF; each drawing opens it on its own thread.
class PdfPages : public PageSource {
  public:
    // Opens the PDF for its page sizes. Throws Error when MuPDF cannot open it.
    explicit PdfPages(QByteArray pdf);
    std::vector<PageImage> draw(const PageRequest& pages, qreal dpr) const override;

  private:
    QByteArray pdf_;
};

// A chart laid out from copies of a document, style and chart view, its pages drawn by the chart's
// own renderer onto their pixels. Drawing a page lays the chart out no further than that page.
class ChartPages : public PageSource {
  public:
    // Lays the whole chart out once, drawing the pages of `along` as it goes (their images go to
    // `drawn` in the order of the pages, leaving out pages the chart does not have; `pageDrawn` is
    // called with those drawn so far each time one is done, before the layout goes on); `blocks`
    // gets where each block was drawn. Throws Error when the chart cannot be drawn.
    static std::shared_ptr<const ChartPages> layOut(
        Document document, Style style, ChartView chartView, BlockMap& blocks,
        const PageRequest& along = {}, qreal dpr = 1, std::vector<PageImage>* drawn = nullptr,
        const std::function<void(const std::vector<PageImage>&)>& pageDrawn = {});

    std::vector<PageImage> draw(const PageRequest& pages, qreal dpr) const override;
    // The chart's PDF, exactly as the renderer writes it; nothing when `stop` is set before it is
    // done. Throws Error when cairo fails.
    std::optional<QByteArray> pdf(const std::atomic<bool>& stop) const;

  private:
    ChartPages(Document document, Style style, ChartView chartView, int pageCount);

    Document document_;
    Style style_;
    ChartView chartView_;
};

// Drawing some pages of what the viewer shows.
struct RasterJob {
    std::shared_ptr<const PageSource> source;
    quint64 generation = 0;  // which source of the viewer this is
    qreal dpr = 1;
    PageRequest pages;
};
struct RasterResult {
    quint64 generation = 0;
    std::vector<PageImage> images;
};
RasterResult rasterise(const RasterJob& job);

// What the viewer shows when a live drawing is handed over: the pages that will be in view are
// drawn along with the layout.
struct View {
    int viewportWidth = 0;
    int viewportHeight = 0;
    int scrollTop = 0;
    double zoom = 1;
    qreal dpr = 1;
};

// The pages of `layout` in a view scrolled to `top`, held within the pages' height.
PageRange pagesInView(const PageLayout& layout, const View& view);

// A live drawing: the chart laid out as far as the pages in view and those drawn, then the rest
// of it laid out (its length, where each block goes, and whether it can be drawn at all).
struct DrawJob {
    Document document;
    Style style;
    ChartView chartView;
    quint64 revision = 0;
    View view;
};
struct DrawResult {
    quint64 revision = 0;
    QString error;  // empty on success
    std::shared_ptr<const ChartPages> pages;
    std::vector<PageImage> images;  // of the pages in view
    BlockMap blocks;                // where each block was drawn
    double milliseconds = 0;        // how long the job took on its thread, failed or not
    double viewMilliseconds = 0;    // how long it took to the pages in view
};
// Called on the worker with the images of the pages in view as soon as the last of them is
// drawn, and how long the job took to them, in milliseconds; the rest of the chart is laid out
// after (not called when the view lies past the end of the chart).
using FirstPages = std::function<void(const std::vector<PageImage>&, double)>;
DrawResult drawLive(DrawJob job, const FirstPages& firstPages = {});

// The PDF of a chart drawn live, given up once `stop` is set.
struct PdfResult {
    QString error;                  // empty on success
    std::optional<QByteArray> pdf;  // nothing when given up or failed
    double milliseconds = 0;
};
PdfResult writeLive(const ChartPages& pages, const std::atomic<bool>& stop);

}  // namespace quillbar::preview
