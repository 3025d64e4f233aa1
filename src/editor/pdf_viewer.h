#pragma once

// The preview: the pages of a rendered chart stacked in a scroll area, fitted to its width and
// zoomable. Only the UI thread's share is here (laying pages out, painting, swapping images in);
// rendering, opening and rasterising run on worker threads (editor/preview_worker.h). Pages are
// rasterised at their shown size and the screen's pixel ratio, those in view first; only pages
// in or near view keep an image.

#include <QByteArray>
#include <QFutureWatcher>
#include <QImage>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "chart/style.h"
#include "document/document.h"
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
    // pages shown stay. Pages are laid out to fit the width, and those in view are rasterised in
    // the background.
    void update(const QByteArray& pdf);
    // Live preview: renders `doc` with `style` off the UI thread, then shows it as update() does.
    // A result whose revision is older than the newest requested is dropped, never shown. Never
    // blocks the UI thread.
    void requestRender(Document doc, Style style, quint64 revision);

    double zoom() const { return zoom_; }           // 1.0 = fit width
    bool busy() const;                              // a render or a raster job is in flight or due
    const QByteArray& pdf() const { return pdf_; }  // the PDF shown now (empty before any)
    int pageCount() const { return static_cast<int>(pages_.size()); }
    QImage pageImage(int index) const;  // the image shown for a page (null if none yet)
    QRect pageRect(int index) const;    // where page `index` is in scrollAreaContents

    // The scrolled widget and its column of pages, one PageView a page.
    QWidget* scrollAreaContents;
    QVBoxLayout* scrollAreaLayout;

  public slots:
    void zoomIn();
    void zoomOut();
    void fitWidth();  // back to "fill the width"

  signals:
    void liveRendered(quint64 revision, QByteArray pdf);  // a live render was shown
    void liveFailed(quint64 revision, QString reason);    // a live render failed; pages kept
    // Every page in view holds an image rasterised at its shown size; after a live render,
    // this follows its liveRendered.
    void pagesReady();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    // Swaps in a new PDF; the caller then says whether the pages in view are ready.
    void showPdf(const QByteArray& pdf, std::vector<QSizeF> pageSizes,
                 const std::vector<preview::PageImage>& images = {});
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
    void startLive();
    void liveDone();
    void checkReady();

    QByteArray pdf_;
    quint64 generation_ = 0;  // bumped with every PDF shown
    std::vector<QSizeF> pageSizes_;
    std::vector<PageView*> pages_;
    preview::PageLayout layout_;
    double zoom_ = 1;
    bool readyAnnounced_ = false;
    bool layingOut_ = false;

    // Resizing and zooming show the images drawn so far, scaled, until this fires.
    QTimer settle_;

    QFutureWatcher<preview::RasterResult> rasterWatcher_;
    bool rasterInFlight_ = false;

    QFutureWatcher<preview::LiveResult> liveWatcher_;
    bool liveInFlight_ = false;
    std::unique_ptr<preview::LiveJob> pendingLive_;  // the newest request, waiting its turn
    quint64 newestRevision_ = 0;
    bool anyRevision_ = false;
};

}  // namespace quillbar
