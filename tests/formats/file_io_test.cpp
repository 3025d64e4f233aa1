/*
 * Runs atomic saving, file identity and bounded reading against the real file system. A save must
 * swap in new bytes while the file's mode and any link leading to it survive, whereas pipes and
 * devices take the bytes directly and stay what they are. Each test works in a folder of its own,
 * and the saving tests end by counting its entries, so a stray temporary file shows up as a wrong
 * number.
 */
#include "formats/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "common/error.h"
#include "support/pipe_reader.h"
#include "support/temp_dir.h"

namespace quillbar {
namespace {

using test::PipeReader;
using test::readText;
using test::TempDir;
using test::writeText;

// The empty braces become a default directory_iterator, which is the end, so the distance is the
// number of entries. A subfolder counts as one and is not entered.
std::size_t entries(const std::filesystem::path& dir) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

TEST(WriteFileAtomically, ReplacesTheFileAndKeepsItsPermissions) {
    TempDir dir;
    const auto path = dir / "song.qbml";
    // Longer than the new text, so overwriting in place without truncating would leave a visible
    // tail.
    writeText(path, "old content that is longer");
    // 0640 is neither the 0644 a new file gets under umask 022 nor a private 0600, so finding it
    // again means it was carried over.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    writeFileAtomically(path, "new");
    EXPECT_EQ(readText(path), "new");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(dir.path()), 1u);

    // A new file gets the usual permissions, not those of a private temporary file.
    const auto fresh = dir / "fresh.qbml";
    // The umask belongs to the whole process, so it is pinned just for this write: 0666 without
    // 022 gives 0644.
    const mode_t mask = ::umask(022);
    writeFileAtomically(fresh, "x");
    ::umask(mask);
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(WriteFileAtomically, WritesThroughASymbolicLink) {
    // Each link stays a link and the file at its end gets the bytes, whether or not it existed.
    struct Case {
        const char* link;
        const char* pointsTo;  // relative to the folder
        const char* file;      // where the bytes land
        bool fileExists;
    };
    // The order matters: chain.qbml points to link.qbml, which the first case creates, so the
    // third write follows two links.
    const Case cases[] = {
        {"link.qbml", "real.qbml", "real.qbml", true},
        {"dangling.qbml", "sub/new.qbml", "sub/new.qbml", false},
        {"chain.qbml", "link.qbml", "real.qbml", true},
    };
    TempDir dir;
    std::filesystem::create_directory(dir / "sub");
    for (const Case& c : cases) {
        if (c.fileExists) {
            writeText(dir / c.file, "old");
        }
        // A relative target is resolved from the link's own folder, not from the working
        // directory.
        std::filesystem::create_symlink(c.pointsTo, dir / c.link);
        writeFileAtomically(dir / c.link, std::string("new via ") + c.link);
        EXPECT_TRUE(std::filesystem::is_symlink(dir / c.link)) << c.link;
        EXPECT_EQ(readText(dir / c.file), std::string("new via ") + c.link);
    }
    EXPECT_EQ(entries(dir.path()), 5u);  // real, sub and the three links: nothing stray
    EXPECT_EQ(entries(dir / "sub"), 1u);
}

TEST(WriteFileAtomically, WritesTheLongestNameTheFileSystemTakes) {
    TempDir dir;
    const auto path = dir / (std::string(250, 's') + ".qbml");
    // 255 bytes is the usual limit for one name, so a temporary name built by adding to this one
    // would be refused.
    ASSERT_EQ(path.filename().string().size(), 255u);
    writeFileAtomically(path, "first");
    // The first write creates the file and the second replaces it; both paths have to cope with
    // the long name.
    writeFileAtomically(path, "second");
    EXPECT_EQ(readText(path), "second");
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(WriteFileAtomically, WritesStraightIntoPipesAndDevices) {
    TempDir dir;
    const auto pipe = dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string data(300000, 'x');  // more than a pipe holds at once
    {
        // The reader comes before the write, because opening a pipe for writing normally waits for
        // a reader.
        PipeReader reader(pipe);
        writeFileAtomically(pipe, data);
        EXPECT_EQ(reader.finish(), data);
    }
    // A reader that goes away is an error to report, not a signal that ends the program.
    {
        PipeReader reader(pipe, true);
        try {
            writeFileAtomically(pipe, data);
            ADD_FAILURE() << "the write did not fail";
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find("Broken pipe"), std::string::npos);
        }
    }
    struct stat info {};
    // Looks at the path itself: a rename over it would have left a regular file here.
    ASSERT_EQ(::lstat(pipe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));

    const auto device = dir / "null";
    // Major 1, minor 3 is the null device on Linux. Making a node takes privileges, so an ordinary
    // user's run skips from here.
    if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
        GTEST_SKIP() << "cannot make a device here: " << std::strerror(errno);
    }
    // A file system mounted without device support lets the node be made but not opened, hence a
    // separate probe.
    const int probe = ::open(device.c_str(), O_WRONLY);
    if (probe < 0) {
        GTEST_SKIP() << "devices cannot be opened in " << dir.path() << ": "
                     << std::strerror(errno);
    }
    ::close(probe);
    writeFileAtomically(device, data);
    ASSERT_EQ(::lstat(device.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(entries(dir.path()), 2u);
}

TEST(WriteFileAtomically, FailsCleanly) {
    TempDir dir;
    EXPECT_THROW(writeFileAtomically(dir / "missing" / "song.qbml", "x"), Error);
    std::filesystem::create_directory(dir / "folder");
    EXPECT_THROW(writeFileAtomically(dir / "folder", "x"), Error);
    // Only "folder" is there: the failed save did not create "missing" either.
    EXPECT_EQ(entries(dir.path()), 1u);

    if (::geteuid() != 0) {  // root writes into read-only folders
        const auto locked = dir / "locked";
        std::filesystem::create_directory(locked);
        writeText(locked / "song.qbml", "old");
        // Without write permission on the folder no entry can be added or renamed, even though
        // song.qbml itself is still writable.
        ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
        EXPECT_THROW(writeFileAtomically(locked / "song.qbml", "new"), Error);
        EXPECT_EQ(readText(locked / "song.qbml"), "old");
        EXPECT_EQ(entries(locked), 1u);
    }
}

TEST(IsSameFile, ComparesFilesNotSpellings) {
    TempDir dir;
    const auto song = dir / "song.qbml";
    writeText(song, "song");
    writeText(dir / "other.qbml", "song");
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_hard_link(song, dir / "hard.qbml");
    std::filesystem::create_symlink("song.qbml", dir / "soft.qbml");
    const std::pair<std::filesystem::path, bool> cases[] = {
        {song, true},
        {dir.path() / "." / "sub" / ".." / "song.qbml", true},
        {dir / "hard.qbml", true},
        {dir / "soft.qbml", true},
        {dir / "other.qbml", false},  // same content, another file
        {dir / "missing.qbml", false},
    };
    for (const auto& [path, same] : cases) {
        // Asked in both orders, since the answer must not depend on which path comes first.
        EXPECT_EQ(isSameFile(song, path), same) << path;
        EXPECT_EQ(isSameFile(path, song), same) << path;
    }
    // A missing file is not the same as anything, even under an identical path.
    EXPECT_FALSE(isSameFile(dir / "missing.qbml", dir / "missing.qbml"));
}

TEST(ReadFile, ReadsWholeFilesWithinTheLimit) {
    TempDir dir;
    writeText(dir / "a", "abc");
    EXPECT_EQ(readFile(dir / "a"), "abc");
    // Three bytes against a limit of two: too long is an error, not a shortened result.
    EXPECT_THROW(readFile(dir / "a", 2), Error);
    EXPECT_THROW(readFile(dir.path()), Error);
    EXPECT_THROW(readFile(dir / "missing"), Error);
    // A device that never ends stops at the limit.
    EXPECT_THROW(readFile("/dev/zero", 1 << 20), Error);
}

}  // namespace
}  // namespace quillbar
