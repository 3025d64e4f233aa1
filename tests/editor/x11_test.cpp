// The editor under a real X server: Xvfb is started for these tests, the window is drawn by the X
// server and read back from it, and the real program starts, shows a document and closes.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <thread>

#include "editor/application.h"
#include "editor/document_window.h"
#include "support/run.h"
#include "ui_mainwindow.h"

namespace {

const std::string program = QUILLBAR_EDITOR_PROGRAM;
std::string display;

// Starts Xvfb on the first free display number; stops it at exit.
class XServer {
  public:
    XServer() {
        for (int number = 90; number < 120 && pid_ <= 0; ++number) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            if (std::filesystem::exists(socket)) {
                continue;
            }
            const std::string name = ":" + std::to_string(number);
            pid_ = ::fork();
            if (pid_ == 0) {
                ::execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
                         "tcp", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            for (int wait = 0; wait < 200 && !std::filesystem::exists(socket); ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (std::filesystem::exists(socket)) {
                display = name;
            }
        }
    }
    ~XServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

  private:
    pid_t pid_ = -1;
};

// Runs the editor, lets it show its window, then asks it to close as a session would.
struct Outcome {
    bool runningAfterStart = false;
    int exitCode = -1;
};

Outcome startAndClose(const std::vector<std::string>& args) {
    // The program draws on the X server, not offscreen.
    const pid_t pid =
        quillbar::test::spawn(program, args, {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb"});
    Outcome outcome;
    std::this_thread::sleep_for(std::chrono::seconds(3));
    int status = 0;
    outcome.runningAfterStart = ::waitpid(pid, &status, WNOHANG) == 0;
    if (!outcome.runningAfterStart) {
        outcome.exitCode = quillbar::test::exitCodeOf(status);
        return outcome;
    }
    ::kill(pid, SIGTERM);
    for (int wait = 0; wait < 200; ++wait) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            outcome.exitCode = quillbar::test::exitCodeOf(status);
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return outcome;
}

TEST(X11, TheProgramStartsAndClosesCleanly) {
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    for (const auto& args :
         {std::vector<std::string>{},
          {std::string(QUILLBAR_SOURCE_DIR) + "/examples/paper-lanterns.qbml"}}) {
        const Outcome outcome = startAndClose(args);
        EXPECT_TRUE(outcome.runningAfterStart);
        EXPECT_EQ(outcome.exitCode, 0);
    }
}

TEST(X11, WithoutItsFontTheProgramDoesNotStart) {
    // A copy of the program in a folder without fonts/: it stops before any window.
    quillbar::test::TempDir dir;
    std::filesystem::copy_file(program, dir / "quillbar");
    const auto result = quillbar::test::run((dir / "quillbar").string(), {},
                                            {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("FreeSans.ttf"), std::string::npos) << result.err;
}

// The editor with the twelve-bar blues open, shown on the X server.
struct BluesWindow : quillbar::DocumentWindow {
    BluesWindow()
        : quillbar::DocumentWindow(
              quillbar::Document{}, quillbar::Style{},
              QString(QUILLBAR_SOURCE_DIR) + "/examples/twelve-bar-blues.qbml") {
        resize(1200, 800);
        show();
    }
};

// What the X server shows of the preview.
QImage previewOnScreen(quillbar::DocumentWindow& window) {
    const QWidget* preview = window.form().pdfArea->viewport();
    const QPoint corner = preview->mapTo(&window, QPoint(0, 0));
    return window.screen()
        ->grabWindow(window.winId(), corner.x(), corner.y(), preview->width(), preview->height())
        .toImage();
}

TEST(X11, TheServerShowsTheDocumentAndItsChart) {
    ASSERT_FALSE(display.empty());
    BluesWindow window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    quillbar::PDFViewer& viewer = *window.form().pdfArea;
    QTRY_VERIFY_WITH_TIMEOUT(
        viewer.pageCount() > 0 && !viewer.busy() && !window.previewController().busy(), 20000);
    // The first page fills the preview's width from the start.
    EXPECT_GE(viewer.pageRect(0).width(), viewer.viewport()->width() - 40);
    EXPECT_EQ(window.windowTitle(), QString("Quillbar \u2013\u00A0twelve-bar-blues.qbml"));
    EXPECT_EQ(QGuiApplication::platformName(), "xcb");

    // What the X server holds for the preview: a white page with the chart's dark lines.
    const QImage shot = previewOnScreen(window);
    ASSERT_FALSE(shot.isNull());
    int white = 0, dark = 0;
    for (int y = 0; y < shot.height(); y += 2) {
        for (int x = 0; x < shot.width(); x += 2) {
            const int grey = qGray(shot.pixel(x, y));
            white += grey > 240;
            dark += grey < 60;
        }
    }
    const int samples = (shot.width() / 2) * (shot.height() / 2);
    EXPECT_GT(white, samples / 3);
    EXPECT_GT(dark, samples / 200);
    window.close();
    EXPECT_FALSE(window.isVisible());
}

TEST(X11, TypingRedrawsTheChartAndUndoTakesItBack) {
    ASSERT_FALSE(display.empty());
    BluesWindow window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    quillbar::PDFViewer& viewer = *window.form().pdfArea;
    // Nothing waits for the delay or renders, and the pages in view are drawn.
    const auto settled = [&] {
        return viewer.pageCount() > 0 && !viewer.busy() && !window.previewController().busy();
    };
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
    const QByteArray firstPdf = viewer.pdf();
    const QImage before = previewOnScreen(window);

    QLineEdit* title = window.form().titleLineEdit;
    title->setFocus();
    title->selectAll();
    QTest::keyClicks(title, "Blues for Xvfb");
    QTRY_VERIFY_WITH_TIMEOUT(viewer.pdf() != firstPdf && settled(), 20000);
    QTest::qWait(100);
    EXPECT_NE(previewOnScreen(window), before);

    // Enter ends the typing; Ctrl+Z in the field then undoes it as one step.
    QTest::keyClick(title, Qt::Key_Return);
    QTest::keyClick(title, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(title->text(), "Twelve Bar Blues in A");
    // The chart after the undo is drawn again, pixel for pixel as before.
    QTest::qWait(400);
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
    QTest::qWait(100);
    EXPECT_EQ(previewOnScreen(window), before);
    EXPECT_FALSE(window.model().isModified());
    window.close();
}

// Under X11 a text field takes Ctrl+E for the end of its line; the window's Export must win.
TEST(X11, CtrlEExportsFromInsideATextField) {
    ASSERT_FALSE(display.empty());
    BluesWindow window;
    window.setFileDialogOptions(QFileDialog::DontUseNativeDialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QLineEdit* title = window.form().titleLineEdit;
    title->setFocus();
    title->setCursorPosition(0);
    QString caption;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            caption = dialog->windowTitle();
            dialog->reject();
        }
    });
    answer.start(50);
    QTest::keyClick(title, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(caption, "Save file");
    EXPECT_EQ(title->cursorPosition(), 0);
    window.close();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    XServer server;
    quillbar::test::TempDir config;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    if (display.empty()) {
        std::fprintf(stderr, "Xvfb could not be started\n");
        return 1;
    }
    quillbar::gui::prepareApplication();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
