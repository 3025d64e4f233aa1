// Rendering to memory, against replaying the same drawing straight onto a cairo PDF surface: the
// difference is what the layout costs.

#include <benchmark/benchmark.h>

#include "chart/renderer.h"
#include "chart/resources.h"
#include "document/document.h"
#include "documents.h"
#include "formats/file_io.h"
#include "formats/formats.h"
#include "layout/pdf_canvas.h"
#include "layout/recording_canvas.h"

namespace {

using namespace quillbar;

Document load(const char* file) {
    Document d;
    d = readDocument(std::filesystem::path(QUILLBAR_SOURCE_DIR) / file).document;
    return d;
}

// 0 small: the pop song of the examples; 1 medium: 12 chords with both voicings and 8 sections of
// 32 beats; 2 large: 100 sections of 64 blocks and 40 chords; 3 form-rich: repeats with counts,
// endings across lines, segno, coda, jumps and sections in 3/4 on four pages.
const Document& document(int size) {
    static const Document small = load("examples/paper-lanterns.qbml");
    static const Document medium = bench::makeDocument(8, 8, 12);
    static const Document large = bench::makeDocument(100, 64, 40);
    static const Document formRich = load("bench/form-rich.qbml");
    const Document* const documents[] = {&small, &medium, &large, &formRich};
    return *documents[size];
}

const Style style;

void BM_Render(benchmark::State& state) {
    const Renderer renderer(document(static_cast<int>(state.range(0))), style);
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = renderer.stream().size();
    }
    state.counters["pdf_kB"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(BM_Render)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_CairoReplay(benchmark::State& state) {
    const Renderer renderer(document(static_cast<int>(state.range(0))), style);
    layout::RecordingCanvas recording;
    renderer.draw(recording);
    const layout::PageTemplate page = pageTemplate(style);
    for (auto _ : state) {
        layout::PdfCanvas canvas(page.pageWidth, page.pageHeight, {"", ""});
        recording.replay(canvas);
        benchmark::DoNotOptimize(canvas.finish());
    }
    state.counters["ops"] = static_cast<double>(recording.ops().size());
}
BENCHMARK(BM_CairoReplay)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The layout alone, drawn onto a canvas that only records.
void BM_LayoutOnly(benchmark::State& state) {
    const Renderer renderer(document(static_cast<int>(state.range(0))), style);
    for (auto _ : state) {
        layout::RecordingCanvas recording;
        renderer.draw(recording);
        benchmark::DoNotOptimize(recording.ops().size());
    }
}
BENCHMARK(BM_LayoutOnly)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// A chart of many chords: 48 guitar voicings (open, barre and high shapes in turn) over one short
// section, drawn as tablature lines (0) or as chord boxes (1).
const Document& manyChords() {
    static const Document document = [] {
        const VoicingList shapes[] = {{"x", "3", "2", "0", "1", "0"},
                                      {"1", "3", "3", "2", "1", "1"},
                                      {"x", "5", "7", "7", "6", "5"},
                                      {"x", "x", "0", "2", "3", "2"}};
        std::vector<ChordPtr> chords;
        for (int i = 0; i < 48; ++i) {
            chords.push_back(std::make_shared<Chord>("C" + std::to_string(i),
                                                     VoicingMap{{"guitar", shapes[i % 4]}}));
        }
        return Document(chords, {Section({Block(4, chords[0]), Block(4, chords[1])}, "A")});
    }();
    return document;
}

Style guitarStyle(std::int64_t boxes) {
    return Style{.guitarChart = boxes != 0 ? GuitarChartStyle::Boxes : GuitarChartStyle::Lines};
}

void BM_GuitarChart(benchmark::State& state) {
    const Style chartStyle = guitarStyle(state.range(0));
    const Renderer renderer(manyChords(), chartStyle);
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = renderer.stream().size();
    }
    state.counters["pdf_kB"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(BM_GuitarChart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    registerChartFonts(resourceDirectory());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
