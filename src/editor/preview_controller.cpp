#include "editor/preview_controller.h"

#include <QElapsedTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

#include "chart/renderer.h"

namespace quillbar {

int preview::adaptiveDelay(std::optional<double> lastRender) {
    if (!lastRender) {
        return kFirstDelay;
    }
    return static_cast<int>(
        std::clamp(std::ceil(*lastRender), double{kShortestDelay}, double{kLongestDelay}));
}

PreviewController::PreviewController(const EditingModel& model, PDFViewer& viewer, QObject* parent)
    : QObject(parent), model_(model), viewer_(viewer) {
    timer_.setSingleShot(true);
    // A render is asked for a few milliseconds after the last key: a coarse timer could add
    // a good part of that again.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        render(model_.document(), model_.style(), model_.revision(), model_.chartView());
    });
    connect(&watcher_, &QFutureWatcherBase::finished, this, &PreviewController::jobDone);
}

PreviewController::~PreviewController() {
    // The job owns copies of everything it reads, but its result must not outlive the watcher
    // that delivers it.
    watcher_.waitForFinished();
}

int PreviewController::delay() const {
    return fixedDelay_ >= 0 ? fixedDelay_ : preview::adaptiveDelay(lastRender_);
}

bool PreviewController::busy() const {
    return timer_.isActive() || inFlight_ || pending_ != nullptr;
}

void PreviewController::modelChanged() {
    timer_.start(delay());
}

void PreviewController::render(Document document, Style style, quint64 revision,
                               ChartView chartView) {
    if (newest_ && revision < *newest_) {
        return;  // its result would be dropped anyway
    }
    newest_ = revision;
    pending_ = std::make_unique<preview::LiveJob>();
    pending_->document = std::move(document);
    pending_->style = std::move(style);
    pending_->chartView = chartView;
    pending_->revision = revision;
    startJob();
}

std::optional<QString> PreviewController::renderNow() {
    timer_.stop();
    pending_.reset();
    const quint64 revision = model_.revision();
    // Whatever is running renders this revision or an older one: its result is not shown.
    newest_ = std::max(newest_.value_or(revision), revision);
    renderedHere_ = revision;
    QElapsedTimer clock;
    clock.start();
    QByteArray pdf;
    try {
        std::string bytes;
        BlockMap blocks;
        Renderer(model_.document(), model_.style(), model_.chartView()).savePDF(bytes, &blocks);
        pdf = QByteArray(bytes.data(), static_cast<int>(bytes.size()));
        viewer_.update(pdf);
        viewer_.setBlocks(std::move(blocks));
    } catch (const std::exception& error) {
        lastRender_ = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        return QString::fromUtf8(error.what());
    }
    lastRender_ = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    emit rendered(revision, pdf);
    return std::nullopt;
}

void PreviewController::startJob() {
    if (inFlight_ || !pending_) {
        return;
    }
    // The view as it is now decides which pages the job rasterises along with the render.
    std::shared_ptr<preview::LiveJob> job(pending_.release());
    job->view = viewer_.view();
    inFlight_ = true;
    watcher_.setFuture(QtConcurrent::run([job] { return preview::renderLive(*job); }));
}

void PreviewController::jobDone() {
    inFlight_ = false;
    try {
        const preview::LiveResult result = watcher_.result();
        lastRender_ = result.milliseconds;
        const bool overtaken = (newest_ && result.revision < *newest_) ||
                               (renderedHere_ && result.revision == *renderedHere_);
        if (!overtaken) {
            if (result.error.isEmpty()) {
                viewer_.showRendered(result.pdf, result.pageSizes, result.images);
                viewer_.setBlocks(result.blocks);
                emit rendered(result.revision, result.pdf);
            } else if (result.revision >= model_.revision()) {
                emit failed(result.revision, result.error);
            }
        }
    } catch (const std::exception&) {
        // An allocation failure while swapping the pages in: the next change tries again.
    }
    startJob();
}

}  // namespace quillbar
