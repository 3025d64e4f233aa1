// Books of 10, 100 and 1,000 generated songs, made by quillbar-cli book as a child process: wall
// time, CPU time and peak resident memory of each run. The time should grow linearly with the songs
// and the memory stay flat, since a book holds one song at a time plus its contents.
//
//   book_bench [SONGS...] [--runs N]     (default 10 100 1000, 3 runs each: the median time and
//                                        the largest peak memory are shown)

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_runs.h"
#include "documents.h"
#include "formats/formats.h"

namespace {

namespace fs = std::filesystem;

}  // namespace

int main(int argc, char** argv) {
    const auto [sizes, runs] = quillbar::bench::sizesAndRuns(argc, argv, {10, 100, 1000});
    const int largest = *std::max_element(sizes.begin(), sizes.end());

    std::string pattern = (fs::temp_directory_path() / "quillbar-book-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir = pattern;
    // Songs of three pages each: 6 chords with both voicings, 5 sections of 16 blocks.
    for (int i = 0; i < largest; ++i) {
        quillbar::Document song = quillbar::bench::makeDocument(5, 16, 6);
        song.title = "Song " + std::to_string(i + 1);
        writeDocument(song, dir / ("song-" + std::to_string(i + 1) + ".qbml"));
    }

    std::printf(
        "| songs | pages | PDF | time (median of %d) | per song | CPU per song | peak memory |\n",
        runs);
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const int size : sizes) {
        const fs::path list = dir / ("list-" + std::to_string(size) + ".txt");
        {
            std::ofstream out(list);
            for (int i = 0; i < size; ++i) {
                out << "song-" << i + 1 << ".qbml\n";
            }
        }
        const fs::path pdf = dir / "book.pdf";
        const quillbar::bench::ChildRun run = quillbar::bench::measure(
            {QUILLBAR_CLI, "book", pdf.string(), "--list", list.string(), "--title", "Benchmark"},
            runs);
        const double median = run.seconds;
        const double cpu = run.cpuSeconds;
        const long peak = run.peakKiB;
        std::printf("| %d | %d | %.1f MB | %.3f s | %.2f ms | %.2f ms | %.1f MiB |\n", size,
                    quillbar::bench::pdfPages(pdf), static_cast<double>(fs::file_size(pdf)) / 1e6,
                    median, 1000 * median / size, 1000 * cpu / size,
                    static_cast<double>(peak) / 1024);
        std::fflush(stdout);
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return 0;
}
