#include "document/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/error.h"
#include "support/temp_dir.h"

namespace quillbar {
namespace {

using test::readText;
using test::TempDir;
using test::writeText;

std::size_t entries(const std::filesystem::path& dir) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

TEST(WriteFileAtomically, ReplacesTheFileAndKeepsItsPermissions) {
    TempDir dir;
    const auto path = dir / "song.qbml";
    writeText(path, "old content that is longer");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    writeFileAtomically(path, "new");
    EXPECT_EQ(readText(path), "new");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(dir.path()), 1u);

    // A new file gets the usual permissions, not those of a private temporary file.
    const auto fresh = dir / "fresh.qbml";
    const mode_t mask = ::umask(022);
    writeFileAtomically(fresh, "x");
    ::umask(mask);
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(WriteFileAtomically, WritesThroughASymbolicLink) {
    TempDir dir;
    writeText(dir / "real.qbml", "old");
    std::filesystem::create_symlink(dir / "real.qbml", dir / "link.qbml");
    writeFileAtomically(dir / "link.qbml", "new");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.qbml"));
    EXPECT_EQ(readText(dir / "real.qbml"), "new");
}

TEST(WriteFileAtomically, FailsCleanly) {
    TempDir dir;
    EXPECT_THROW(writeFileAtomically(dir / "missing" / "song.qbml", "x"), Error);
    std::filesystem::create_directory(dir / "folder");
    EXPECT_THROW(writeFileAtomically(dir / "folder", "x"), Error);
    EXPECT_EQ(entries(dir.path()), 1u);

    if (::geteuid() != 0) {  // root writes into read-only folders
        const auto locked = dir / "locked";
        std::filesystem::create_directory(locked);
        writeText(locked / "song.qbml", "old");
        ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
        EXPECT_THROW(writeFileAtomically(locked / "song.qbml", "new"), Error);
        EXPECT_EQ(readText(locked / "song.qbml"), "old");
        EXPECT_EQ(entries(locked), 1u);
    }
}

TEST(ReadFile, ReadsWholeFilesWithinTheLimit) {
    TempDir dir;
    writeText(dir / "a", "abc");
    EXPECT_EQ(readFile(dir / "a"), "abc");
    EXPECT_THROW(readFile(dir / "a", 2), Error);
    EXPECT_THROW(readFile(dir.path()), Error);
    EXPECT_THROW(readFile(dir / "missing"), Error);
    // A device that never ends stops at the limit.
    EXPECT_THROW(readFile("/dev/zero", 1 << 20), Error);
}

}  // namespace
}  // namespace quillbar
