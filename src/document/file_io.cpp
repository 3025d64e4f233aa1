#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/error.h"

namespace quillbar {

namespace {

std::string describe(const std::filesystem::path& path, const char* what, int error) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

// Closes a descriptor on scope exit unless released.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    // Closes now and reports the error close() gives, which can be a deferred write error.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

  private:
    int fd_;
};

mode_t defaultFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::string readFile(const std::filesystem::path& path, std::size_t limit) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        throw Error(describe(path, "Cannot open", errno));
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        throw Error(describe(path, "Cannot read", errno));
    }
    if (S_ISDIR(info.st_mode)) {
        throw Error(describe(path, "Cannot read", EISDIR));
    }
    const auto tooLarge = [&] {
        return Error("Cannot read " + path.string() + ": the file is larger than " +
                     std::to_string(limit >> 20) + " MiB.");
    };
    if (S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) > limit) {
        throw tooLarge();
    }
    std::string content;
    if (S_ISREG(info.st_mode)) {
        content.reserve(static_cast<std::size_t>(info.st_size));
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw Error(describe(path, "Cannot read", errno));
        }
        if (got == 0) {
            return content;
        }
        // A device or a growing file can give more than its size promised.
        if (content.size() + static_cast<std::size_t>(got) > limit) {
            throw tooLarge();
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view data) {
    namespace fs = std::filesystem;
    fs::path target = path;
    std::error_code ec;
    // Writing through a link replaces the file it points to, not the link.
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        const fs::path resolved = fs::canonical(target, ec);
        if (!ec) {
            target = resolved;
        }
    }
    if (target.filename().empty()) {
        throw Error(describe(path, "Cannot write", EISDIR));
    }
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");

    struct stat existing {};
    mode_t mode = defaultFileMode();
    if (::stat(target.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            throw Error(describe(path, "Cannot write", EISDIR));
        }
        mode = existing.st_mode & 07777;
    }

    std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        throw Error(describe(path, "Cannot write", errno));
    }
    auto fail = [&](int error) {
        ::unlink(temporary.c_str());
        return Error(describe(path, "Cannot write", error));
    };

    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd.get(), data.data() + written, data.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw fail(errno);
        }
        if (n == 0) {
            throw fail(ENOSPC);
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fchmod(fd.get(), mode) != 0 || ::fsync(fd.get()) != 0) {
        throw fail(errno);
    }
    if (fd.close() != 0) {
        throw fail(errno);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        throw fail(errno);
    }
    // Make the rename itself durable; a failure here no longer endangers either file.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) {
        ::fsync(dir.get());
    }
}

}  // namespace quillbar
