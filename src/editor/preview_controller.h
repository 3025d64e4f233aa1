#pragma once

// When the chart is drawn again and which drawing the preview shows. A change of the editing
// model restarts a short single-shot timer; when it fires, copies of the model's document and
// style go to a worker thread, which lays the chart out as far as the pages in view and draws
// them straight onto their pixels (preview::drawLive). They are on screen at once, unless a newer
// revision was asked for meanwhile; the rest of the chart is laid out after them, and then the
// viewer has the whole chart and draws the pages around the view as it needs. Should the chart
// turn out not to be drawable further on, the pages in view go back to what they showed. The
// chart's PDF is written last, on the same worker once the pages in view are on screen, and given
// up as soon as a newer revision is asked for: typing never waits for a PDF.
//
// One job runs at a time; a request made while it runs waits its turn, the newest replacing any
// older one still waiting. The delay after a change is as long as the pages in view last took
// to draw, within bounds: drawing them does not grow with the chart, so neither does the delay.

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <memory>
#include <optional>

#include "editor/editing_model.h"
#include "editor/pdf_viewer.h"
#include "editor/preview_worker.h"

namespace quillbar {

namespace preview {

// The bounds of the delay between the last change and drawing, in milliseconds, and the delay
// before any drawing has been timed.
constexpr int kShortestDelay = 20;
constexpr int kLongestDelay = 400;
constexpr int kFirstDelay = 30;

// The delay after a change when the pages in view last took `lastDrawing` milliseconds to draw
// (nothing: none has been timed yet).
int adaptiveDelay(std::optional<double> lastDrawing);

}  // namespace preview

class PreviewController : public QObject {
    Q_OBJECT
  public:
    // Renders what `model` holds into `viewer`; both outlive the controller.
    PreviewController(const EditingModel& model, PDFViewer& viewer, QObject* parent = nullptr);
    ~PreviewController() override;

    // The model changed: its revision is drawn once the delay passes without another change.
    void modelChanged();
    // Draws `document` with `style` and `chartView` in the background at once, as `revision`. A
    // request older than the newest one is dropped, as is the result of a drawing overtaken by a
    // newer request. Never blocks the UI thread.
    void render(Document document, Style style, quint64 revision, ChartView chartView = {});
    // Renders the model's revision here, on the calling thread, PDF and all, and shows it. A
    // change waiting for the timer is dropped, and so is any older drawing still running.
    // Returns why it failed, or nothing; the pages shown stay when it fails.
    std::optional<QString> renderNow();
    // Shows the model's revision at once, the first pages before the whole chart: lays it out
    // here (so that a chart that cannot be drawn is said at once: returns why, and the pages
    // shown stay), hands its pages to the viewer, which draws those in view in the background,
    // and writes the PDF after them. For opening a document and for actions that must know
    // whether the chart can be drawn. A change waiting for the timer is dropped, and so is any
    // older drawing still running.
    std::optional<QString> showNow();
    // When the PDF of the chart shown is still to come, makes it now (waiting for the worker if it
    // is writing it) and hands it over with `rendered`.
    void finishPdf();

    // What the next change waits, in milliseconds.
    int delay() const;
    // Waits `milliseconds` after every change instead of the adaptive delay; a negative value
    // brings the adaptive delay back. For comparing the two.
    void setFixedDelay(int milliseconds) { fixedDelay_ = milliseconds; }
    // A change waits for the timer, a drawing is running or due, or the PDF of the chart shown
    // is still to come. What the viewer still draws of a shown chart is the viewer's own busy().
    bool busy() const;
    // How long the pages in view last took to draw in the background, in milliseconds (nothing
    // before the first): the time the delay follows.
    std::optional<double> lastRenderTime() const { return lastDrawing_; }
    // How long the last PDF written in the background took, in milliseconds.
    std::optional<double> lastPdfTime() const { return lastPdf_; }

  signals:
    // The pages in view show a revision: all of them drawn with it before the rest of the chart
    // was laid out, or the whole chart handed to the viewer, which then has them sharp or draws
    // them (its pagesReady follows). Once a revision.
    void shown(quint64 revision);
    // The PDF of the chart shown is made and is the viewer's pdf().
    void rendered(quint64 revision, QByteArray pdf);
    // A chart could not be drawn and no newer one is asked for; the pages shown stay.
    void failed(quint64 revision, QString reason);

  private:
    struct Job;
    void startNext();
    void jobDone(quint64 id);
    void firstPagesDrawn(quint64 id, quint64 revision,
                         const std::vector<preview::PageImage>& images, double milliseconds);
    bool overtaken(quint64 revision) const;
    void drawn(preview::DrawResult result);
    void announce(quint64 revision);
    // Puts a chart on show; its PDF with it, or to come.
    // renderNow (with the PDF written here) and showNow (the PDF left to the worker).
    std::optional<QString> layOutNow(bool withPdf);
    void show(std::shared_ptr<const preview::ChartPages> pages,
              const std::vector<preview::PageImage>& images, BlockMap blocks, quint64 revision,
              const QByteArray* pdf = nullptr);
    void deliverPdf(const QByteArray& pdf);
    // Drops the timer's change and any request waiting, gives up a PDF being written, and makes
    // the model's revision the newest: for drawing it here.
    quint64 takeOver();

    const EditingModel& model_;
    PDFViewer& viewer_;
    QTimer timer_;
    int fixedDelay_ = -1;
    std::optional<double> lastDrawing_;
    std::optional<double> lastPdf_;

    QThreadPool pool_;  // one worker: jobs run one at a time
    std::shared_ptr<Job> running_;
    quint64 jobs_ = 0;                           // numbers the jobs
    std::unique_ptr<preview::DrawJob> pending_;  // the newest request, waiting its turn
    std::optional<quint64> newest_;              // the newest revision asked for
    std::optional<quint64> drawnHere_;           // the revision renderNow or showNow showed last
    std::optional<quint64> firstShown_;          // the revision whose first pages are on show alone
    std::optional<quint64> announced_;           // the revision `shown` was said of last

    std::shared_ptr<const preview::ChartPages> shown_;  // the chart on show
    quint64 shownRevision_ = 0;
    bool pdfDue_ = false;  // its PDF is still to come
};

}  // namespace quillbar
