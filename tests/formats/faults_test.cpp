// Saving when the write fails part-way, and reading damaged files.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <random>

#include "common/error.h"
#include "formats/file_io.h"
#include "formats/formats.h"
#include "formats/macro_format.h"
#include "formats/xml_format.h"
#include "support/temp_dir.h"

namespace quillbar {
namespace {

using test::readText;
using test::TempDir;
using test::writeText;

std::vector<std::string> entries(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

class FaultsInstalled {
  public:
    explicit FaultsInstalled(const detail::WriteFaults& faults) { detail::setWriteFaults(&faults); }
    ~FaultsInstalled() { detail::setWriteFaults(nullptr); }
};

TEST(SavingFails, AShortWriteLeavesThePreviousFile) {
    TempDir dir;
    const auto path = dir / "song.qbml";
    writeText(path, "previous content");
    int calls = 0;
    detail::WriteFaults faults;
    faults.write = [&calls](int fd, const void* data, std::size_t size) -> ssize_t {
        if (++calls == 1) {
            return ::write(fd, data, size / 2);  // part of it goes out...
        }
        errno = ENOSPC;  // ...and then the device is full
        return -1;
    };
    FaultsInstalled installed(faults);
    try {
        writeFileAtomically(path, std::string(10000, 'x'));
        ADD_FAILURE() << "the write did not fail";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("No space left on device"), std::string::npos);
    }
    EXPECT_EQ(readText(path), "previous content");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"song.qbml"});
}

TEST(SavingFails, RunningOutOfRoomLeavesThePreviousFile) {
    TempDir dir;
    const auto path = dir / "song.qbml";
    writeText(path, "previous content");
    // The kernel stops the file at 64 KiB, as a full device would; in a child process, so that
    // the limit does not reach the tests.
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 << 10, 64 << 10};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            writeFileAtomically(path, std::string(1 << 20, 'x'));
        } catch (const Error&) {
            ::_exit(0);
        }
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not fail";
    EXPECT_EQ(readText(path), "previous content");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"song.qbml"});
}

TEST(SavingFails, AFolderThatVanishesIsReported) {
    TempDir dir;
    const auto folder = dir / "stick";
    std::filesystem::create_directory(folder);
    writeText(folder / "song.qbml", "previous content");
    detail::WriteFaults faults;
    faults.beforeRename = [&folder] { std::filesystem::remove_all(folder); };
    FaultsInstalled installed(faults);
    EXPECT_THROW(writeFileAtomically(folder / "song.qbml", "new"), Error);
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_TRUE(entries(dir.path()).empty());
}

TEST(SavingFails, AFolderMovedMidWayKeepsItsFilesTogether) {
    TempDir dir;
    const auto folder = dir / "songs";
    std::filesystem::create_directory(folder);
    writeText(folder / "song.qbml", "previous content");
    detail::WriteFaults faults;
    faults.beforeRename = [&] { std::filesystem::rename(folder, dir / "moved"); };
    FaultsInstalled installed(faults);
    writeFileAtomically(folder / "song.qbml", "new");
    // The save lands in the folder it started in, wherever that went; nothing stray is left.
    EXPECT_EQ(readText(dir / "moved" / "song.qbml"), "new");
    EXPECT_EQ(entries(dir / "moved"), std::vector<std::string>{"song.qbml"});
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"moved"});
}

// Reading every prefix, and copies with damaged bytes, of each example: each either reads or
// fails with a message, and a failed read leaves the document as it was.
template <typename Read>
void damage(const std::string& content, Read read, bool everyPrefixFails) {
    const Document before({std::make_shared<Chord>("G")}, {Section({Block(4)}, "Kept")}, "Kept");
    const auto attempt = [&](const std::string& bytes, bool mustFail) {
        Document document = before;
        try {
            read(document, bytes);
            EXPECT_FALSE(mustFail) << bytes.size() << " bytes read";
        } catch (const Error& error) {
            EXPECT_GT(std::strlen(error.what()), 0u);
            EXPECT_EQ(document, before);
        }
    };
    // Every seventh cut, and every cut near the end, where a file is most often complete.
    for (std::size_t length = 0; length < content.size(); ++length) {
        if (length % 7 == 0 || length + 64 > content.size()) {
            attempt(content.substr(0, length), everyPrefixFails);
        }
    }
    std::mt19937 random(42);
    for (int round = 0; round < 200; ++round) {
        std::string corrupted = content;
        for (int flips = 0; flips < 3; ++flips) {
            corrupted[random() % corrupted.size()] = static_cast<char>(random() % 256);
        }
        attempt(corrupted, false);
    }
}

TEST(ReadingFails, DamagedXmlFilesFailCleanly) {
    for (const char* example : {"twelve-bar-blues.qbml", "paper-lanterns.qbml"}) {
        TempDir dir;
        const auto path = dir / "damaged.qbml";
        const std::string content =
            readText(std::filesystem::path(QUILLBAR_SOURCE_DIR) / "examples" / example);
        damage(
            content,
            [&path](Document& document, const std::string& bytes) {
                writeText(path, bytes);
                document = readDocument(path).document;
            },
            true);
    }
}

TEST(ReadingFails, DamagedMacroFilesFailCleanly) {
    TempDir dir;
    const auto path = dir / "damaged.qbma";
    const std::string content =
        readText(std::filesystem::path(QUILLBAR_SOURCE_DIR) / "examples" / "harbour-waltz.qbma");
    // A macro file cut after a whole statement is still a macro file.
    damage(
        content,
        [&path](Document& document, const std::string& bytes) {
            writeText(path, bytes);
            document = readDocument(path).document;
        },
        false);
}

// A message from a file names it as it was given, folders and all, and the line of the fault.
TEST(ReadingFails, TheMessageNamesTheFileAndTheLine) {
    TempDir dir;
    const auto xml = dir / "song.qbml";
    writeText(xml, "<quillbar>\n<title>Song</title>\n" + std::string(9, '\n') +
                       "<section name='S'><block /></section>\n</quillbar>\n");
    const auto macro = dir / "song.qbma";
    writeText(macro, "\\title Song\n\\rem\n\\bogus x\n");
    const std::pair<std::function<void(Document&)>, std::string> cases[] = {
        {[&](Document& d) { d = readDocument(xml).document; },
         xml.string() + ", line 12: A block of section S has no length."},
        {[&](Document& d) { d = readDocument(macro).document; },
         macro.string() + ", line 2: Statement \\rem has no text after its command."},
    };
    for (const auto& [load, message] : cases) {
        Document document;
        try {
            load(document);
            ADD_FAILURE() << message;
        } catch (const Error& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
    writeText(macro, "\\title Song\n\\bogus x\n");
    try {
        readDocument(macro);
        ADD_FAILURE();
    } catch (const Error& error) {
        EXPECT_EQ(error.what(),
                  macro.string() +
                      ", line 2: Command bogus not understood. The commands are title, "
                      "subtitle, arranger, composer, tempo, timesig, chord, section and rem.");
    }
}

}  // namespace
}  // namespace quillbar
