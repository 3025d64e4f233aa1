#pragma once

// Whole-file reading and writing. Files are read whole and written whole; nothing stays open.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace quillbar {

// Documents are small; anything beyond this is refused before it is read into memory.
inline constexpr std::size_t maxDocumentBytes = 64u << 20;

// The whole content of a file, at most `limit` bytes, else Error.
std::string readFile(const std::filesystem::path& path, std::size_t limit = maxDocumentBytes);

// Replaces `path` with `data` atomically: a temporary file in the same folder is written, flushed
// and renamed over the target, which keeps its permissions. After a failure, which throws Error,
// the previous file is intact and no temporary file is left behind.
// A symbolic link stays a link: the file it leads to is written (and created if missing). A device
// or a named pipe at `path` is opened and written straight, never replaced; a folder is refused.
void writeFileAtomically(const std::filesystem::path& path, std::string_view data);

// Whether both paths lead to the same existing file (same device and inode, links followed),
// however they are spelt; false when either does not exist. Used to refuse writing over an input.
bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

namespace detail {

// Fault injection for tests: what writeFileAtomically does at its risky steps can be replaced.
struct WriteFaults {
    std::function<ssize_t(int fd, const void* data, std::size_t size)> write;  // instead of ::write
    std::function<void()> beforeRename;
};
// Installs faults for the writes that follow; nullptr removes them.
void setWriteFaults(const WriteFaults* faults);

}  // namespace detail

}  // namespace quillbar
