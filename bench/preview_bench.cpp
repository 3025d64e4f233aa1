// The live preview, edit to pixels: from a changed document to the finished images of the pages
// in view (the controller's render until its `shown` and the viewer's pages in view sharp),
// beside the bare cost of the same drawing on one thread (the chart laid out as far as the page
// in view and that page drawn onto its pixels), and beside the whole render and MuPDF's raster of
// the same pages that the preview once went through; from a key typed in the editor to the sharp
// pages with it, the preview's delay included, adaptive and fixed side by side, with the view at
// the top of the chart or on its page 60. And how long the UI thread is ever busy while a chart
// is drawn again behind typing.

#include <benchmark/benchmark.h>
#include <time.h>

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
#include "editor/preview_controller.h"
#include "formats/formats.h"
#include "layout/pixel_canvas.h"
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

// A revision on show and its pages in view sharp: when it is shown with them drawn, at once;
// else at the viewer's next pagesReady. The event loop runs until both happened, and not a
// millisecond longer.
struct ShownAndSharp {
    QEventLoop loop;
    bool shown = false;
    bool sharp = false;
    void setShown(const PDFViewer& viewer) {
        shown = true;
        sharp = sharp || viewer.ready();
        check();
    }
    void setSharp() {
        sharp = true;
        check();
    }
    void check() {
        if (shown && sharp) {
            loop.quit();
        }
    }
    void wait() {
        if (!(shown && sharp)) {
            loop.exec();
        }
    }
};

struct ShownViewer {
    EditingModel model{Document{}, Style{}};
    PDFViewer viewer;
    PreviewController controller{model, viewer};
    quint64 revision = 0;
    ShownViewer() {
        viewer.resize(kViewer);
        viewer.show();
        QApplication::processEvents();
    }
    // One edit: from handing the document over to the sharp pages in view.
    bool edit(Document doc) {
        const quint64 wanted = ++revision;
        ShownAndSharp done;
        bool failed = false;
        const auto shown =
            QObject::connect(&controller, &PreviewController::shown, [&](quint64 revision) {
                if (revision == wanted) {
                    done.setShown(viewer);
                }
            });
        const auto sharp = QObject::connect(&viewer, &PDFViewer::pagesReady, [&] {
            if (done.shown) {
                done.setSharp();
            }
        });
        const auto failure = QObject::connect(&controller, &PreviewController::failed, [&] {
            failed = true;
            done.loop.quit();
        });
        controller.render(std::move(doc), Style(), wanted);
        done.wait();
        QObject::disconnect(shown);
        QObject::disconnect(sharp);
        QObject::disconnect(failure);
        return !failed;
    }
    void waitIdle() {
        runUntil([this] { return !controller.busy() && !viewer.busy(); });
    }
    // The view on page `page` (from 1; 0 leaves it at the top).
    void scrollTo(int page) {
        if (page > 0) {
            viewer.verticalScrollBar()->setValue(viewer.pageRect(page - 1).top());
            waitIdle();
        }
    }
};

// The charts and views the preview's figures are taken on: the medium chart at its top, the
// 116-page chart at its top and on page 60.
void inViewCases(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"size", "page"})
        ->Args({0, 0})
        ->Args({1, 0})
        ->Args({1, 60})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

// Size 0 medium, 1 long; the view at the top or on a page of the chart.
void BM_EditToPixels(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    ShownViewer shown;
    shown.edit(edited(size, 0));
    shown.waitIdle();
    shown.scrollTo(static_cast<int>(state.range(1)));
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
}
BENCHMARK(BM_EditToPixels)->Apply(inViewCases);

// The pages a viewer of that size shows with the view on `page` (0: at the top): their indexes
// and pixel sizes.
std::vector<std::pair<int, QSize>> pagesInViewOf(int size, int page) {
    std::vector<std::pair<int, QSize>> pages;
    ShownViewer shown;
    shown.edit(edited(size, 0));
    shown.waitIdle();
    shown.scrollTo(page);
    const QScrollBar* bar = shown.viewer.verticalScrollBar();
    const int height = shown.viewer.viewport()->height();
    for (int i = 0; i < shown.viewer.pageCount(); ++i) {
        const QRect rect = shown.viewer.pageRect(i);
        if (rect.bottom() >= bar->value() && rect.top() < bar->value() + height) {
            pages.emplace_back(i, rect.size() * shown.viewer.devicePixelRatioF());
        }
    }
    return pages;
}

// The same drawing with nothing around it, on one thread: the chart laid out as far as the pages
// in view, and those drawn onto pixels of their size.
void BM_BareFirstPage(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const std::vector<std::pair<int, QSize>> pages =
        pagesInViewOf(size, static_cast<int>(state.range(1)));
    std::vector<QImage> images;
    std::vector<layout::PixelCanvas::Target> targets;
    for (const auto& [index, pixels] : pages) {
        images.emplace_back(pixels, QImage::Format_RGB32);
        targets.push_back({index + 1, pixels.width(), pixels.height(), images.back().bits(),
                           static_cast<int>(images.back().bytesPerLine())});
    }
    const Style style;
    const layout::PageTemplate page = pageTemplate(style);
    int edit = 0;
    for (auto _ : state) {
        const Document document = edited(size, ++edit);
        layout::PixelCanvas canvas(page.pageWidth, page.pageHeight, targets, true);
        Renderer(document, style).draw(canvas);
        canvas.finish();
        benchmark::DoNotOptimize(images.data());
    }
    state.counters["pages_in_view"] = static_cast<double>(images.size());
}
BENCHMARK(BM_BareFirstPage)->Apply(inViewCases);

// The way the preview once went, with nothing around it: the whole chart rendered to a PDF in
// memory, MuPDF opening it and drawing the pages in view at the same size.
void BM_BareRenderAndRaster(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const std::vector<std::pair<int, QSize>> pages =
        pagesInViewOf(size, static_cast<int>(state.range(1)));
    std::vector<QImage> images;
    for (const auto& [index, pixels] : pages) {
        images.emplace_back(pixels, QImage::Format_RGB888);
    }
    int edit = 0;
    for (auto _ : state) {
        const std::string pdf = Renderer(edited(size, ++edit), Style()).stream();
        const mupdf::PdfFile file(reinterpret_cast<const unsigned char*>(pdf.data()), pdf.size());
        for (std::size_t i = 0; i < images.size(); ++i) {
            file.render(pages[i].first, images[i].width(), images[i].height(), images[i].bits(),
                        images[i].bytesPerLine());
        }
        benchmark::DoNotOptimize(images.data());
    }
    state.counters["pages_in_view"] = static_cast<double>(images.size());
}
BENCHMARK(BM_BareRenderAndRaster)->Apply(inViewCases);

// Calls `type` every 30 ms for two seconds, then waits until `idle`. A 1 ms precise timer on the
// UI thread meanwhile measures the longest it waited for its turn: the longest the UI thread was
// busy (or ready but not running, which on a loaded machine may be most of it), and the most CPU
// time the UI thread spent between two of its ticks: the longest it was busy, whatever else the
// machine runs. Returns those and the time from the last call to idle, in milliseconds.
struct TypingFigures {
    double longestGap = 0;
    double longestBusy = 0;
    double lastToIdle = 0;
};

// The CPU time of the calling thread, in nanoseconds.
qint64 threadCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}
TypingFigures typeForTwoSeconds(const std::function<void()>& type,
                                const std::function<bool()>& idle) {
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 worst = 0;
    qint64 lastCpu = 0;
    qint64 worstCpu = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - lastTick);
        lastTick = now;
        const qint64 cpu = threadCpuTime();
        worstCpu = std::max(worstCpu, cpu - lastCpu);
        lastCpu = cpu;
    });
    QTimer typing;
    typing.setTimerType(Qt::PreciseTimer);
    typing.setInterval(30);
    QObject::connect(&typing, &QTimer::timeout, type);
    lastTick = clock.nsecsElapsed();
    lastCpu = threadCpuTime();
    probe.start();
    typing.start();
    runUntil([&] { return clock.elapsed() >= 2000; });
    typing.stop();
    QElapsedTimer settle;
    settle.start();
    runUntil([&] { return settle.elapsed() > 0 && idle(); });
    TypingFigures figures{worst / 1e6, worstCpu / 1e6, settle.nsecsElapsed() / 1e6};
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
            &shown.controller, &PreviewController::rendered,
            [&](quint64 revision, const QByteArray&) { rendered = revision == shown.revision; });
        const TypingFigures figures = typeForTwoSeconds(
            [&] {
                ++shown.revision;
                shown.controller.render(edited(1, ++edit), Style(), shown.revision);
            },
            [&] { return rendered && !shown.controller.busy() && !shown.viewer.busy(); });
        QObject::disconnect(connection);
        worst.longestGap = std::max(worst.longestGap, figures.longestGap);
        worst.longestBusy = std::max(worst.longestBusy, figures.longestBusy);
        worst.lastToIdle = figures.lastToIdle;
    }
    state.counters["longest_ui_gap_ms"] = worst.longestGap;
    state.counters["longest_ui_busy_ms"] = worst.longestBusy;
    state.counters["last_edit_to_idle_ms"] = worst.lastToIdle;
}
BENCHMARK(BM_UiThreadWhileTyping)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The whole editor with a chart open: size 0 medium, 1 long; delay 0 adaptive, 1 the fixed
// 250 ms the preview waited before; the view at the top (0) or on a page of the chart.
struct OpenWindow {
    QTemporaryDir dir;
    std::unique_ptr<DocumentWindow> window;
    PDFViewer* viewer = nullptr;
    QLineEdit* title = nullptr;
    OpenWindow(int size, int delay, int page = 0) {
        const QString path = dir.filePath("chart.qbml");
        writeDocument(document(size), path.toStdString());
        window = std::make_unique<DocumentWindow>(Document{}, Style{}, path);
        window->resize(1200, 800);
        window->show();
        if (delay == 1) {
            window->previewController().setFixedDelay(250);
        }
        viewer = window->form().pdfArea;
        title = window->form().titleLineEdit;
        title->setFocus();
        waitIdle();
        if (page > 0) {
            viewer->verticalScrollBar()->setValue(viewer->pageRect(page - 1).top());
            waitIdle();
        }
    }
    bool idle() const {
        return viewer->pageCount() > 0 && !viewer->busy() && !window->previewController().busy() &&
               window->lastPreview() && viewer->pdf() == *window->lastPreview() &&
               window->model().document().title == title->text().toStdString();
    }
    void waitIdle() {
        runUntil([this] { return idle(); });
    }
};

// From a key typed into the title field of the editor to the sharp pages in view of the chart
// with it: the field's text going into the model, the preview's delay, the render on a worker
// thread, the pages swapped in. Each key comes with the preview idle, as the last key of some
// typing does once the renders of the keys before it are done.
void BM_KeyToPixels(benchmark::State& state) {
    OpenWindow open(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                    static_cast<int>(state.range(2)));
    // A few keys first, so that the adaptive delay has timed renders of this chart.
    for (int i = 0; i < 3; ++i) {
        open.title->insert("k");
        open.waitIdle();
    }
    int key = 0;
    double delays = 0;
    for (auto _ : state) {
        ShownAndSharp done;
        const auto shown = QObject::connect(&open.window->previewController(),
                                            &PreviewController::shown, [&](quint64 revision) {
                                                if (revision == open.window->model().revision()) {
                                                    done.setShown(*open.viewer);
                                                }
                                            });
        const auto sharp = QObject::connect(open.viewer, &PDFViewer::pagesReady, [&] {
            if (done.shown) {
                done.setSharp();
            }
        });
        delays += open.window->previewController().delay();
        QElapsedTimer clock;
        clock.start();
        open.title->insert(QString(QChar('a' + key++ % 26)));
        done.wait();
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        QObject::disconnect(shown);
        QObject::disconnect(sharp);
        open.waitIdle();  // the neighbours of the view, drawn after it, do not overlap the next
    }
    state.counters["delay_ms"] = delays / static_cast<double>(state.iterations());
    state.counters["pages"] = open.viewer->pageCount();
}
BENCHMARK(BM_KeyToPixels)
    ->ArgNames({"size", "fixed250", "page"})
    ->Args({0, 0, 0})
    ->Args({0, 1, 0})
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->Args({1, 0, 60})
    ->Args({1, 1, 60})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

// The same editor typed into: a key every 30 ms, each a change of the editing model (a copy of
// the document before and after, a step of the history) that restarts the preview's timer, with
// the renders running behind.
void BM_WindowTyping(benchmark::State& state) {
    OpenWindow open(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                    static_cast<int>(state.range(2)));
    TypingFigures worst;
    int key = 0;
    for (auto _ : state) {
        const TypingFigures figures =
            typeForTwoSeconds([&] { open.title->insert(QString(QChar('a' + key++ % 26))); },
                              // Idle again once the chart with the last key is shown and drawn.
                              [&] { return open.idle(); });
        worst.longestGap = std::max(worst.longestGap, figures.longestGap);
        worst.longestBusy = std::max(worst.longestBusy, figures.longestBusy);
        worst.lastToIdle = figures.lastToIdle;
    }
    state.counters["longest_ui_gap_ms"] = worst.longestGap;
    state.counters["longest_ui_busy_ms"] = worst.longestBusy;
    state.counters["last_key_to_idle_ms"] = worst.lastToIdle;
    state.counters["steps"] = open.window->model().undoStack().count();
}
BENCHMARK(BM_WindowTyping)
    ->ArgNames({"size", "fixed250", "page"})
    ->Args({0, 0, 0})
    ->Args({0, 1, 0})
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->Args({1, 0, 60})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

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
