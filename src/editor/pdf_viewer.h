#pragma once

// The preview: the pages of a rendered chart stacked in a scroll area, fitted to its width and
// zoomable. The viewer only shows pages: what to render and when is the preview controller's
// (editor/preview_controller.h). Only the UI thread's share is here (laying pages out, painting,
// swapping images in); drawing pages runs on worker threads (editor/preview_worker.h), from a PDF
// or straight from a chart laid out. Pages are drawn at their shown size and the screen's pixel
// ratio, those in view first; only pages in or near view keep an image.

#include <QByteArray>
#include <QFutureWatcher>
#include <QImage>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "chart/block_map.h"
#include "editor/preview_worker.h"

namespace quillbar {

class PageView;

class PDFViewer : public QScrollArea {
    Q_OBJECT
  public:
    explicit PDFViewer(QWidget* parent = nullptr);
    ~PDFViewer() override;

    using QScrollArea::update;
    // Shows a rendered PDF. Opens it at once; when MuPDF cannot open it, throws Error and the
    // pages shown stay. Pages are laid out to fit the width, and those in view are drawn in the
    // background.
    void update(const QByteArray& pdf);
    // Shows the pages of a chart laid out in the background, with the images a job drew of the
    // pages that were to be in view (those drawn for another size than the page has now are
    // drawn again). pdf() stays what it was until setPdf brings the PDF of these pages. Never
    // blocks the UI thread.
    void showPages(std::shared_ptr<const preview::PageSource> pages,
                   const std::vector<preview::PageImage>& images = {});
    // Images of the pages in view of a chart still being laid out, shown at once in place of
    // what those pages show, until showPages brings the whole chart or dropFirstPages takes them
    // back. Images drawn for another size than their page has are left out. Returns whether every
    // page in view now shows one of them.
    bool showFirstPages(const std::vector<preview::PageImage>& images);
    void dropFirstPages();
    // The PDF of the pages shown, made after them: what pdf() returns from now on. Nothing is
    // drawn again.
    void setPdf(const QByteArray& pdf) { pdf_ = pdf; }
    // What a background job must know to draw the pages that will be in view.
    preview::View view() const;

    double zoom() const { return zoom_; }           // 1.0 = fit width
    bool busy() const;                              // a raster job is in flight or due
    bool ready() const;                             // every page in view is sharp
    const QByteArray& pdf() const { return pdf_; }  // the PDF shown now (empty before any)
    int pageCount() const { return static_cast<int>(pages_.size()); }
    QImage pageImage(int index) const;  // the image shown for a page (null if none yet)
    QRect pageRect(int index) const;    // where page `index` is in scrollAreaContents

    // Where the render shown drew each block (set after each render).
    void setBlocks(BlockMap blocks);
    // The cursor: the block being played, highlighted on its page(s), the view scrolled to keep
    // it in sight; nothing hides it.
    void setCursor(std::optional<std::pair<std::size_t, std::size_t>> block);
    std::optional<std::pair<std::size_t, std::size_t>> cursor() const { return cursor_; }
    // Where the cursor is drawn, in scrollAreaContents (empty when hidden or not on the pages).
    std::vector<QRect> cursorRects() const;

    // The scrolled widget and its column of pages, one PageView a page.
    QWidget* scrollAreaContents;
    QVBoxLayout* scrollAreaLayout;

  public slots:
    void zoomIn();
    void zoomOut();
    void fitWidth();  // back to "fill the width"

  signals:
    // Every page in view holds an image rasterised at its shown size.
    void pagesReady();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    // Swaps in new pages; the caller then says whether the pages in view are ready.
    void showSource(std::shared_ptr<const preview::PageSource> source,
                    const std::vector<preview::PageImage>& images);
    void setZoom(double zoom);
    int availableWidth() const;
    int availableHeight() const;
    // Places the pages for the current width and zoom, keeping the middle of the view in place.
    void relayout(bool keepMiddle);
    preview::PageRange inView() const;
    QSize wantedPixels(int index) const;
    bool sharp(int index) const;
    void dropFarImages();
    void takeImages(const std::vector<preview::PageImage>& images);
    void scheduleRaster();
    void rasterDone();
    void settled();
    void scrolled();
    void checkReady();

    // Draws the cursor on its pages; `scroll`: brings it into view when it is not.
    void showCursor(bool scroll);
    QRect blockRect(const BlockBox& box) const;
    BlockMap blocks_;
    std::optional<std::pair<std::size_t, std::size_t>> cursor_;

    QByteArray pdf_;
    std::shared_ptr<const preview::PageSource> source_;  // what the pages are drawn from
    quint64 generation_ = 0;                             // bumped with every source shown
    std::vector<QSizeF> pageSizes_;
    std::vector<PageView*> pages_;
    preview::PageLayout layout_;
    double zoom_ = 1;
    bool readyAnnounced_ = false;
    bool layingOut_ = false;

    // Resizing and zooming show the images drawn so far, scaled, until this fires.
    QTimer settle_;

    // What the pages given by showFirstPages showed before, to put back if their chart fails.
    struct Replaced {
        QImage image;
        bool current;
        QSize failedAt;
    };
    std::map<int, Replaced> replaced_;

    QFutureWatcher<preview::RasterResult> rasterWatcher_;
    bool rasterInFlight_ = false;
};

}  // namespace quillbar
