#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstring>
#include <regex>
#include <set>
#include <thread>

#include "document/document.h"
#include "document/playing_order.h"
#include "formats/chordpro/reader.h"
#include "formats/formats.h"
#include "support/pdf_reader.h"
#include "support/pipe_reader.h"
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
         "\"Twelve Bar Blues in A\": 3 chords, 3 sections, 26 blocks, 112 beats, 28 bars as "
         "played\n"},
        {"paper-lanterns.qbml",
         "\"Paper Lanterns\": 8 chords, 6 sections, 55 blocks, 232 beats, 58 bars as played\n"},
        {"harbour-waltz.qbma",
         "\"Harbour Waltz\": 5 chords, 3 sections, 26 blocks, 84 beats, 28 bars as played\n"},
    };
    for (const auto& [file, summary] : cases) {
        const auto result = run(cli, {"check", examples + file});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, summary);
    }
}

// The form as played: repeats, endings and D.S. al Coda give more bars than are written; a form
// that cannot be followed is refused, naming the block.
TEST(Cli, ChecksTheBarsAsPlayed) {
    const std::string form = std::string(QUILLBAR_FIXTURES) + "/chordpro/harbour-form.cho";
    auto result = run(cli, {"check", form});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "\"Harbour Form\": 6 chords, 3 sections, 21 blocks, 88 beats, 40 bars as played\n");
    EXPECT_EQ(result.err, "");

    TempDir dir;
    writeText(dir / "lost.cho",
              "{sog label=Verse}\n| C . . . | To Coda\n| G . . . | D.S. al Coda\n{eog}\n");
    for (const char* verb : {"check", "convert"}) {
        std::vector<std::string> args = {verb, (dir / "lost.cho").string()};
        if (std::string(verb) == "convert") {
            args.insert(args.end(), {(dir / "out.qbml").string(), "--unroll"});
        }
        result = run(cli, args);
        EXPECT_EQ(result.exitCode, 1) << verb;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err,
                  (dir / "lost.cho").string() +
                      ": Section \u201CVerse\u201D, block 2: D.S. al Coda has no segno to go back "
                      "to.\n")
            << verb;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "out.qbml"));
}

// --unroll writes the blocks in the order they are played, without marks, for peers that cannot
// follow a form; without it the form goes through as written.
TEST(Cli, ConvertsWithTheFormPlayedOut) {
    TempDir dir;
    const std::string form = std::string(QUILLBAR_FIXTURES) + "/chordpro/harbour-form.cho";
    const Document written = readDocument(form).document;
    ASSERT_TRUE(written.sectionList[0].blockList[0].marks.segno);

    auto result = run(cli, {"convert", form, (dir / "kept.qbml").string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readDocument(dir / "kept.qbml").document, written);

    for (const char* name : {"played.qbml", "played.cho"}) {
        result = run(cli, {"convert", "--unroll", form, (dir / name).string()});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "") << name;  // nothing the grid cannot hold
        const Document played = readDocument(dir / name).document;
        EXPECT_EQ(played, unrolled(written)) << name;
        std::vector<std::string> names;
        for (const Section& section : played.sectionList) {
            names.push_back(section.name.value_or(""));
            for (const Block& block : section.blockList) {
                EXPECT_TRUE(block.marks.empty());
            }
        }
        EXPECT_EQ(names, (std::vector<std::string>{"A", "A", "Bridge", "A", "Bridge", "Coda"}));
        EXPECT_EQ(barsPlayed(played), 40);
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
        writeDocument(document, dir / "song.qbml");
        ASSERT_EQ(readDocument(dir / "song.qbml").document.title, title);
        const auto result = run(cli, {"check", (dir / "song.qbml").string()});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out,
                  "\"" + shown + "\": 0 chords, 0 sections, 0 blocks, 0 beats, 0 bars as played\n");
    }
}

TEST(Cli, ConvertsAMacroFileAndWritesStandardOutput) {
    TempDir dir;
    const auto output = dir / "waltz.qbml";
    auto result = run(cli, {"convert", examples + "harbour-waltz.qbma", output.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    Document fromMacro;
    fromMacro = readDocument(examples + "harbour-waltz.qbma").document;
    EXPECT_EQ(readDocument(output).document, fromMacro);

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
    EXPECT_EQ(result.err, (dir / "bad.QBMA").string() +
                              ", line 1: Command tempi not understood. The commands are title, "
                              "subtitle, arranger, composer, tempo, timesig, chord, section and "
                              "rem.\n");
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

// Messages name a file as it was given, folders and all, as a compiler's do: songs of one name
// from many folders are told apart.
TEST(Cli, MessagesNameTheFileAsGiven) {
    TempDir dir;
    std::filesystem::create_directories(dir / "songs" / "verse");
    std::filesystem::create_directories(dir / "songs" / "chorus");
    writeText(dir / "songs" / "verse" / "in.qbml",
              "<quillbar><section name='S'><block /></section></quillbar>");
    writeText(dir / "songs" / "chorus" / "in.qbml", readText(examples + "twelve-bar-blues.qbml"));
    const auto inDir = [&dir](std::vector<std::string> args) {
        args.insert(args.begin(), {"-c", "cd \"$0\" && exec \"$@\"", dir.path().string(), cli});
        return run("/bin/sh", args);
    };
    const std::string verse = "songs/verse/in.qbml, line 1: A block of section S has no length.\n";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"check", "songs/verse/in.qbml"}, verse},
        {{"convert", "songs/verse/in.qbml", "out.cho"}, verse},
        {{"book", "book.pdf", "songs/chorus/in.qbml", "songs/verse/in.qbml"}, verse},
        {{"render", "songs/chorus/in.qbml", "out.pdf", "--beat-width", "30"},
         "songs/chorus/in.qbml: Two bars of 4 beats do not fit across the page: make the beat "
         "width or the margins smaller.\n"},
        {{"transpose", "songs/verse/missing.qbml", "out.qbml", "--semitones", "2"},
         "Cannot open songs/verse/missing.qbml: No such file or directory\n"},
        {{"check", "/dev/null"}, "/dev/null, line 1: The file holds no XML element.\n"},
        {{"check", "--chordpro", "/dev/null"}, ""},
    };
    for (const auto& [args, message] : cases) {
        const auto result = inDir(args);
        EXPECT_EQ(result.exitCode, message.empty() ? 0 : 1) << args.front();
        EXPECT_EQ(result.err, message) << args.front();
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "out.cho"));
    EXPECT_FALSE(std::filesystem::exists(dir / "book.pdf"));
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
    EXPECT_EQ(
        result.out,
        "\"Paper Lanterns\": 8 chords, 6 sections, 55 blocks, 232 beats, 58 bars as played\n");

    // Standard input has no name to tell a macro file by: it is XML unless --macro says otherwise.
    const std::string waltz = examples + "harbour-waltz.qbma";
    result = runWithInput(waltz, {"check", "-"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err.rfind("standard input", 0), 0u) << result.err;
    result = runWithInput(waltz, {"convert", "--macro", "-", (dir / "waltz.qbml").string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    Document fromMacro;
    fromMacro = readDocument(waltz).document;
    EXPECT_EQ(readDocument(dir / "waltz.qbml").document, fromMacro);

    writeText(dir / "bad.qbma", "\\title Fine\n\\tempi 120\n");
    result = runWithInput(dir / "bad.qbma", {"render", "-", "--macro", (dir / "out.pdf").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "standard input, line 2: Command tempi not understood. The commands are title, "
              "subtitle, arranger, composer, tempo, timesig, chord, section and rem.\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "out.pdf"));

    // A ChordPro song on standard input, and a file whose name says otherwise, by --chordpro.
    writeText(
        dir / "song.txt",
        "{title: Piped}\n{lyricist: G}\n{start_of_grid}\n| G . . . | C . D . |\n{end_of_grid}\n");
    result = runWithInput(dir / "song.txt", {"check", "--chordpro", "-"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "\"Piped\": 3 chords, 1 section, 3 blocks, 8 beats, 2 bars as played\n");
    EXPECT_EQ(result.err.rfind("standard input: ", 0), 0u) << result.err;  // the lyricist not kept
    result = run(cli, {"check", "--chordpro", (dir / "song.txt").string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    result = run(cli, {"check", "--chordpro", "--macro", (dir / "song.txt").string()});
    EXPECT_EQ(result.exitCode, 2);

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
         {"Unknown command frobnicate: the commands are below.", "Usage: quillbar-cli [OPTIONS]"}},
        {{"render", input, "-", "--colour", "red"},
         2,
         err,
         {"Unknown option --colour: the options of render are below.",
          "Usage: quillbar-cli render [OPTIONS] INPUT OUTPUT"}},
        {{"check", "-x", input},
         2,
         err,
         {"Unknown option -x: the options of check are below.", "Usage: quillbar-cli check"}},
        {{"check", input, "extra"},
         2,
         err,
         {"Unexpected argument extra.", "Usage: quillbar-cli check"}},
        {{"render", input, "-", "--line-spacing"},
         2,
         err,
         {"Option --line-spacing needs a value (NUMBER).", "Usage: quillbar-cli render"}},
        {{"render", input, "-", "--unit", "mm", "-l"},
         2,
         err,
         {"Option --line-spacing needs a value (NUMBER).", "Usage: quillbar-cli render"}},
        {{"transpose", input, "-", "--to"},
         2,
         err,
         {"Option --to needs a value (KEY).", "Usage: quillbar-cli transpose"}},
        {{"render", input, "-", "-p", "A3"},
         2,
         err,
         {"Option --page-size needs A4, A5, Letter or Legal, not \"A3\"",
          "Usage: quillbar-cli render"}},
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
        {{"--page-size", "A3"}, 2, "Option --page-size needs A4, A5, Letter or Legal, not \"A3\""},
        {{"--page-size", "a4"}, 2, "Option --page-size needs A4, A5, Letter or Legal, not \"a4\""},
        {{"--unit", "furlong"},
         2,
         "Option --unit needs mm, cm, inch, point or pica, not \"furlong\""},
        {{"--beat-width", "wide"}, 2, "Option --beat-width needs a number, not \"wide\""},
        {{"--margins", "1,2,3"}, 2, "Option --margins needs LEFT,TOP,RIGHT,BOTTOM, not \"1,2,3\""},
        {{"--margins", "1,2,3,4,5"},
         2,
         "Option --margins needs LEFT,TOP,RIGHT,BOTTOM, not \"1,2,3,4,5\""},
        {{"--line-spacing"}, 2, "Option --line-spacing needs a value (NUMBER)."},
        {{"--line-spacing", "--font", "x"},
         2,
         "Option --line-spacing needs a number, not \"--font\""},
        {{"--colour", "red"}, 2, "Unknown option --colour: the options of render are below."},
        {{"--margins", "-10,-10,-10,-10"}, 2, "Option --margins needs 0 or more, not \"-10\""},
        {{"-m", "10,10,10,-0.5"}, 2, "Option --margins needs 0 or more, not \"-0.5\""},
        {{"--margins", "10,nan,10,10"}, 2, "Option --margins needs a number, not \"nan\""},
        {{"--line-spacing", "-1"}, 2, "Option --line-spacing needs a number above 0, not \"-1\""},
        {{"-l", "0"}, 2, "Option --line-spacing needs a number above 0, not \"0\""},
        {{"--line-spacing", "inf"}, 2, "Option --line-spacing needs a number, not \"inf\""},
        {{"--beat-width", "0"}, 2, "Option --beat-width needs a number above 0, not \"0\""},
        {{"-b", "-3"}, 2, "Option --beat-width needs a number above 0, not \"-3\""},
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

using test::PipeReader;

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

namespace quillbar {
namespace {

std::string chordNames(const Document& document) {
    std::string names;
    for (const ChordPtr& chord : document.chordList) {
        names += (names.empty() ? "" : " ") + chord->name;
    }
    return names;
}

// A song in E♭ whose list holds both A♯ and B♭, which E♭ to F♯ would both name C♯.
void writeEnharmonicSong(const std::filesystem::path& path) {
    Document song;
    song.title = "Enharmonic";
    for (const char* name : {"E♭", "A♯", "B♭", "N.C."}) {
        song.chordList.push_back(std::make_shared<Chord>(name));
    }
    song.chordList[0]->voicings.set("guitar", {"x", "6", "5", "3", "4", "3"});
    song.chordList[1]->voicings.set("guitar", {"x", "1", "o", "3", "o", "1"});
    song.sectionList.emplace_back(std::vector<Block>{Block(4, song.chordList[0])}, "A");
    writeDocument(song, path);
}

TEST(CliTranspose, WritesTheSongInTheNewKeyAndSaysSo) {
    TempDir dir;
    const std::string lanterns = examples + "paper-lanterns.qbml";
    const auto output = dir / "up.qbml";
    auto result = run(cli, {"transpose", lanterns, output.string(), "--semitones", "2"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Transposed from G to A.\n");
    EXPECT_EQ(result.err, "");
    const Document up = readDocument(output).document;
    EXPECT_EQ(chordNames(up), "A E F♯m D Bm7 E/G♯ Dadd9 C♯m");
    EXPECT_EQ(*up.chordList[0]->voicings.find("guitar"),
              (VoicingList{"5", "4", "2", "2", "2", "5"}));
    EXPECT_EQ(*up.chordList[5]->voicings.find("piano"), (VoicingList{"G♯", "B", "E"}));
    // The blocks play the new names.
    EXPECT_EQ(up.sectionList.front().blockList.front().chord, up.chordList[0]);

    // A key named either way, with or without the song's key; standard output takes the
    // document, standard error the line.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--to", "Eb"}, {"--to=E♭", "--from", "G"}, {"-s", "-4"}}) {
        std::vector<std::string> command = {"transpose", lanterns, "-"};
        command.insert(command.end(), args.begin(), args.end());
        result = run(cli, command);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "Transposed from G to E♭.\n") << args.front();
        writeText(dir / "down.qbml", result.out);
        EXPECT_EQ(chordNames(readDocument(dir / "down.qbml").document),
                  "E♭ B♭ Cm A♭ Fm7 B♭/D A♭add9 Gm");
    }

    // What it cannot move it leaves, and says so.
    writeEnharmonicSong(dir / "enharmonic.qbml");
    result =
        run(cli, {"transpose", (dir / "enharmonic.qbml").string(), output.string(), "-s", "2"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "Transposed from E♭ to F; left as it was: the guitar voicing of B♯, the name "
              "\"N.C.\".\n");
    EXPECT_EQ(chordNames(readDocument(output).document), "F B♯ C N.C.");
}

TEST(CliTranspose, RefusesCollisionsAndWrongUsage) {
    TempDir dir;
    const std::string song = (dir / "enharmonic.qbml").string();
    writeEnharmonicSong(song);
    const auto output = dir / "out.qbml";
    auto result =
        run(cli, {"transpose", song, output.string(), "--semitones", "3", "--prefer", "sharps"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, song +
                              ": The chords A♯ and B♭ would both be named C♯: nothing was "
                              "transposed.\n");
    EXPECT_FALSE(std::filesystem::exists(output));
    // The same with flats is no collision.
    result = run(cli, {"transpose", song, output.string(), "--semitones", "3"});
    EXPECT_EQ(result.exitCode, 0) << result.err;

    const std::string lanterns = examples + "paper-lanterns.qbml";
    const std::pair<std::vector<std::string>, std::string> usage[] = {
        {{"transpose", lanterns, "-"}, "Say how far to transpose: give --semitones N or --to KEY."},
        {{"transpose", lanterns, "-", "-s", "12"},
         "--semitones needs a whole number from -11 to 11, not \"12\""},
        {{"transpose", lanterns, "-", "-s", "1.5"}, "from -11 to 11, not \"1.5\""},
        {{"transpose", lanterns, "-", "-s", "2", "--to", "A"}, "--semitones excludes --to"},
        {{"transpose", lanterns, "-", "--to", "H"}, "--to needs a key such as C, E♭, Eb or C#m"},
        {{"transpose", lanterns, "-", "--to", "Am"},
         "--to needs a key of the song's mode: Am is minor and the song's key, G, is major. Name "
         "the song's key with --from, such as --from Em."},
        {{"transpose", lanterns, "-", "-s", "2", "--prefer", "naturals"},
         "--prefer needs sharps or flats"},
        {{"render", lanterns, "-", "--from", "G"}, "--from needs --transpose or --to"},
        {{"render", lanterns, "-", "--transpose", "-12"}, "--transpose needs a whole number"},
    };
    for (const auto& [args, fragment] : usage) {
        result = run(cli, args);
        EXPECT_EQ(result.exitCode, 2) << fragment;
        EXPECT_NE(result.err.find(fragment), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("Usage: quillbar-cli " + args.front()), std::string::npos);
        EXPECT_EQ(result.out, "") << fragment;
    }
    // A song that states its key is in that key, not its first chord's: the refusal names it.
    std::string stated = readText(lanterns);
    stated.insert(stated.find("</tempo>") + 8, "<key>Em</key>");
    const auto statedSong = dir / "stated.qbml";
    writeText(statedSong, stated);
    result = run(cli, {"transpose", statedSong.string(), "-", "--to", "A"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("A is major and the song's key, Em, is minor"), std::string::npos)
        << result.err;
}

std::string pdfText(const std::string& bytes) {
    std::string text;
    for (const test::PdfPage& page : test::readPdf(bytes).pages) {
        text += page.allText();
    }
    return text;
}

TEST(CliRender, PrintsTheChartInAnotherKeyLeavingTheDocument) {
    TempDir dir;
    const std::string lanterns = examples + "paper-lanterns.qbml";
    const std::string before = readText(lanterns);
    const auto output = dir / "lanterns.pdf";
    auto result = run(cli, {"render", lanterns, output.string(), "--transpose", "2"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Transposed from G to A.\n");
    const std::string text = pdfText(readText(output));
    for (const char* name : {"F♯m", "C♯m", "E/G♯", "Dadd9"}) {
        EXPECT_NE(text.find(name), std::string::npos) << name << " in:\n" << text;
    }
    for (const char* name : {"D/F♯", "Cadd9", "Em\n"}) {
        EXPECT_EQ(text.find(name), std::string::npos) << name;
    }
    EXPECT_EQ(readText(lanterns), before);

    // The PDF on standard output, the line on standard error.
    result = run(cli, {"render", lanterns, "-", "--to", "Bb"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "Transposed from G to B♭.\n");
    EXPECT_NE(pdfText(result.out).find("F/A"), std::string::npos);
}

// A ChordPro song of eight grid sections and twelve chord definitions renders in one command; the
// import report goes to standard error, a line a point.
TEST(CliChordPro, RendersASongOfEightGridsInOneCommand) {
    TempDir dir;
    const std::string song = std::string(QUILLBAR_FIXTURES) + "/chordpro/lighthouse-keeper.cho";
    const auto output = dir / "song.pdf";
    const auto result = run(cli, {"render", song, output.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              song +
                  ": Bar repeat signs (% and %%) in the grid at line 38 were written out in "
                  "full: the chart has no bar repeat signs.\n" +
                  song +
                  ": Bar repeat signs (% and %%) in the grid at line 57 were written out in "
                  "full: the chart has no bar repeat signs.\n");
    const test::PdfDocument pdf = test::readPdf(readText(output));
    ASSERT_FALSE(pdf.pages.empty());
    EXPECT_EQ(pdf.title, "The Lighthouse Keeper");
    const std::string text = pdf.allText();
    for (const char* expected :
         {"a reel in three parts", "Composer: Wren Abernathy", "Arranger: Tomas Oduya",
          "Guitar chord voicings", "Intro", "Verse 1", "Chorus", "Verse 2", "Bridge", "Solo",
          "Last chorus", "Outro", "F♯m", "D/F♯", "B♭maj7", "E9", "Asus4"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in:\n" << text;
    }
    const auto check = run("/usr/bin/qpdf", {"--check", output.string()});
    EXPECT_EQ(check.exitCode, 0) << check.out;
}

TEST(CliChordPro, ConvertsBothWaysAndFillsVoicings) {
    TempDir dir;
    // Out of XML and back in: the same document, and nothing to report.
    const std::string lanterns = examples + "paper-lanterns.qbml";
    auto result = run(cli, {"convert", lanterns, (dir / "lanterns.CHO").string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readDocument(dir / "lanterns.CHO").document, readDocument(lanterns).document);
    result = run(cli, {"convert", (dir / "lanterns.CHO").string(), (dir / "back.qbml").string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readDocument(dir / "back.qbml").document, readDocument(lanterns).document);

    // What a grid cannot hold is reported on the way out, one line a point.
    writeText(dir / "song.qbma", "\\title Notes\n\\chord C\n\\chord F\n\\section A\nC,1.25\n");
    result = run(cli, {"convert", (dir / "song.qbma").string(), (dir / "song.chopro").string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string written = (dir / "song.chopro").string();
    EXPECT_EQ(result.err,
              written +
                  ": Chord F has no voicing and no block plays it, so a grid cannot hold it.\n" +
                  written +
                  ": A block of section \"A\" lasts 1.25 beats, which a grid cannot hold; it was "
                  "written as 1.5 beats.\n" +
                  written +
                  ": Section \"A\" ends half-way through a beat; its last block was written half "
                  "a beat longer.\n");

    // Chords without definitions get the table's voicings when asked, whatever the format.
    writeText(dir / "bare.pro", "{title: Bare}\n{sog}\n| G . Em7 . | Cmaj9 . . . |\n{eog}\n");
    for (const bool fill : {false, true}) {
        std::vector<std::string> args = {"convert", (dir / "bare.pro").string(),
                                         (dir / "bare.qbml").string()};
        if (fill) {
            args.push_back("--fill-voicings");
        }
        result = run(cli, args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const Document document = readDocument(dir / "bare.qbml").document;
        ASSERT_EQ(document.chordList.size(), 3u);
        EXPECT_EQ(document.chordList[0]->voicings,
                  fill ? VoicingMap({{"guitar", {"3", "2", "0", "0", "0", "3"}},
                                     {"piano", {"G", "B", "D"}}})
                       : VoicingMap());
        EXPECT_EQ(document.chordList[1]->voicings.size(), fill ? 2u : 0u);
        EXPECT_TRUE(document.chordList[2]->voicings.empty());  // a quality the table lacks
    }
    result = run(cli, {"render", "--fill-voicings", (dir / "bare.pro").string(),
                       (dir / "bare.pdf").string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string page = test::readPdf(readText(dir / "bare.pdf")).pages.at(0).allText();
    EXPECT_NE(page.find("Piano chord voicings"), std::string::npos);
    result = run(cli, {"check", "--fill-voicings", examples + "harbour-waltz.qbma"});
    EXPECT_EQ(result.exitCode, 0) << result.err;

    // A reader's error names the file and line, and nothing is written.
    writeText(dir / "open.cho", "{title: Open}\n{start_of_grid}\n| C . . . |\n");
    result = run(cli, {"check", (dir / "open.cho").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, (dir / "open.cho").string() +
                              ", line 2: The grid that starts here is not closed: {end_of_grid} "
                              "is missing.\n");
    result = run(cli, {"render", (dir / "open.cho").string(), (dir / "open.pdf").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "open.pdf"));
}

TEST(CliBook, MakesABookWithContentsPageNumbersAndBookmarks) {
    TempDir dir;
    // Songs from the command line, then from a list whose paths are relative to its folder.
    std::filesystem::create_directory(dir / "lists");
    std::filesystem::copy_file(std::string(QUILLBAR_FIXTURES) + "/chordpro/lighthouse-keeper.cho",
                               dir / "keeper.cho");
    writeText(dir / "lists" / "more.txt",
              "\n../keeper.cho\r\n" + examples + "harbour-waltz.qbma\n");
    const auto output = dir / "book.pdf";
    const auto result =
        run(cli, {"book", output.string(), examples + "paper-lanterns.qbml",
                  examples + "twelve-bar-blues.qbml", "--title", "Harbour Session", "--list",
                  (dir / "lists" / "more.txt").string(), "--page-size", "Letter"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    // The ChordPro song's report comes once, though the song is read twice; no progress line
    // when standard error is not a terminal.
    EXPECT_EQ(result.err.find("\r"), std::string::npos);
    // The song is named by its path as the list gives it, relative to the list's folder.
    const std::string keeper = (dir / "lists" / ".." / "keeper.cho").string();
    EXPECT_EQ(result.err.find(keeper + ": Bar repeat signs (% and %%) in the grid at line 38"), 0u)
        << result.err;
    EXPECT_EQ(result.err.find("grid at line 38", keeper.size() + 40), std::string::npos)
        << result.err;

    const test::PdfDocument pdf = test::readPdf(readText(output));
    EXPECT_EQ(pdf.title, "Harbour Session");
    EXPECT_NE(pdf.pages.at(0).find("Harbour Session"), nullptr);
    EXPECT_NE(pdf.pages.at(1).find("Contents"), nullptr);
    EXPECT_EQ(pdf.pages[0].width, 612);
    const std::vector<std::string> titles = {"Paper Lanterns", "Twelve Bar Blues in A",
                                             "The Lighthouse Keeper", "Harbour Waltz"};
    ASSERT_EQ(pdf.outline.size(), titles.size());
    // Each entry: the title at the left margin, its page number on the same baseline.
    std::size_t found = 0;
    for (const test::PdfLine& line : pdf.pages[1].lines) {
        const test::PdfLine* number = nullptr;
        for (const test::PdfLine& other : pdf.pages[1].lines) {
            if (std::abs(other.baseline - line.baseline) < 0.01 && other.x > 300 &&
                std::regex_match(other.text, std::regex("[0-9]+"))) {
                number = &other;
            }
        }
        if (std::abs(line.x - 10 * 72 / 25.4) > 0.01 || number == nullptr) {
            continue;
        }
        ASSERT_LT(found, titles.size());
        const int page = std::stoi(number->text);
        EXPECT_EQ(line.text, titles[found]);
        EXPECT_EQ(pdf.outline[found].title, titles[found]);
        EXPECT_EQ(pdf.outline[found].page, page);
        // The song starts there, its title on top and the page's number at the foot.
        ASSERT_LE(page, static_cast<int>(pdf.pages.size()));
        const test::PdfPage& start = pdf.pages[page - 1];
        ASSERT_FALSE(start.lines.empty());
        EXPECT_EQ(start.lines.front().text, titles[found]);
        EXPECT_EQ(start.lines.back().text, std::to_string(page));
        ++found;
    }
    EXPECT_EQ(found, titles.size());
    EXPECT_EQ(run("/usr/bin/qpdf", {"--check", output.string()}).exitCode, 0);
}

TEST(CliBook, ABadSongStopsTheBookUnlessSkipped) {
    TempDir dir;
    writeText(dir / "bad.qbma", "\\tempi 120");
    writeText(dir / "book.pdf", "the old book");
    const std::string bad = (dir / "bad.qbma").string();
    const std::string missing = (dir / "missing.qbml").string();
    const std::string output = (dir / "book.pdf").string();
    const std::string badReason =
        bad +
        ", line 1: Command tempi not understood. The commands are title, subtitle, arranger, "
        "composer, tempo, timesig, chord, section and rem.\n";

    auto result = run(cli, {"book", output, examples + "paper-lanterns.qbml", bad, missing});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, badReason);
    EXPECT_EQ(readText(output), "the old book");
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".quillbar")) << entry.path();
    }

    // Left out, one line a song; the book holds the rest.
    result = run(cli, {"book", output, bad, examples + "paper-lanterns.qbml", missing,
                       examples + "harbour-waltz.qbma", "--skip-bad"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err,
              badReason + missing + ": Cannot open " + missing + ": No such file or directory\n");
    const test::PdfDocument pdf = test::readPdf(readText(output));
    ASSERT_EQ(pdf.outline.size(), 2u);
    EXPECT_EQ(pdf.outline[0].title, "Paper Lanterns");
    EXPECT_EQ(pdf.outline[1].title, "Harbour Waltz");

    // Nothing left to print fails, even with --skip-bad.
    result = run(cli, {"book", (dir / "none.pdf").string(), bad, "--skip-bad"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "none.pdf"));
}

TEST(CliBook, RefusesWhatCannotMakeABook) {
    TempDir dir;
    const std::string song = examples + "paper-lanterns.qbml";
    const std::string output = (dir / "book.pdf").string();
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"book", output}, 2, "A book needs at least one SONG"},
        {{"book", output, song, "-"}, 2, "standard input"},
        {{"book", output, song, "--margins", "10,10,10,3"},
         2,
         "Option --margins needs a bottom margin of at least 4.3 mm"},
        {{"book", output, song, "--list", (dir / "absent.txt").string()}, 1, "absent.txt"},
        {{"book", song, examples + "twelve-bar-blues.qbml", song}, 1, "it is one of the songs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const auto result = run(cli, c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

// The width and height a PNG's header gives, or {0, 0} for what is not a PNG.
std::pair<int, int> pngSize(const std::string& bytes) {
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
        return {0, 0};
    }
    const auto at = [&](std::size_t i) {
        int value = 0;
        for (std::size_t k = i; k < i + 4; ++k) {
            value = value << 8 | static_cast<unsigned char>(bytes[k]);
        }
        return value;
    };
    return {at(16), at(20)};
}

TEST(CliRender, WritesPicturesOneAPageByTheOutputsExtension) {
    TempDir dir;
    const std::string lanterns = examples + "paper-lanterns.qbml";  // two A4 pages
    const auto files = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    };

    auto result = run(cli, {"render", lanterns, (dir / "chart.png").string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");  // no progress line off a terminal
    EXPECT_EQ(files(), (std::set<std::string>{"chart-1.png", "chart-2.png"}));
    for (const char* name : {"chart-1.png", "chart-2.png"}) {
        EXPECT_EQ(pngSize(readText(dir / name)), std::make_pair(1240, 1754)) << name;
    }
    // One page alone, at OUTPUT as given, at another resolution.
    result = run(cli, {"render", lanterns, (dir / "second.png").string(), "--page", "2", "--dpi",
                       "72", "--page-size", "Letter"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(pngSize(readText(dir / "second.png")), std::make_pair(612, 792));

    // SVG, the extension in any case; the chord names are text.
    result = run(cli, {"render", lanterns, (dir / "Chart.SVG").string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string svg = readText(dir / "Chart-1.SVG");
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find(">Cadd9</text>"), std::string::npos);
    EXPECT_NE(svg.find(">D/F\u266f</text>"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir / "Chart-2.SVG"));

    // A one-page chart keeps OUTPUT's name, and may go to standard output.
    writeDocument(Document({}, {}, "One Page"), dir / "one.qbml");
    result = run(cli, {"render", (dir / "one.qbml").string(), (dir / "one.png").string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(pngSize(readText(dir / "one.png")), std::make_pair(1240, 1754));
    result =
        run(cli, {"render", (dir / "one.qbml").string(), "-", "--format", "png", "--dpi", "300"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(pngSize(result.out), std::make_pair(2480, 3508));
    result = run(cli, {"render", lanterns, "-", "--format", "svg", "--page", "1"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find(">Paper Lanterns</text>"), std::string::npos);
}

TEST(CliRender, RefusesPicturesItCannotWriteAndLeavesNothing) {
    TempDir dir;
    const std::string lanterns = examples + "paper-lanterns.qbml";
    const std::string png = (dir / "chart.png").string();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {{png, "--dpi", "0"}, 2, "Option --dpi needs a number above 0 and at most 2400, not \"0\""},
        {{png, "--dpi", "-150"}, 2, "at most 2400, not \"-150\""},
        {{png, "--dpi", "2401"}, 2, "at most 2400, not \"2401\""},
        {{png, "--dpi", "high"}, 2, "at most 2400, not \"high\""},
        {{png, "--page", "0"}, 2, "Option --page needs a page number from 1, not \"0\""},
        {{png, "--page", "3"},
         1,
         "paper-lanterns.qbml: The chart has 2 pages, so there is no page 3."},
        {{(dir / "chart.pdf").string(), "--page", "1"}, 2, "--page needs a PNG or SVG OUTPUT"},
        {{"-", "--format", "png"}, 2, "- takes one page and the chart has 2"},
        {{png, "--format", "gif"},
         2,
         "Option --format needs pdf, png, svg, midi or wav, not \"gif\""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"render", lanterns};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(args[3] + " " + args[4]);
        const auto result = run(cli, args);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

TEST(CliRender, ShowsProgressOfALongRenderOnATerminalOnly) {
    TempDir dir;
    // A5 with wide margins: nine pages. `script` gives the program a terminal and prints what
    // it writes there.
    const std::vector<std::string> render{cli,
                                          "render",
                                          examples + "paper-lanterns.qbml",
                                          (dir / "page.png").string(),
                                          "--page-size",
                                          "A5",
                                          "--margins",
                                          "10,50,10,50",
                                          "--dpi",
                                          "20"};
    std::string command;
    for (const std::string& arg : render) {
        command += "'" + arg + "' ";
    }
    const auto onTerminal = run("/usr/bin/script", {"-qec", command, "/dev/null"});
    ASSERT_EQ(onTerminal.exitCode, 0) << onTerminal.out;
    EXPECT_NE(onTerminal.out.find("\r[page 1/9]"), std::string::npos) << onTerminal.out;
    EXPECT_NE(onTerminal.out.find("\r[page 9/9]"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir / "page-9.png"));

    const auto offTerminal = run(cli, {render.begin() + 1, render.end()});
    ASSERT_EQ(offTerminal.exitCode, 0) << offTerminal.err;
    EXPECT_EQ(offTerminal.err, "");
}

}  // namespace
}  // namespace quillbar
