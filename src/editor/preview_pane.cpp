#include "editor/preview_pane.h"

namespace quillbar {

PreviewPane::PreviewPane(PDFViewer& viewer, EditingModel& model, QStatusBar& status,
                         QObject* parent)
    : Room(model, status, &viewer, parent),
      controller_(std::make_unique<PreviewController>(model, viewer)) {
    connect(&model, &EditingModel::changed, controller_.get(), &PreviewController::modelChanged);
    connect(controller_.get(), &PreviewController::rendered, this,
            [this](quint64, const QByteArray& pdf) { rendered(pdf); });
    connect(controller_.get(), &PreviewController::failed, this,
            [this](quint64, const QString& reason) { failed(reason); });
}

PreviewPane::~PreviewPane() = default;

void PreviewPane::rendered(const QByteArray& pdf) {
    last_ = pdf;
    if (!failure_.isEmpty()) {
        if (status().currentMessage() == failure_) {
            status().clearMessage();
        }
        failure_.clear();
    }
}

void PreviewPane::failed(const QString& reason) {
    // While typing, a failure is said without a box; the last good pages stay.
    failure_ = "Preview not updated: " + reason;
    status().showMessage(failure_);
}

void PreviewPane::renderNow() {
    if (const std::optional<QString> reason = controller_->renderNow()) {
        warn(over(), "Preview failed", "Could not update the preview.", *reason);
    }
}

}  // namespace quillbar
