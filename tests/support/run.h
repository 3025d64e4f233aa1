#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace quillbar::test {

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Starts a program with arguments and extra environment entries ("NAME=value"), its output and
// errors going to the files given (or staying where they are for empty paths).
inline pid_t spawn(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment = {},
                   const std::filesystem::path& outPath = {},
                   const std::filesystem::path& errPath = {}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!outPath.empty()) {
            ::dup2(::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        }
        if (!errPath.empty()) {
            ::dup2(::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        }
        for (const std::string& entry : environment) {
            ::putenv(const_cast<char*>(entry.c_str()));
        }
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

inline int exitCodeOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs a program to its end and collects what it printed.
inline RunResult run(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& environment = {}) {
    TempDir dir;
    const auto outPath = dir / "out";
    const auto errPath = dir / "err";
    const pid_t pid = spawn(program, args, environment, outPath, errPath);
    int status = 0;
    ::waitpid(pid, &status, 0);
    RunResult result;
    result.exitCode = exitCodeOf(status);
    result.out = readText(outPath);
    result.err = readText(errPath);
    return result;
}

}  // namespace quillbar::test
