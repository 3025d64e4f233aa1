#include <QApplication>
#include <QMessageBox>
#include <QStatusBar>

#include "common/error.h"
#include "document/parsers.h"
#include "document/text.h"
#include "editor/application.h"
#include "editor/dialogs.h"
#include "editor/document_window.h"
#include "editor/window_support.h"
#include "ui_mainwindow.h"

namespace quillbar {

using namespace window_support;

void DocumentWindow::updatePreview() {
    // Shown now, at the model's revision: a live render still waiting is not needed.
    previewTimer.stop();
    QString reason;
    try {
        const std::string pdf = renderer->stream();
        currentPreview = QByteArray(pdf.data(), static_cast<int>(pdf.size()));
    } catch (const std::exception& error) {
        reason = error.what();
    }
    if (currentPreview) {
        try {
            ui->pdfArea->update(*currentPreview);
        } catch (const std::exception& error) {
            reason = error.what();
        }
    }
    if (!reason.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, "Preview failed", "Could not update the preview.",
                        QMessageBox::Ok, this);
        box.setDefaultButton(QMessageBox::Ok);
        box.setInformativeText(reason);
        box.exec();
    }
}

void DocumentWindow::schedulePreview(int delay) {
    if (!previewTimer.isSingleShot()) {
        previewTimer.setSingleShot(true);
        connect(&previewTimer, &QTimer::timeout, this, &DocumentWindow::startLivePreview);
        connect(ui->pdfArea, &PDFViewer::liveRendered, this,
                [this](quint64 revision, const QByteArray& pdf) {
                    if (revision != model_.revision()) {
                        return;
                    }
                    currentPreview = pdf;
                    if (!previewFailure.isEmpty()) {
                        if (statusBar()->currentMessage() == previewFailure) {
                            statusBar()->clearMessage();
                        }
                        previewFailure.clear();
                    }
                });
        connect(ui->pdfArea, &PDFViewer::liveFailed, this,
                [this](quint64 revision, const QString& reason) {
                    if (revision != model_.revision()) {
                        return;
                    }
                    // While typing, a failure is said without a box; the last good pages stay.
                    previewFailure = "Preview not updated: " + reason;
                    statusBar()->showMessage(previewFailure);
                });
    }
    previewTimer.start(delay);
}

void DocumentWindow::startLivePreview() {
    ui->pdfArea->requestRender(model_.document(), model_.style(), model_.revision());
}

}  // namespace quillbar
