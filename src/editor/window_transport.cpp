#include <QStatusBar>

#include "editor/document_window.h"
#include "editor/transport_bar.h"
#include "ui_mainwindow.h"

namespace quillbar {

void DocumentWindow::bindTransport() {
    transport_ = new TransportBar(
        model_, *ui->pdfArea, *statusBar(), [this] { return currentSection; }, this);
    addToolBar(Qt::TopToolBarArea, transport_);
}

}  // namespace quillbar
