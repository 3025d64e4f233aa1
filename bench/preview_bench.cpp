// The live preview, edit to pixels: from a changed document to the finished images of the pages
// in view (requestRender until pagesReady), beside the bare cost of the same work on one thread
// (render to memory, open the PDF, rasterise the same pages at the same size). And how long the
// UI thread is ever busy while a long chart re-renders behind typing.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "chart/renderer.h"
#include "chart/resources.h"
#include "documents.h"
#include "editor/document_window.h"
#include "editor/mupdf_raster.h"
#include "editor/pdf_viewer.h"
#include "ui_mainwindow.h"

namespace {

using namespace quillbar;

// medium: 12 chords with both voicings, 8 sections of 32 beats (2 pages); long: 100 sections of
// 64 blocks (116 pages).
const Document& document(int size) {
    static const Document medium = bench::makeDocument(8, 8, 12);
    static const Document long_ = bench::makeDocument(100, 64, 40);
    return size == 0 ? medium : long_;
}

// Each edit changes the title, as typing in it would.
Document edited(int size, int edit) {
    Document doc = document(size);
    doc.title = "Benchmark " + std::to_string(edit);
    return doc;
}

constexpr QSize kViewer(800, 1000);

// Runs the event loop until `done`, checking it every millisecond.
void runUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done()) {
            loop.quit();
        }
    });
    poll.start();
    if (!done()) {
        loop.exec();
    }
}

struct ShownViewer {
    PDFViewer viewer;
    quint64 revision = 0;
    ShownViewer() {
        viewer.resize(kViewer);
        viewer.show();
        QApplication::processEvents();
    }
    // One edit: from handing the document over to the sharp pages in view.
    bool edit(Document doc) {
        const quint64 wanted = ++revision;
        bool rendered = false;
        bool failed = false;
        QEventLoop loop;
        const auto shown =
            QObject::connect(&viewer, &PDFViewer::liveRendered,
                             [&](quint64 revision, QByteArray) { rendered = revision == wanted; });
        const auto ready = QObject::connect(&viewer, &PDFViewer::pagesReady, [&] {
            if (rendered) {
                loop.quit();
            }
        });
        const auto failure = QObject::connect(&viewer, &PDFViewer::liveFailed, [&] {
            failed = true;
            loop.quit();
        });
        viewer.requestRender(std::move(doc), Style(), wanted);
        loop.exec();
        QObject::disconnect(shown);
        QObject::disconnect(ready);
        QObject::disconnect(failure);
        return !failed;
    }
    void waitIdle() {
        runUntil([this] { return !viewer.busy(); });
    }
};

void BM_EditToPixels(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    ShownViewer shown;
    shown.edit(edited(size, 0));
    shown.waitIdle();
    int edit = 0;
    for (auto _ : state) {
        if (!shown.edit(edited(size, ++edit))) {
            state.SkipWithError("the live render failed");
            break;
        }
        state.PauseTiming();
        shown.waitIdle();  // the neighbours of the view, drawn after it, do not overlap the next
        state.ResumeTiming();
    }
    state.counters["pages"] = shown.viewer.pageCount();
    int inView = 0;
    for (int i = 0; i < shown.viewer.pageCount(); ++i) {
        inView += shown.viewer.pageRect(i).top() < shown.viewer.viewport()->height() ? 1 : 0;
    }
    state.counters["pages_in_view"] = inView;
}
BENCHMARK(BM_EditToPixels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same work with nothing around it: the pages in view and their pixel sizes are those the
// viewer of the same size draws.
void BM_BareRenderAndRaster(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    std::vector<QSize> pixels;
    {
        ShownViewer shown;
        shown.edit(edited(size, 0));
        const QScrollBar* bar = shown.viewer.verticalScrollBar();
        const int height = shown.viewer.viewport()->height();
        for (int i = 0; i < shown.viewer.pageCount(); ++i) {
            const QRect page = shown.viewer.pageRect(i);
            if (page.bottom() >= bar->value() && page.top() < bar->value() + height) {
                pixels.push_back(page.size() * shown.viewer.devicePixelRatioF());
            }
        }
        shown.waitIdle();
    }
    std::vector<QImage> images;
    for (const QSize& size : pixels) {
        images.emplace_back(size, QImage::Format_RGB888);
    }
    int edit = 0;
    for (auto _ : state) {
        const std::string pdf = Renderer(edited(size, ++edit), Style()).stream();
        const mupdf::PdfFile file(reinterpret_cast<const unsigned char*>(pdf.data()), pdf.size());
        for (std::size_t i = 0; i < images.size(); ++i) {
            file.render(static_cast<int>(i), images[i].width(), images[i].height(),
                        images[i].bits(), images[i].bytesPerLine());
        }
        benchmark::DoNotOptimize(images.data());
    }
    state.counters["pages_in_view"] = static_cast<double>(images.size());
}
BENCHMARK(BM_BareRenderAndRaster)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Calls `type` every 30 ms for two seconds, then waits until `idle`. A 1 ms precise timer on the
// UI thread meanwhile measures the longest it waited for its turn: the longest the UI thread was
// busy (or ready but not running). Returns that gap and the time from the last call to idle, in
// milliseconds.
struct TypingFigures {
    double longestGap = 0;
    double lastToIdle = 0;
};
TypingFigures typeForTwoSeconds(const std::function<void()>& type,
                                const std::function<bool()>& idle) {
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 worst = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - lastTick);
        lastTick = now;
    });
    QTimer typing;
    typing.setTimerType(Qt::PreciseTimer);
    typing.setInterval(30);
    QObject::connect(&typing, &QTimer::timeout, type);
    lastTick = clock.nsecsElapsed();
    probe.start();
    typing.start();
    runUntil([&] { return clock.elapsed() >= 2000; });
    typing.stop();
    QElapsedTimer settle;
    settle.start();
    runUntil([&] { return settle.elapsed() > 0 && idle(); });
    TypingFigures figures{worst / 1e6, settle.nsecsElapsed() / 1e6};
    probe.stop();
    return figures;
}

// Typing in the long chart straight into the viewer: a new document every 30 ms.
void BM_UiThreadWhileTyping(benchmark::State& state) {
    ShownViewer shown;
    shown.edit(edited(1, 0));
    shown.waitIdle();
    TypingFigures worst;
    int edit = 0;
    for (auto _ : state) {
        bool rendered = false;
        const auto connection = QObject::connect(
            &shown.viewer, &PDFViewer::liveRendered,
            [&](quint64 revision, QByteArray) { rendered = revision == shown.revision; });
        const TypingFigures figures = typeForTwoSeconds(
            [&] {
                ++shown.revision;
                shown.viewer.requestRender(edited(1, ++edit), Style(), shown.revision);
            },
            [&] { return rendered && !shown.viewer.busy(); });
        QObject::disconnect(connection);
        worst.longestGap = std::max(worst.longestGap, figures.longestGap);
        worst.lastToIdle = figures.lastToIdle;
    }
    state.counters["longest_ui_gap_ms"] = worst.longestGap;
    state.counters["last_edit_to_idle_ms"] = worst.lastToIdle;
}
BENCHMARK(BM_UiThreadWhileTyping)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same in the whole editor: a key typed into the title of the long chart every 30 ms, each a
// change of the editing model (a copy of the document before and after, a step of the history)
// that restarts the preview's timer, with the renders running behind.
void BM_WindowTyping(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("long.qbml");
    document(1).saveXML(path.toStdString());
    DocumentWindow window(Document{}, Style{}, path);
    window.resize(1200, 800);
    window.show();
    PDFViewer& viewer = *window.form().pdfArea;
    runUntil([&] { return viewer.pageCount() > 0 && !viewer.busy(); });
    QLineEdit& title = *window.form().titleLineEdit;
    title.setFocus();
    TypingFigures worst;
    int key = 0;
    for (auto _ : state) {
        QElapsedTimer sinceLastKey;
        const TypingFigures figures = typeForTwoSeconds(
            [&] {
                title.insert(QString(QChar('a' + key++ % 26)));
                sinceLastKey.start();
            },
            // Idle again once the chart with the last key is shown and drawn.
            [&] {
                return sinceLastKey.elapsed() > 300 && !viewer.busy() && window.lastPreview() &&
                       viewer.pdf() == *window.lastPreview() &&
                       window.model().document().title == title.text().toStdString();
            });
        worst.longestGap = std::max(worst.longestGap, figures.longestGap);
        worst.lastToIdle = figures.lastToIdle;
    }
    state.counters["longest_ui_gap_ms"] = worst.longestGap;
    state.counters["last_key_to_idle_ms"] = worst.lastToIdle;
    state.counters["steps"] = window.model().undoStack().count();
}
BENCHMARK(BM_WindowTyping)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The editor's settings (recent documents, window size) go to a folder of the run's own.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    registerChartFonts(resourceDirectory());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
