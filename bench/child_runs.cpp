#include "child_runs.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace quillbar::bench {

namespace {

double secondsOf(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

}  // namespace

ChildRun runChild(const std::vector<std::string>& args, bool quiet) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        if (quiet) {
            std::freopen("/dev/null", "w", stderr);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 gives this child's own figures, not the largest of all children so far.
    ::wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s %s failed (status %d)\n", args.front().c_str(),
                     args.size() > 1 ? args[1].c_str() : "", status);
        std::exit(1);
    }
    return {std::chrono::duration<double>(end - start).count(),
            secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime), usage.ru_maxrss};
}

ChildRun measure(const std::vector<std::string>& argv, int runs, bool quiet) {
    std::vector<double> times;
    std::vector<double> cpuTimes;
    long peak = 0;
    for (int r = 0; r < runs; ++r) {
        const ChildRun run = runChild(argv, quiet);
        times.push_back(run.seconds);
        cpuTimes.push_back(run.cpuSeconds);
        peak = std::max(peak, run.peakKiB);
    }
    std::sort(times.begin(), times.end());
    std::sort(cpuTimes.begin(), cpuTimes.end());
    return {times[times.size() / 2], cpuTimes[cpuTimes.size() / 2], peak};
}

int pdfPages(const std::filesystem::path& pdf) {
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

SizesAndRuns sizesAndRuns(int argc, char** argv, std::vector<int> defaults) {
    SizesAndRuns out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            out.runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::atoi(arg.c_str()) > 0) {
            out.sizes.push_back(std::atoi(arg.c_str()));
        }
    }
    if (out.sizes.empty()) {
        out.sizes = std::move(defaults);
    }
    return out;
}

}  // namespace quillbar::bench
