// Takes a picture of the editor with a document open: editor_screenshot DOCUMENT OUTPUT.png [TAB]
// Runs the real window; on a machine without a display, with QT_QPA_PLATFORM=offscreen.

#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

#include "editor/application.h"
#include "editor/document_window.h"
#include "ui_mainwindow.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: editor_screenshot DOCUMENT OUTPUT.png [TAB]\n");
        return 2;
    }
    quillbar::gui::prepareApplication();
    QApplication app(argc, argv);
    quillbar::DocumentWindow window(quillbar::Document{}, quillbar::Style{}, QString(argv[1]));
    window.resize(1280, 800);
    window.form().splitter->setSizes({520, 760});
    if (argc > 3) {
        window.form().tabWidget->setCurrentIndex(std::atoi(argv[3]));
    }
    window.show();
    // The picture is taken once the pages in view are drawn at their shown size.
    quillbar::PDFViewer& preview = *window.form().pdfArea;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (preview.pageCount() > 0 && !preview.busy() && !window.previewController().busy()) {
            poll.stop();
            const bool saved = window.grab().save(argv[2]);
            app.exit(saved ? 0 : 1);
        }
    });
    poll.start(50);
    QTimer::singleShot(30000, [&] { app.exit(1); });
    return app.exec();
}
