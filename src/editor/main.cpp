// The quillbar editor: one window on one document.

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>

#include "chart/style.h"
#include "document/document.h"
#include "editor/application.h"
#include "editor/document_window.h"

namespace {

int signalPipe[2] = {-1, -1};

void onTerminate(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        quillbar::gui::prepareApplication();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quillbar: %s\n", error.what());
        return 1;
    }
    // The editor draws nothing with OpenGL; on X the platform would otherwise load the GL driver
    // with the first window, a tenth of a second or more before anything is on screen.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) {
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    }
    QApplication app(argc, argv);

    const QStringList arguments = QApplication::arguments();
    std::optional<QString> filename;
    if (arguments.size() > 1) {
        filename = arguments.at(1);
    }
    quillbar::DocumentWindow window(quillbar::Document(), quillbar::Style(), filename);

    // A termination request from the session closes the window as the user would, unsaved-changes
    // check included.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
            char byte;
            [[maybe_unused]] const ssize_t got = ::read(signalPipe[1], &byte, 1);
            window.close();
        });
        std::signal(SIGTERM, onTerminate);
    }

    window.show();
    return app.exec();
}
