// Books of 10, 100 and 1,000 generated songs, made by quillbar-cli book as a child process: wall
// time, CPU time and peak resident memory of each run. The time should grow linearly with the songs
// and the memory stay flat, since a book holds one song at a time plus its contents.
//
//   book_bench [SONGS...] [--runs N]     (default 10 100 1000, 3 runs each: the median time and
//                                        the largest peak memory are shown)

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "documents.h"

namespace {

namespace fs = std::filesystem;

struct Run {
    double seconds = 0;
    double cpuSeconds = 0;  // user and system: what other work on the machine does not inflate
    long peakKiB = 0;
};

double secondsOf(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

Run runBook(const std::vector<std::string>& args) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 gives this child's own figures, not the largest of all children so far.
    ::wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "quillbar-cli book failed (status %d)\n", status);
        std::exit(1);
    }
    return {std::chrono::duration<double>(end - start).count(),
            secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime), usage.ru_maxrss};
}

int pagesOf(const fs::path& pdf) {
    // Each page object of cairo's PDF is "/Type /Page" followed by a non-s character.
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int pages = 0;
    for (std::size_t at = bytes.find("/Type /Page"); at != std::string::npos;
         at = bytes.find("/Type /Page", at + 1)) {
        pages += bytes.compare(at, 12, "/Type /Pages") != 0;
    }
    return pages;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::atoi(arg.c_str()) > 0) {
            sizes.push_back(std::atoi(arg.c_str()));
        }
    }
    if (sizes.empty()) {
        sizes = {10, 100, 1000};
    }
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
        song.saveXML(dir / ("song-" + std::to_string(i + 1) + ".qbml"));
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
        std::vector<double> times;
        std::vector<double> cpuTimes;
        long peak = 0;
        for (int r = 0; r < runs; ++r) {
            const Run run = runBook({QUILLBAR_CLI, "book", pdf.string(), "--list", list.string(),
                                     "--title", "Benchmark"});
            times.push_back(run.seconds);
            cpuTimes.push_back(run.cpuSeconds);
            peak = std::max(peak, run.peakKiB);
        }
        std::sort(times.begin(), times.end());
        std::sort(cpuTimes.begin(), cpuTimes.end());
        const double median = times[times.size() / 2];
        const double cpu = cpuTimes[cpuTimes.size() / 2];
        std::printf("| %d | %d | %.1f MB | %.3f s | %.2f ms | %.2f ms | %.1f MiB |\n", size,
                    pagesOf(pdf), static_cast<double>(fs::file_size(pdf)) / 1e6, median,
                    1000 * median / size, 1000 * cpu / size, static_cast<double>(peak) / 1024);
        std::fflush(stdout);
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return 0;
}
