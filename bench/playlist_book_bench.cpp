// Songbooks of iReal Pro playlists: `quillbar-cli book OUT.pdf PLAYLIST --fill-voicings` over
// playlists of more and more songs, made from the shared playlists of the tests, against the same
// songs as .qbml files (their voicings filled in beforehand): a book of those files, and the
// render of each file alone. Each run is a child process: its wall time, its CPU time and its own
// peak resident memory. The book of a playlist should cost no more a song than the book of the
// same songs' files, and its memory should stay flat as the songs grow, since a book holds one song
// at a time, the contents and the playlist's text.
//
//   playlist_book_bench [SONGS...] [--runs N]     (default 104 520 1040, 3 runs each: the median
//                                                 times and the largest peak memory are shown)

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_runs.h"
#include "document/song_music.h"
#include "formats/formats.h"
#include "formats/song_sources.h"

namespace {

namespace fs = std::filesystem;
using quillbar::bench::ChildRun;

// `quillbar-cli ARGS...`, what the songs' charts cannot keep (said on standard error) unwanted.
ChildRun measure(std::vector<std::string> args, int runs) {
    args.insert(args.begin(), QUILLBAR_CLI);
    return quillbar::bench::measure(args, runs, true);
}

}  // namespace

int main(int argc, char** argv) {
    const auto [sizes, runs] = quillbar::bench::sizesAndRuns(argc, argv, {104, 520, 1040});

    // The songs of the shared playlists, each its own link, cycled through for larger playlists.
    std::vector<quillbar::SongSource> pool;
    for (const char* name : {"blues50.txt", "country.txt"}) {
        const quillbar::SongSources sources = quillbar::songSources(
            std::string(QUILLBAR_SOURCE_DIR) + "/tests/fixtures/ireal/" + name);
        pool.insert(pool.end(), sources.songs.begin(), sources.songs.end());
    }

    std::string pattern = (fs::temp_directory_path() / "quillbar-playlist-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir = pattern;
    // The same songs as .qbml files, their voicings filled as the book fills them.
    for (std::size_t i = 0; i < pool.size(); ++i) {
        quillbar::ReadResult song = quillbar::readSource(pool[i]);
        quillbar::fillVoicings(song.document);
        writeDocument(song.document, dir / ("song-" + std::to_string(i + 1) + ".qbml"));
    }
    const auto songFile = [&pool](int i) {
        return "song-" + std::to_string(i % static_cast<int>(pool.size()) + 1) + ".qbml";
    };

    // Each song alone, rendered from its file: the mean over the pool.
    double renderSeconds = 0;
    double renderCpu = 0;
    long renderPeak = 0;
    for (std::size_t i = 0; i < pool.size(); ++i) {
        const ChildRun run = measure({"render", (dir / songFile(static_cast<int>(i))).string(),
                                      (dir / "alone.pdf").string()},
                                     runs);
        renderSeconds += run.seconds;
        renderCpu += run.cpuSeconds;
        renderPeak = std::max(renderPeak, run.peakKiB);
    }
    renderSeconds /= static_cast<double>(pool.size());
    renderCpu /= static_cast<double>(pool.size());
    std::printf(
        "render of one song from its .qbml file (mean of the %zu songs, median of %d runs "
        "each): %.2f ms, CPU %.2f ms, peak memory %.1f MiB\n\n",
        pool.size(), runs, 1000 * renderSeconds, 1000 * renderCpu,
        static_cast<double>(renderPeak) / 1024);

    std::printf(
        "| songs | pages | book of the playlist: time | per song | CPU per song | peak "
        "memory | book of the .qbml files: per song | CPU per song | peak memory | CPU "
        "ratio |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
    for (const int size : sizes) {
        // The playlist: the songs' own links, apart by "===", its name last.
        const fs::path playlist = dir / ("playlist-" + std::to_string(size) + ".html");
        const fs::path list = dir / ("list-" + std::to_string(size) + ".txt");
        {
            std::ofstream html(playlist);
            std::ofstream files(list);
            html << "<html><body><a href=\"irealb://";
            for (int i = 0; i < size; ++i) {
                const std::string& link = pool[static_cast<std::size_t>(i) % pool.size()].link;
                html << link.substr(link.find("://") + 3) << "===";
                files << songFile(i) << "\n";
            }
            html << "Bench%20" << size << "\">Bench</a></body></html>\n";
        }
        const fs::path pdf = dir / "book.pdf";
        const ChildRun book =
            measure({"book", pdf.string(), playlist.string(), "--fill-voicings"}, runs);
        const int pages = quillbar::bench::pdfPages(pdf);
        const ChildRun files = measure({"book", pdf.string(), "--list", list.string(), "--title",
                                        "Bench " + std::to_string(size)},
                                       runs);
        std::printf(
            "| %d | %d | %.3f s | %.2f ms | %.2f ms | %.1f MiB | %.2f ms | %.2f ms | %.1f "
            "MiB | %.2f |\n",
            size, pages, book.seconds, 1000 * book.seconds / size, 1000 * book.cpuSeconds / size,
            static_cast<double>(book.peakKiB) / 1024, 1000 * files.seconds / size,
            1000 * files.cpuSeconds / size, static_cast<double>(files.peakKiB) / 1024,
            book.cpuSeconds / files.cpuSeconds);
        std::fflush(stdout);
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return 0;
}
