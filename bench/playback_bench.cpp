// Playback in the editor, through FluidSynth's file driver (which renders in real time, as a sound
// card does): the time from Play to the first note sent to the synth; the longest the UI thread is
// busy while a 100-page chart plays, with an edit every half second; and how long after its sound
// the cursor shows a block. Prints the figures; run it with QT_QPA_PLATFORM=offscreen.

#include <QApplication>
#include <QElapsedTimer>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "chart/resources.h"
#include "documents.h"
#include "editor/document_window.h"
#include "editor/transport_bar.h"
#include "play/player.h"
#include "ui_mainwindow.h"

namespace {

using namespace quillbar;

void runUntil(const std::function<bool()>& done, int limitMs = 120000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

void playToFirstNote(const std::string& file) {
    play::AudioSettings settings;
    settings.driver = "file";
    settings.fileName = file;
    play::Player player(settings);
    const Document doc = bench::makeDocument(8, 8, 12);
    play::Options options;
    double worst = 0;
    double total = 0;
    constexpr int runs = 50;
    for (int i = 0; i < runs; ++i) {
        player.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const auto start = std::chrono::steady_clock::now().time_since_epoch().count();
        player.play(doc, options);
        while (player.firstNoteAt() < 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        const double ms = static_cast<double>(player.firstNoteAt() - start) / 1e6;
        worst = std::max(worst, ms);
        total += ms;
    }
    std::printf(
        "Play to first note (2-page chart, %d runs): mean %.2f ms, worst %.2f ms; "
        "buffer of the file driver: 64 frames (1.45 ms)\n",
        runs, total / runs, worst);
}

void playInTheWindow(bool edits) {
    Document doc = bench::makeDocument(100, 64, 40);
    doc.tempo = "600";
    DocumentWindow window(doc, Style(), std::nullopt);
    window.resize(1200, 800);
    window.show();
    PDFViewer& viewer = *window.form().pdfArea;
    TransportBar& bar = window.transport();
    if (const auto failed = window.previewController().renderNow()) {
        std::printf("The chart does not render: %s\n", failed->toStdString().c_str());
    }
    {
        const auto start = std::chrono::steady_clock::now();
        const play::Performance performance = play::perform(doc);
        std::printf(
            "Performing the chart: %.1f ms (%zu notes)\n",
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count(),
            performance.notes.size());
    }
    runUntil([&] {
        return bar.player() && viewer.pageCount() > 0 && !viewer.busy() &&
               !window.previewController().busy();
    });
    std::printf("Chart: %d pages, %zu blocks\n", viewer.pageCount(),
                static_cast<std::size_t>(100 * 64));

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
    double worstLag = 0;
    double totalLag = 0;
    int moves = 0;
    QObject::connect(&bar, &TransportBar::positionChanged, [&] {
        const play::Position& p = bar.position();
        if (p.cue) {
            const double lag = bar.player()->clock() - p.since;
            worstLag = std::max(worstLag, lag);
            totalLag += lag;
            ++moves;
        }
    });
    int edit = 0;
    QTimer editing;
    editing.setInterval(500);
    QObject::connect(&editing, &QTimer::timeout, [&] {
        window.model().apply(
            "Title", [&](Document& d, Style&) { d.title = "Edit " + std::to_string(++edit); });
    });
    lastTick = clock.nsecsElapsed();
    probe.start();
    if (edits) {
        editing.start();
    }
    bar.playPause();
    runUntil([&] { return clock.elapsed() > 15000; });
    bar.stop();
    probe.stop();
    std::printf("UI thread, 15 s of playback at 600 bpm%s: longest busy %.1f ms\n",
                edits ? " with an edit every 0.5 s" : "", worst / 1e6);
    std::printf("Cursor after the sound (%d moves): mean %.1f ms, worst %.1f ms\n", moves,
                moves ? totalLag / moves : 0.0, worstLag);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QTemporaryDir dir;
    const std::string file = (dir.path() + "/out.wav").toStdString();
    ::setenv("QUILLBAR_AUDIO_DRIVER", "file", 1);
    ::setenv("QUILLBAR_AUDIO_FILE", file.c_str(), 1);
    QApplication app(argc, argv);
    registerChartFonts(resourceDirectory());
    playToFirstNote(file);
    playInTheWindow(false);
    playInTheWindow(true);
    return 0;
}
