#pragma once

// Benchmarks that time the command line as a child process: its wall time, its CPU time and its
// own peak resident memory, the median of several runs; and their shared command-line options.

#include <filesystem>
#include <string>
#include <vector>

namespace quillbar::bench {

struct ChildRun {
    double seconds = 0;
    double cpuSeconds = 0;  // user and system: what other work on the machine does not inflate
    long peakKiB = 0;
};

// Runs `argv` (the program first) as a child process, its standard error silenced when `quiet`.
// Exits the benchmark with a message when the child fails.
ChildRun runChild(const std::vector<std::string>& argv, bool quiet = false);

// The median wall and CPU times of `runs` runs of `argv`, and the largest peak memory.
ChildRun measure(const std::vector<std::string>& argv, int runs, bool quiet = false);

// The pages of a PDF cairo wrote.
int pdfPages(const std::filesystem::path& pdf);

// "[SIZES...] [--runs N]": the sizes given, else `defaults`, and the runs of each (3 unless told).
struct SizesAndRuns {
    std::vector<int> sizes;
    int runs = 3;
};
SizesAndRuns sizesAndRuns(int argc, char** argv, std::vector<int> defaults);

}  // namespace quillbar::bench
