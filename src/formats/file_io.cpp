#include "formats/file_io.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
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

// A name for the temporary file, short whatever the target's name (which may already be as long
// as the file system allows), and unlikely to be taken: ".quillbar-k3Xq9ZpT2a".
std::string temporaryName() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::random_device seed;
    static std::mt19937 random(seed());
    std::string name = ".quillbar-";
    for (int i = 0; i < 10; ++i) {
        name += letters[random() % (sizeof letters - 1)];
    }
    return name;
}

// Writes all of `data`, going on after short writes; 0, or the errno of the failure.
int writeAll(int fd, std::string_view data) {
    const detail::WriteFaults* faults = detail::writeFaults;
    std::size_t written = 0;
    while (written < data.size()) {
        const std::size_t size = data.size() - written;
        const ssize_t n = faults && faults->write ? faults->write(fd, data.data() + written, size)
                                                  : ::write(fd, data.data() + written, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (n == 0) {
            return ENOSPC;
        }
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

// While it lives, a pipe whose reader has gone makes write() fail with EPIPE in this thread
// instead of raising SIGPIPE, which would end the whole program (the editor included).
class PipeSignalBlocked {
  public:
    PipeSignalBlocked() {
        ::sigemptyset(&pipeSignal_);
        ::sigaddset(&pipeSignal_, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipeSignal_, &previous_);
        sigset_t pending;
        ::sigpending(&pending);
        wasPending_ = ::sigismember(&pending, SIGPIPE) == 1;
    }
    PipeSignalBlocked(const PipeSignalBlocked&) = delete;
    PipeSignalBlocked& operator=(const PipeSignalBlocked&) = delete;
    ~PipeSignalBlocked() {
        // Take back the signal our own failed write raised, so that it is not delivered later.
        if (!wasPending_) {
            const timespec now{};
            while (::sigtimedwait(&pipeSignal_, nullptr, &now) == SIGPIPE) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }

  private:
    sigset_t pipeSignal_{};
    sigset_t previous_{};
    bool wasPending_ = false;
};

enum class Written { Done, RegularFile };

// Writes into an existing device or named pipe as it is: no temporary file, no rename, which
// would put a regular file in its place. Opening a pipe waits for its reader. Answers regularFile,
// having written nothing, if a regular file has taken the name meanwhile.
Written writeStraight(int dir, const char* name, const std::filesystem::path& path,
                      std::string_view data) {
    FileDescriptor file(::openat(dir, name, O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        throw Error(describe(path, "Cannot write", errno));
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        throw Error(describe(path, "Cannot write", errno));
    }
    if (S_ISREG(info.st_mode)) {
        return Written::RegularFile;
    }
    int error = 0;
    {
        PipeSignalBlocked blocked;
        error = writeAll(file.get(), data);
    }
    if (error == 0 && file.close() != 0) {
        error = errno;
    }
    if (error != 0) {
        throw Error(describe(path, "Cannot write", error));
    }
    return Written::Done;
}

// The path a chain of symbolic links ends at, whether or not that file exists yet.
std::filesystem::path followLinks(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    fs::path target = path;
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(target, ec))) {
            return target;
        }
        const fs::path next = fs::read_symlink(target, ec);
        if (ec) {
            throw Error(describe(path, "Cannot write", ec.value()));
        }
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    throw Error(describe(path, "Cannot write", ELOOP));
}

}  // namespace

bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view data) {
    namespace fs = std::filesystem;
    // Devices and pipes are opened by the path as given, so that the kernel's own links
    // (/dev/stdout and the like) lead where they should.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && !S_ISDIR(existing.st_mode) &&
        !S_ISREG(existing.st_mode) &&
        writeStraight(AT_FDCWD, path.c_str(), path, data) == Written::Done) {
        return;
    }
    // A link stays a link: the file it leads to is the one replaced.
    const fs::path target = followLinks(path);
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
    mode_t mode = defaultFileMode();
    if (::fstatat(dir.get(), name.c_str(), &existing, 0) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            throw Error(describe(path, "Cannot write", EISDIR));
        }
        if (!S_ISREG(existing.st_mode) &&
            writeStraight(dir.get(), name.c_str(), path, data) == Written::Done) {
            return;
        }
        mode = existing.st_mode & 07777;
    }

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryName();
        fd = ::openat(dir.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        throw Error(describe(path, "Cannot write", errno));
    }
    FileDescriptor file(fd);
    auto fail = [&](int error) {
        ::unlinkat(dir.get(), temporary.c_str(), 0);
        return Error(describe(path, "Cannot write", error));
    };

    if (const int error = writeAll(file.get(), data); error != 0) {
        throw fail(error);
    }
    if (::fchmod(file.get(), mode) != 0 || ::fsync(file.get()) != 0) {
        throw fail(errno);
    }
    if (file.close() != 0) {
        throw fail(errno);
    }
    const detail::WriteFaults* faults = detail::writeFaults;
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
