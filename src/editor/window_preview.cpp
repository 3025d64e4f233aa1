#include <QMessageBox>
#include <QStatusBar>

#include "editor/document_window.h"
#include "ui_mainwindow.h"

namespace quillbar {

void DocumentWindow::bindPreview() {
    preview = std::make_unique<PreviewController>(model_, *ui->pdfArea);
    connect(&model_, &EditingModel::changed, preview.get(), &PreviewController::modelChanged);
    connect(preview.get(), &PreviewController::rendered, this,
            [this](quint64, const QByteArray& pdf) {
                currentPreview = pdf;
                if (!previewFailure.isEmpty()) {
                    if (statusBar()->currentMessage() == previewFailure) {
                        statusBar()->clearMessage();
                    }
                    previewFailure.clear();
                }
            });
    connect(preview.get(), &PreviewController::failed, this,
            [this](quint64, const QString& reason) {
                // While typing, a failure is said without a box; the last good pages stay.
                previewFailure = "Preview not updated: " + reason;
                statusBar()->showMessage(previewFailure);
            });
}

const std::optional<QByteArray>& DocumentWindow::lastPreview() const {
    preview->finishPdf();
    return currentPreview;
}

void DocumentWindow::updatePreview() {
    // The chart is laid out at once, so that one that cannot be drawn is said here; its pages
    // in view are drawn first, its PDF after them.
    if (const std::optional<QString> reason = preview->showNow()) {
        QMessageBox box(QMessageBox::Warning, "Preview failed", "Could not update the preview.",
                        QMessageBox::Ok, this);
        box.setDefaultButton(QMessageBox::Ok);
        box.setInformativeText(*reason);
        box.exec();
    }
}

}  // namespace quillbar
