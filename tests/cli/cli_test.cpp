#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstring>
#include <thread>

#include "document/document.h"
#include "support/pdf_reader.h"
#include "support/run.h"

namespace quillbar {
namespace {

using test::readText;
using test::run;
using test::TempDir;
using test::writeText;

const std::string cli = QUILLBAR_CLI;
const std::string examples = std::string(QUILLBAR_SOURCE_DIR) + "/examples/";

TEST(Cli, ChecksTheExamples) {
    const std::pair<const char*, const char*> cases[] = {
        {"twelve-bar-blues.qbml",
         "\"Twelve Bar Blues in A\": 3 chords, 3 sections, 26 blocks, 112 beats\n"},
        {"paper-lanterns.qbml", "\"Paper Lanterns\": 8 chords, 6 sections, 55 blocks, 232 beats\n"},
        {"harbour-waltz.qbma", "\"Harbour Waltz\": 5 chords, 3 sections, 26 blocks, 84 beats\n"},
    };
    for (const auto& [file, summary] : cases) {
        const auto result = run(cli, {"check", examples + file});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, summary);
    }
}

TEST(Cli, ChecksShowControlCharactersOnOneLine) {
    TempDir dir;
    const std::pair<std::string, std::string> titles[] = {
        {"Two\nLines", "Two\\nLines"},
        {"Tab\tand\r return", "Tab\\tand\\r return"},
        {"Next\u0085line, \u2028separated", "Next\\u0085line, \\u2028separated"},
        {"Caf\u00e9 \u266d", "Caf\u00e9 \u266d"},  // printable text stays as it is
    };
    for (const auto& [title, shown] : titles) {
        Document document;
        document.title = title;
        document.saveXML(dir / "song.qbml");
        ASSERT_EQ(Document::newFromXML(dir / "song.qbml").title, title);
        const auto result = run(cli, {"check", (dir / "song.qbml").string()});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, "\"" + shown + "\": 0 chords, 0 sections, 0 blocks, 0 beats\n");
    }
}

TEST(Cli, ConvertsAMacroFileAndWritesStandardOutput) {
    TempDir dir;
    const auto output = dir / "waltz.qbml";
    auto result = run(cli, {"convert", examples + "harbour-waltz.qbma", output.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    Document fromMacro;
    fromMacro.loadMacro(examples + "harbour-waltz.qbma");
    EXPECT_EQ(Document::newFromXML(output), fromMacro);

    result = run(cli, {"convert", output.string(), "-"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, readText(output));
}

TEST(Cli, ReportsFailuresAndLeavesNothingBehind) {
    TempDir dir;
    writeText(dir / "bad.QBMA", "\\tempi 120");
    const auto output = dir / "out.qbml";
    auto result = run(cli, {"convert", (dir / "bad.QBMA").string(), output.string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "bad.QBMA, line 1: Command tempi not understood.\n");
    EXPECT_FALSE(std::filesystem::exists(output));

    result = run(cli, {"check", (dir / "missing.qbml").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("No such file"), std::string::npos);

    // Another spelling of the input, or a link to it, is still the input: it stays as it was.
    const std::string song = (dir / "song.qbml").string();
    writeText(song, readText(examples + "twelve-bar-blues.qbml"));
    std::filesystem::create_hard_link(song, dir / "hard.qbml");
    std::filesystem::create_symlink("song.qbml", dir / "soft.qbml");
    const std::pair<const char*, std::string> sameFile[] = {
        {"render", song},
        {"convert", song},
        {"render", (dir.path() / "." / "song.qbml").string()},
        {"convert", (dir / "hard.qbml").string()},
        {"render", (dir / "soft.qbml").string()},
    };
    for (const auto& [command, output] : sameFile) {
        result = run(cli, {command, song, output});
        EXPECT_EQ(result.exitCode, 1) << command << " " << output;
        EXPECT_EQ(result.err, "Cannot write " + output + ": it is the input file.\n");
        EXPECT_EQ(readText(song), readText(examples + "twelve-bar-blues.qbml"));
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "soft.qbml"));
    }
}

// Runs the tool with standard input read from a file.
test::RunResult runWithInput(const std::filesystem::path& input, std::vector<std::string> args) {
    args.insert(args.begin(),
                {"-c", "f=$1; shift; exec \"$@\" < \"$f\"", "sh", input.string(), cli});
    return run("/bin/sh", args);
}

TEST(Cli, ReadsStandardInputForDash) {
    TempDir dir;
    auto result = runWithInput(examples + "paper-lanterns.qbml", {"check", "-"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "\"Paper Lanterns\": 8 chords, 6 sections, 55 blocks, 232 beats\n");

    // Standard input has no name to tell a macro file by: it is XML unless --macro says otherwise.
    const std::string waltz = examples + "harbour-waltz.qbma";
    result = runWithInput(waltz, {"check", "-"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err.rfind("standard input", 0), 0u) << result.err;
    result = runWithInput(waltz, {"convert", "--macro", "-", (dir / "waltz.qbml").string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    Document fromMacro;
    fromMacro.loadMacro(waltz);
    EXPECT_EQ(Document::newFromXML(dir / "waltz.qbml"), fromMacro);

    writeText(dir / "bad.qbma", "\\title Fine\n\\tempi 120\n");
    result = runWithInput(dir / "bad.qbma", {"render", "-", "--macro", (dir / "out.pdf").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "standard input, line 2: Command tempi not understood.\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "out.pdf"));

    // Both ends on the standard streams.
    result = runWithInput(examples + "twelve-bar-blues.qbml", {"render", "-", "-"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(test::readPdf(result.out).title, "Twelve Bar Blues in A");
}

// What the command line itself gets wrong is told, with the usage, on standard error and exit 2;
// help and version are asked for and go to standard output.
TEST(Cli, AnswersTheCommandLine) {
    const std::string input = examples + "twelve-bar-blues.qbml";
    enum Stream { out, err };
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        Stream stream;
        std::vector<std::string> fragments;
    };
    const Case cases[] = {
        {{"--help"},
         0,
         out,
         {"Usage: quillbar-cli [OPTIONS] SUBCOMMAND", "render", "convert", "check"}},
        {{"render", "--help"},
         0,
         out,
         {"Usage: quillbar-cli render [OPTIONS] INPUT OUTPUT", "-p,--page-size A4|A5|Letter|Legal",
          "-u,--unit mm|cm|inch|point|pica", "-b,--beat-width", "-m,--margins", "-l,--line-spacing",
          "-f,--font", "--macro"}},
        {{"convert", "-h"}, 0, out, {"Usage: quillbar-cli convert [OPTIONS] INPUT OUTPUT"}},
        {{"check", "--help"}, 0, out, {"Usage: quillbar-cli check [OPTIONS] INPUT"}},
        {{"--version"}, 0, out, {"quillbar-cli 0.4.2\n"}},
        {{"-V"}, 0, out, {"quillbar-cli 0.4.2\n"}},
        {{},
         2,
         err,
         {"quillbar-cli: A subcommand is required", "Usage: quillbar-cli [OPTIONS] SUBCOMMAND"}},
        {{"frobnicate", "a"},
         2,
         err,
         {"unknown command frobnicate", "Usage: quillbar-cli [OPTIONS]"}},
        {{"render", input, "-", "--colour", "red"},
         2,
         err,
         {"unknown option --colour", "Usage: quillbar-cli render [OPTIONS] INPUT OUTPUT"}},
        {{"check", "-x", input}, 2, err, {"unknown option -x", "Usage: quillbar-cli check"}},
        {{"check", input, "extra"},
         2,
         err,
         {"unexpected argument extra", "Usage: quillbar-cli check"}},
        {{"render", input, "-", "--line-spacing"},
         2,
         err,
         {"--line-spacing: 1 required NUMBER missing", "Usage: quillbar-cli render"}},
        {{"render", input, "-", "-p", "A3"},
         2,
         err,
         {"--page-size: needs A4, A5, Letter or Legal, not \"A3\"", "Usage: quillbar-cli render"}},
        {{"check"}, 2, err, {"INPUT is required", "Usage: quillbar-cli check"}},
        {{"convert", "a"}, 2, err, {"OUTPUT is required", "Usage: quillbar-cli convert"}},
        {{"check", examples + "missing.qbml"}, 1, err, {"missing.qbml: No such file"}},
    };
    for (const auto& c : cases) {
        const auto result = run(cli, c.args);
        const std::string label = c.fragments.front();
        EXPECT_EQ(result.exitCode, c.exitCode) << label << "\n" << result.err;
        const std::string& shown = c.stream == out ? result.out : result.err;
        for (const std::string& fragment : c.fragments) {
            EXPECT_NE(shown.find(fragment), std::string::npos) << fragment << " in:\n" << shown;
        }
        EXPECT_EQ(c.stream == out ? result.err : result.out, "") << label;
    }
}

}  // namespace
}  // namespace quillbar

namespace quillbar {
namespace {

TEST(CliRender, RendersTheTitleBlockOfEveryExample) {
    TempDir dir;
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"twelve-bar-blues.qbml",
         {"Twelve Bar Blues in A", "A shuffle in the classic form", "Composer: Traditional",
          "Arranger: Quillbar examples", "♩ = 96 bpm"}},
        {"paper-lanterns.qbml",
         {"Paper Lanterns", "for voice, guitar and piano", "Composer: Mara Ellison",
          "Arranger: Jonah Reyes", "♩ = 104 bpm"}},
        {"harbour-waltz.qbma", {"Harbour Waltz", "Composer: Ines Calder", "♩ = 84 (gently) bpm"}},
    };
    for (const auto& [file, texts] : cases) {
        const auto output = dir / (std::string(file) + ".pdf");
        const auto result = run(cli, {"render", examples + file, output.string()});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const test::PdfDocument pdf = test::readPdf(readText(output));
        ASSERT_FALSE(pdf.pages.empty());
        EXPECT_EQ(pdf.title, texts.front());
        for (const std::string& text : texts) {
            EXPECT_NE(pdf.pages[0].find(text), nullptr) << file << ": " << text;
        }
        const auto check = run("/usr/bin/qpdf", {"--check", output.string()});
        EXPECT_EQ(check.exitCode, 0) << check.out;
    }
}

TEST(CliRender, TakesEveryStyleOption) {
    const std::string input = examples + "twelve-bar-blues.qbml";
    const std::vector<std::string> spellings[] = {
        {"render", input, "-", "--page-size", "Legal", "--unit", "inch", "--beat-width", "0.3",
         "--margins", "20,15,20,15", "--line-spacing", "1.5", "--font", "HelveticaNeue"},
        {"render", "-p", "Legal", "-u", "inch", "-b", "0.3", "-m", "20,15,20,15", "-l", "1.5", "-f",
         "HelveticaNeue", input, "-"},
        {"render", input, "--page-size=Legal", "--unit=inch", "--beat-width=0.3",
         "--margins=20,15,20,15", "--line-spacing=1.5", "--font=HelveticaNeue", "-"},
    };
    for (const auto& args : spellings) {
        const auto result = run(cli, args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const test::PdfDocument pdf = test::readPdf(result.out);
        EXPECT_DOUBLE_EQ(pdf.pages[0].width, 612);
        EXPECT_DOUBLE_EQ(pdf.pages[0].height, 1008);
        const test::PdfLine* title = pdf.pages[0].find("Twelve Bar Blues in A");
        ASSERT_NE(title, nullptr);
        // Top margin 15 mm; line spacing 1.5 puts the first baseline 0.75 × 36 points lower.
        EXPECT_NEAR(title->baseline, 1008 - 15 * 72 / 25.4 - 27, 0.01);
        EXPECT_EQ(title->fontName.find("FreeSans"), std::string::npos);
    }
}

TEST(CliRender, FailsWithoutLeavingAFile) {
    TempDir dir;
    const auto output = dir / "out.pdf";
    const std::string input = examples + "twelve-bar-blues.qbml";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        // What cannot be drawn is said of the song it is about.
        {{"--margins", "150,10,150,10"},
         1,
         "twelve-bar-blues.qbml: The page leaves no room for the chart"},
        {{"--beat-width", "30"},
         1,
         "twelve-bar-blues.qbml: Two bars of 4 beats do not fit across the page: make the beat "
         "width or the margins smaller."},
        {{"--font", "No Such Family"}, 1, "No system font of the family No Such Family"},
        {{"--page-size", "A3"}, 2, "--page-size: needs A4, A5, Letter or Legal, not \"A3\""},
        {{"--page-size", "a4"}, 2, "--page-size: needs A4, A5, Letter or Legal, not \"a4\""},
        {{"--unit", "furlong"}, 2, "--unit: needs mm, cm, inch, point or pica, not \"furlong\""},
        {{"--beat-width", "wide"}, 2, "--beat-width: needs a number, not \"wide\""},
        {{"--margins", "1,2,3"}, 2, "--margins: needs LEFT,TOP,RIGHT,BOTTOM, not \"1,2,3\""},
        {{"--margins", "1,2,3,4,5"},
         2,
         "--margins: needs LEFT,TOP,RIGHT,BOTTOM, not \"1,2,3,4,5\""},
        {{"--line-spacing"}, 2, "--line-spacing: 1 required NUMBER missing"},
        {{"--line-spacing", "--font", "x"}, 2, "--line-spacing: needs a number, not \"--font\""},
        {{"--colour", "red"}, 2, "unknown option --colour"},
        {{"--margins", "-10,-10,-10,-10"}, 2, "--margins: needs 0 or more, not \"-10\""},
        {{"-m", "10,10,10,-0.5"}, 2, "--margins: needs 0 or more, not \"-0.5\""},
        {{"--margins", "10,nan,10,10"}, 2, "--margins: needs a number, not \"nan\""},
        {{"--line-spacing", "-1"}, 2, "--line-spacing: needs a number above 0, not \"-1\""},
        {{"-l", "0"}, 2, "--line-spacing: needs a number above 0, not \"0\""},
        {{"--line-spacing", "inf"}, 2, "--line-spacing: needs a number, not \"inf\""},
        {{"--beat-width", "0"}, 2, "--beat-width: needs a number above 0, not \"0\""},
        {{"-b", "-3"}, 2, "--beat-width: needs a number above 0, not \"-3\""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"render", input, output.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto result = run(cli, args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

// Collects everything written into a named pipe, reading in a thread.
class PipeReader {
  public:
    explicit PipeReader(std::filesystem::path path)
        : path_(std::move(path)), thread_([this] { received_ = readText(path_); }) {}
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

TEST(CliRender, WritesIntoPipesAndDevicesAndRefusesFolders) {
    TempDir dir;
    const std::string input = examples + "twelve-bar-blues.qbml";
    struct stat info {};

    const auto pipe = dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    PipeReader reader(pipe);
    auto result = run(cli, {"render", input, pipe.string()});
    const std::string received = reader.finish();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    ASSERT_EQ(::lstat(pipe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    // The whole PDF came through: qpdf finds nothing amiss and it reads back.
    writeText(dir / "received.pdf", received);
    const auto check = run("/usr/bin/qpdf", {"--check", (dir / "received.pdf").string()});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    const test::PdfDocument pdf = test::readPdf(received);
    EXPECT_EQ(pdf.title, "Twelve Bar Blues in A");

    const auto folder = dir / "out.pdf";
    std::filesystem::create_directory(folder);
    writeText(folder / "kept", "kept");
    result = run(cli, {"render", input, folder.string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Cannot write " + folder.string() + ": Is a directory\n");
    EXPECT_EQ(readText(folder / "kept"), "kept");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);

    const auto device = dir / "null";
    if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
        GTEST_SKIP() << "cannot make a device here: " << std::strerror(errno);
    }
    const int probe = ::open(device.c_str(), O_WRONLY);
    if (probe < 0) {
        GTEST_SKIP() << "devices cannot be opened in " << dir.path() << ": "
                     << std::strerror(errno);
    }
    ::close(probe);
    result = run(cli, {"render", input, device.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    ASSERT_EQ(::lstat(device.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(info.st_rdev, ::makedev(1, 3));
}

}  // namespace
}  // namespace quillbar
