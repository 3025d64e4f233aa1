#pragma once

// A named pipe's reader for the tests of writing into pipes.

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

namespace quillbar::test {

// Opens a pipe's reading end in a thread and collects everything written into it.
class PipeReader {
  public:
    explicit PipeReader(std::filesystem::path path, bool leaveAtOnce = false)
        : path_(std::move(path)), thread_([this, leaveAtOnce] {
              const int fd = ::open(path_.c_str(), O_RDONLY);
              char buffer[4096];
              ssize_t got = 0;
              while (!leaveAtOnce && (got = ::read(fd, buffer, sizeof buffer)) > 0) {
                  received_.append(buffer, static_cast<std::size_t>(got));
              }
              ::close(fd);
          }) {}
    // Waits for the reader; a writer that never came is stood in for, so that the wait ends.
    std::string finish() {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            ::close(fd);
        }
        thread_.join();
        return received_;
    }
    ~PipeReader() {
        if (thread_.joinable()) {
            finish();
        }
    }

  private:
    std::filesystem::path path_;
    std::string received_;
    std::thread thread_;
};

}  // namespace quillbar::test
