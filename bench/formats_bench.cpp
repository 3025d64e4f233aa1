// Reading and writing a large document (1,000 sections of 100 blocks), against libxml2's bare
// parse of the same file; reading iReal Pro playlists and songs of growing size, against the
// percent-decoding of the same bytes.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <filesystem>
#include <fstream>

#include "documents.h"
#include "formats/file_io.h"
#include "formats/formats.h"
#include "formats/ireal/ireal.h"
#include "formats/macro_format.h"
#include "formats/xml_format.h"

namespace {

using namespace quillbar;

struct Files {
    std::filesystem::path folder;
    std::filesystem::path xml;
    std::filesystem::path macro;
    Document document;

    Files() : document(bench::makeDocument(1000, 100, 40)) {
        folder = std::filesystem::temp_directory_path() / "quillbar-bench";
        std::filesystem::create_directories(folder);
        xml = folder / "large.qbml";
        macro = folder / "large.qbma";
        writeDocument(document, xml);
        std::ofstream(macro) << bench::macroText(document);
    }
    ~Files() { std::filesystem::remove_all(folder); }
};

const Files& files() {
    static const Files instance;
    return instance;
}

void BM_LoadXML(benchmark::State& state) {
    for (auto _ : state) {
        Document document;
        document = readDocument(files().xml).document;
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(std::filesystem::file_size(files().xml)));
}
BENCHMARK(BM_LoadXML)->Unit(benchmark::kMillisecond);

// The file read whole and parsed into libxml2's tree, as reading the XML format does before it
// builds the document.
void BM_LibxmlBareParse(benchmark::State& state) {
    for (auto _ : state) {
        const std::string bytes = readFile(files().xml);
        xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()),
                                      files().xml.c_str(), nullptr, XML_PARSE_NONET);
        if (doc == nullptr) {
            state.SkipWithError("libxml2 could not parse the file");
            break;
        }
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(std::filesystem::file_size(files().xml)));
}
BENCHMARK(BM_LibxmlBareParse)->Unit(benchmark::kMillisecond);

void BM_WriteXMLBytes(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(writeXML(files().document));
    }
}
BENCHMARK(BM_WriteXMLBytes)->Unit(benchmark::kMillisecond);

// The whole save: the bytes, a temporary file, fsync and the rename.
void BM_SaveXML(benchmark::State& state) {
    const auto path = files().folder / "saved.qbml";
    for (auto _ : state) {
        writeDocument(files().document, path);
    }
}
BENCHMARK(BM_SaveXML)->Unit(benchmark::kMillisecond);

void BM_LoadMacro(benchmark::State& state) {
    for (auto _ : state) {
        Document document;
        document = readDocument(files().macro).document;
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(std::filesystem::file_size(files().macro)));
}
BENCHMARK(BM_LoadMacro)->Unit(benchmark::kMillisecond);

// The two shared playlists of the tests (104 songs, 40 KB), `copies` times over in one file.
std::string playlists(int copies) {
    const std::string dir = std::string(QUILLBAR_SOURCE_DIR) + "/tests/fixtures/ireal/";
    const std::string one = readFile(dir + "blues50.txt") + "\n" + readFile(dir + "country.txt");
    std::string all;
    for (int i = 0; i < copies; ++i) {
        all += one + "\n";
    }
    return all;
}

// One song of `bars` bars: a turnaround with a repeated bar, a slash chord and a comment.
std::string longSong(int bars) {
    static const char* const cycle[] = {"C^7 A-7 |",   "D-7 G7 |", "x |",  "E-7b5 A7b9/G |",
                                        "<Fine>D-9 |", "G13sus |", "C6 |", "Bh7 E7alt |"};
    std::string chart = "{*AT44";
    for (int i = 0; i < bars; ++i) {
        chart += cycle[i % 8];
    }
    chart += "Z";
    const std::string fields = "Long Song=Writer Some==Medium Swing=C==1r34LbKcu7" +
                               ireal::scramble(chart) + "=Jazz-Medium Swing=120=1";
    return "irealb://" + ireal::percentEncoded(fields);
}

// Every song of the playlists read into documents. Time per byte flat across the sizes is time
// linear in the file.
void BM_ReadPlaylist(benchmark::State& state) {
    const std::string bytes = playlists(static_cast<int>(state.range(0)));
    std::size_t songs = 0;
    for (auto _ : state) {
        const ireal::Playlist playlist = ireal::readPlaylist(bytes, "bench.txt");
        songs = playlist.songs.size();
        benchmark::DoNotOptimize(playlist);
    }
    state.counters["songs"] = static_cast<double>(songs);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadPlaylist)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

// The least any reader of the same bytes does: undo the percent-encoding.
void BM_PlaylistBareDecode(benchmark::State& state) {
    const std::string bytes = playlists(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ireal::percentDecoded(bytes));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_PlaylistBareDecode)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

// One song of 1,000 and of 10,000 bars (the most a song may have).
void BM_ReadLongSong(benchmark::State& state) {
    const std::string link = longSong(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ireal::readPlaylist(link, "bench.txt"));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(link.size()));
}
BENCHMARK(BM_ReadLongSong)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
