// Reading and writing a large document (1,000 sections of 100 blocks), against libxml2's bare
// parse of the same file.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <filesystem>
#include <fstream>

#include "document/file_io.h"
#include "document/macro_format.h"
#include "document/xml_format.h"
#include "documents.h"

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
        document.saveXML(xml);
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
        document.loadXML(files().xml);
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(std::filesystem::file_size(files().xml)));
}
BENCHMARK(BM_LoadXML)->Unit(benchmark::kMillisecond);

// The file read whole and parsed into libxml2's tree, as loadXML does before it builds the
// document.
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
        files().document.saveXML(path);
    }
}
BENCHMARK(BM_SaveXML)->Unit(benchmark::kMillisecond);

void BM_LoadMacro(benchmark::State& state) {
    for (auto _ : state) {
        Document document;
        document.loadMacro(files().macro);
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(std::filesystem::file_size(files().macro)));
}
BENCHMARK(BM_LoadMacro)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
