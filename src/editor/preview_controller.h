#pragma once

// When the chart is rendered again and which render the preview shows. A change of the editing
// model restarts a single-shot timer; when it fires, copies of the model's document, style and
// chart view go to a worker thread (render, open, rasterise the pages that will be in view:
// preview::renderLive) and the result is handed to the viewer, unless a newer revision was asked
// for meanwhile. One job runs at a time; a request made while it runs waits its turn, the newest
// replacing any older one still waiting.
//
// The delay adapts to the chart: as long as the last render took, within bounds. A short chart
// follows the keys almost at once; a long one waits about as long as its render would take,
// so that keys typed faster than that start no render the next key would make useless, and the
// chart with the last key is on screen about two renders after it.

#include <QByteArray>
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

#include "editor/editing_model.h"
#include "editor/pdf_viewer.h"
#include "editor/preview_worker.h"

namespace quillbar {

namespace preview {

// The bounds of the delay between the last change and the render, in milliseconds, and the delay
// before any render has been timed.
constexpr int kShortestDelay = 20;
constexpr int kLongestDelay = 400;
constexpr int kFirstDelay = 100;

// The delay after a change when the last render took `lastRender` milliseconds (nothing: none
// has been timed yet).
int adaptiveDelay(std::optional<double> lastRender);

}  // namespace preview

class PreviewController : public QObject {
    Q_OBJECT
  public:
    // Renders what `model` holds into `viewer`; both outlive the controller.
    PreviewController(const EditingModel& model, PDFViewer& viewer, QObject* parent = nullptr);
    ~PreviewController() override;

    // The model changed: its revision is rendered once the delay passes without another change.
    void modelChanged();
    // Renders `document` with `style` and `chartView` in the background at once, as `revision`. A
    // request older than the newest one is dropped, as is the result of a render overtaken by a
    // newer request. Never blocks the UI thread.
    void render(Document document, Style style, quint64 revision, ChartView chartView = {});
    // Renders the model's revision here, on the calling thread, and shows it: for the actions
    // that must know at once whether the chart renders. A change waiting for the timer is
    // dropped, and so is any older render still running. Returns why it failed, or nothing; the
    // pages shown stay when it fails.
    std::optional<QString> renderNow();

    // What the next change waits, in milliseconds.
    int delay() const;
    // Waits `milliseconds` after every change instead of the adaptive delay; a negative value
    // brings the adaptive delay back. For comparing the two.
    void setFixedDelay(int milliseconds) { fixedDelay_ = milliseconds; }
    // A change waits for the timer, or a render is running or due. What the viewer still draws
    // of a shown render is the viewer's own busy().
    bool busy() const;
    // How long the last render took, in milliseconds (nothing before the first).
    std::optional<double> lastRenderTime() const { return lastRender_; }

  signals:
    // A render was handed to the viewer (its pages in view are drawn; the viewer's pagesReady
    // follows once every page in view is sharp).
    void rendered(quint64 revision, QByteArray pdf);
    // A background render failed and no newer one is asked for; the pages shown stay.
    void failed(quint64 revision, QString reason);

  private:
    void startJob();
    void jobDone();

    const EditingModel& model_;
    PDFViewer& viewer_;
    QTimer timer_;
    int fixedDelay_ = -1;
    std::optional<double> lastRender_;

    QFutureWatcher<preview::LiveResult> watcher_;
    bool inFlight_ = false;
    std::unique_ptr<preview::LiveJob> pending_;  // the newest request, waiting its turn
    std::optional<quint64> newest_;              // the newest revision asked for
    std::optional<quint64> renderedHere_;        // the revision renderNow showed last
};

}  // namespace quillbar
