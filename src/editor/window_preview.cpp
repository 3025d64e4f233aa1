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

void DocumentWindow::updatePreview() {
    if (const std::optional<QString> reason = preview->renderNow()) {
        QMessageBox box(QMessageBox::Warning, "Preview failed", "Could not update the preview.",
                        QMessageBox::Ok, this);
        box.setDefaultButton(QMessageBox::Ok);
        box.setInformativeText(*reason);
        box.exec();
    }
}

}  // namespace quillbar
