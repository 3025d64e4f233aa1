// Playing a chart: the performance, its MIDI file, and its audio rendered offline through
// FluidSynth, against the length of the music ("realtime_x": seconds of music rendered per second).

#include <benchmark/benchmark.h>

#include <filesystem>

#include "document/document.h"
#include "documents.h"
#include "formats/formats.h"
#include "play/midi_file.h"
#include "play/performance.h"
#include "play/synth.h"
#include "play/wav_file.h"

namespace {

using namespace quillbar;

// 0: examples/twelve-bar-blues.qbml, 28 bars at 96 bpm (72.5 s with its count-in); 1: a large
// song, 100 sections of 64 blocks of 40 chords with both voicings.
const Document& document(int which) {
    static const Document blues =
        readDocument(std::filesystem::path(QUILLBAR_SOURCE_DIR) / "examples/twelve-bar-blues.qbml")
            .document;
    static const Document large = bench::makeDocument(100, 64, 40);
    return which == 0 ? blues : large;
}

// 0: the Fluid (R3) SoundFont, 148 MB; 1: TimGM6mb, 6 MB.
const char* const soundFonts[] = {"/usr/share/sounds/sf2/FluidR3_GM.sf2",
                                  "/usr/share/sounds/sf2/TimGM6mb.sf2"};

void BM_Perform(benchmark::State& state) {
    const Document& doc = document(static_cast<int>(state.range(0)));
    std::size_t notes = 0;
    for (auto _ : state) {
        notes = play::perform(doc).notes.size();
    }
    state.counters["notes"] = static_cast<double>(notes);
}
BENCHMARK(BM_Perform)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MidiFile(benchmark::State& state) {
    const play::Performance p = play::perform(document(static_cast<int>(state.range(0))));
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = play::midiFile(p).size();
    }
    state.counters["kB"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(BM_MidiFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LoadSoundFont(benchmark::State& state) {
    for (auto _ : state) {
        play::Synth synth(soundFonts[state.range(0)]);
        benchmark::DoNotOptimize(synth.synth());
    }
}
BENCHMARK(BM_LoadSoundFont)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The blues rendered to a WAV file's bytes, the SoundFont loaded once.
void BM_RenderWav(benchmark::State& state) {
    const play::Performance p = play::perform(document(0));
    play::Synth synth(soundFonts[state.range(0)]);
    double seconds = 0;
    for (auto _ : state) {
        const std::vector<std::int16_t> samples = play::renderAudio(p, synth);
        seconds = static_cast<double>(samples.size()) / 2 / play::sampleRate;
        benchmark::DoNotOptimize(play::wavFile(samples, 2, play::sampleRate));
    }
    state.counters["audio_s"] = seconds;
    state.counters["realtime_x"] =
        benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RenderWav)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
