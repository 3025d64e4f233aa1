#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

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

namespace detail {

namespace {
const WriteFaults* writeFaults = nullptr;
}

void setWriteFaults(const WriteFaults* faults) {
    writeFaults = faults;
}

}  // namespace detail

namespace {

// A name for the temporary file, unlikely to be taken: ".song.qbml.k3Xq9Z".
std::string temporaryName(const std::string& target) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::random_device seed;
    static std::mt19937 random(seed());
    std::string name = "." + target + ".";
    for (int i = 0; i < 6; ++i) {
        name += letters[random() % (sizeof letters - 1)];
    }
    return name;
}

}  // namespace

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
    const std::string name = target.filename().string();
    if (name.empty() || name == "." || name == "..") {
        throw Error(describe(path, "Cannot write", EISDIR));
    }
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");

    // Every step works relative to the folder, so that the temporary file and the target stay
    // together whatever happens to the folder's path meanwhile.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        throw Error(describe(path, "Cannot write", errno));
    }
    struct stat existing {};
    mode_t mode = defaultFileMode();
    if (::fstatat(dir.get(), name.c_str(), &existing, 0) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            throw Error(describe(path, "Cannot write", EISDIR));
        }
        mode = existing.st_mode & 07777;
    }

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryName(name);
        fd = ::openat(dir.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        throw Error(describe(path, "Cannot write", errno));
    }
    FileDescriptor file(fd);
    const detail::WriteFaults* faults = detail::writeFaults;
    auto fail = [&](int error) {
        ::unlinkat(dir.get(), temporary.c_str(), 0);
        return Error(describe(path, "Cannot write", error));
    };

    std::size_t written = 0;
    while (written < data.size()) {
        const std::size_t size = data.size() - written;
        const ssize_t n = faults && faults->write
                              ? faults->write(file.get(), data.data() + written, size)
                              : ::write(file.get(), data.data() + written, size);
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
    if (::fchmod(file.get(), mode) != 0 || ::fsync(file.get()) != 0) {
        throw fail(errno);
    }
    if (file.close() != 0) {
        throw fail(errno);
    }
    if (faults && faults->beforeRename) {
        faults->beforeRename();
    }
    if (::renameat(dir.get(), temporary.c_str(), dir.get(), name.c_str()) != 0) {
        throw fail(errno);
    }
    // Make the rename itself durable; a failure here no longer endangers either file.
    ::fsync(dir.get());
}

}  // namespace quillbar
