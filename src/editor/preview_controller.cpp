#include "editor/preview_controller.h"

#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

namespace quillbar {

int preview::adaptiveDelay(std::optional<double> lastDrawing) {
    if (!lastDrawing) {
        return kFirstDelay;
    }
    return static_cast<int>(
        std::clamp(std::ceil(*lastDrawing), double{kShortestDelay}, double{kLongestDelay}));
}

// One job of the worker: drawing a revision's pages in view, or writing the PDF of the chart
// shown. The worker fills in the result, then asks the UI thread to take it.
struct PreviewController::Job {
    enum class Kind { Draw, Pdf };
    Kind kind = Kind::Draw;
    quint64 id = 0;
    std::atomic<bool> stop{false};
    QFuture<void> future;
    std::shared_ptr<const preview::ChartPages> pages;  // what a PDF job writes
    preview::DrawResult drawn;
    preview::PdfResult written;
};

using preview::guarded;

PreviewController::PreviewController(const EditingModel& model, PDFViewer& viewer, QObject* parent)
    : QObject(parent), model_(model), viewer_(viewer) {
    pool_.setMaxThreadCount(1);
    timer_.setSingleShot(true);
    // Drawing is asked for a few milliseconds after the last key: a coarse timer could add a
    // good part of that again.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        guarded([this] {
            render(model_.document(), model_.style(), model_.revision(), model_.chartView());
        });
    });
    // The PDF waits until the pages in view are on screen.
    connect(&viewer_, &PDFViewer::pagesReady, this, [this] { guarded([this] { startNext(); }); });
}

PreviewController::~PreviewController() {
    // A job owns copies of everything it reads, but it reports to this controller.
    if (running_) {
        running_->stop = true;
    }
    pool_.waitForDone();
}

int PreviewController::delay() const {
    return fixedDelay_ >= 0 ? fixedDelay_ : preview::adaptiveDelay(lastDrawing_);
}

bool PreviewController::busy() const {
    return timer_.isActive() || running_ != nullptr || pending_ != nullptr || pdfDue_;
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
    pending_ = std::make_unique<preview::DrawJob>();
    pending_->document = std::move(document);
    pending_->style = std::move(style);
    pending_->chartView = chartView;
    pending_->revision = revision;
    // The PDF of a chart about to be replaced is not worth finishing; should the new one fail,
    // it is written again.
    if (running_ && running_->kind == Job::Kind::Pdf) {
        running_->stop = true;
    }
    startNext();
}

quint64 PreviewController::takeOver() {
    timer_.stop();
    pending_.reset();
    if (running_ && running_->kind == Job::Kind::Pdf) {
        running_->stop = true;
    }
    const quint64 revision = model_.revision();
    // Whatever is running draws this revision or an older one: its result is not shown.
    newest_ = std::max(newest_.value_or(revision), revision);
    drawnHere_ = revision;
    return revision;
}

std::optional<QString> PreviewController::renderNow() {
    return layOutNow(true);
}

std::optional<QString> PreviewController::showNow() {
    return layOutNow(false);
}

std::optional<QString> PreviewController::layOutNow(bool withPdf) {
    const quint64 revision = takeOver();
    try {
        BlockMap blocks;
        auto pages = preview::ChartPages::layOut(model_.document(), model_.style(),
                                                 model_.chartView(), blocks);
        std::optional<QByteArray> pdf;
        if (withPdf) {
            const std::atomic<bool> never{false};
            pdf = pages->pdf(never);
        }
        show(std::move(pages), {}, std::move(blocks), revision, pdf ? &*pdf : nullptr);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    if (!withPdf) {
        startNext();  // the pages in view, then the PDF, in the background
    }
    return std::nullopt;
}

void PreviewController::finishPdf() {
    if (!pdfDue_ || !shown_) {
        return;
    }
    if (running_ && running_->kind == Job::Kind::Pdf && !running_->stop &&
        running_->pages == shown_) {
        running_->future.waitForFinished();
        jobDone(running_->id);
    }
    if (!pdfDue_) {
        return;
    }
    const std::atomic<bool> never{false};
    const preview::PdfResult result = preview::writeLive(*shown_, never);
    if (result.pdf) {
        deliverPdf(*result.pdf);
    } else {
        pdfDue_ = false;
        emit failed(shownRevision_, result.error);
    }
}

void PreviewController::startNext() {
    if (running_) {
        return;
    }
    auto job = std::make_shared<Job>();
    job->id = ++jobs_;
    if (pending_) {
        // The view as it is now decides which pages the job draws along with the layout.
        std::shared_ptr<preview::DrawJob> request(pending_.release());
        request->view = viewer_.view();
        job->kind = Job::Kind::Draw;
        running_ = job;
        job->future = QtConcurrent::run(&pool_, [this, job, request] {
            const quint64 revision = request->revision;
            job->drawn = preview::drawLive(
                std::move(*request),
                [this, id = job->id, revision](const std::vector<preview::PageImage>& images,
                                               double milliseconds) {
                    QMetaObject::invokeMethod(
                        this,
                        [this, id, revision, images, milliseconds] {
                            firstPagesDrawn(id, revision, images, milliseconds);
                        },
                        Qt::QueuedConnection);
                });
            QMetaObject::invokeMethod(
                this, [this, id = job->id] { jobDone(id); }, Qt::QueuedConnection);
        });
    } else if (pdfDue_ && shown_ && viewer_.ready()) {
        job->kind = Job::Kind::Pdf;
        job->pages = shown_;
        running_ = job;
        job->future = QtConcurrent::run(&pool_, [this, job] {
            job->written = preview::writeLive(*job->pages, job->stop);
            QMetaObject::invokeMethod(
                this, [this, id = job->id] { jobDone(id); }, Qt::QueuedConnection);
        });
    }
}

void PreviewController::jobDone(quint64 id) {
    if (!running_ || running_->id != id) {
        return;  // taken already, by finishPdf
    }
    const std::shared_ptr<Job> job = std::move(running_);
    guarded([this, &job] {
        if (job->kind == Job::Kind::Draw) {
            drawn(std::move(job->drawn));
        } else {
            lastPdf_ = job->written.milliseconds;
            if (!job->stop && job->pages == shown_) {
                if (job->written.pdf) {
                    deliverPdf(*job->written.pdf);
                } else {
                    pdfDue_ = false;
                    emit failed(shownRevision_, job->written.error);
                }
            }
        }
    });
    guarded([this] { startNext(); });
}

bool PreviewController::overtaken(quint64 revision) const {
    return (newest_ && revision < *newest_) || (drawnHere_ && revision == *drawnHere_);
}

void PreviewController::firstPagesDrawn(quint64 id, quint64 revision,
                                        const std::vector<preview::PageImage>& images,
                                        double milliseconds) {
    if (!running_ || running_->id != id) {
        return;
    }
    guarded([&] {
        lastDrawing_ = milliseconds;
        if (overtaken(revision)) {
            return;
        }
        firstShown_ = revision;
        if (viewer_.showFirstPages(images)) {
            announce(revision);
        }
    });
}

void PreviewController::drawn(preview::DrawResult result) {
    lastDrawing_ = result.viewMilliseconds;
    // A chart whose first pages are on show is shown whole, even when a newer one is asked for
    // meanwhile: it is still newer than the rest of what the viewer shows.
    const bool firstOnShow = firstShown_ == result.revision;
    if (overtaken(result.revision) && !firstOnShow) {
        return;
    }
    if (result.error.isEmpty()) {
        show(std::move(result.pages), result.images, std::move(result.blocks), result.revision);
        return;
    }
    if (firstOnShow) {
        viewer_.dropFirstPages();
        firstShown_.reset();
    }
    if (result.revision >= model_.revision()) {
        emit failed(result.revision, result.error);
    }
}

void PreviewController::announce(quint64 revision) {
    if (announced_ != revision) {
        announced_ = revision;
        emit shown(revision);
    }
}

void PreviewController::show(std::shared_ptr<const preview::ChartPages> pages,
                             const std::vector<preview::PageImage>& images, BlockMap blocks,
                             quint64 revision, const QByteArray* pdf) {
    // Set first: showing the pages may announce them ready, which starts the PDF still due.
    shown_ = pages;
    shownRevision_ = revision;
    firstShown_.reset();
    pdfDue_ = pdf == nullptr;
    if (pdf != nullptr) {
        viewer_.setPdf(*pdf);
    }
    viewer_.showPages(std::move(pages), images);
    viewer_.setBlocks(std::move(blocks));
    announce(revision);
    if (pdf != nullptr) {
        emit rendered(revision, *pdf);
    }
}

void PreviewController::deliverPdf(const QByteArray& pdf) {
    pdfDue_ = false;
    viewer_.setPdf(pdf);
    emit rendered(shownRevision_, pdf);
}

}  // namespace quillbar
