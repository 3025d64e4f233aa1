#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pdf_reader.h"
#include "support/run.h"

namespace quillbar {
namespace {

using test::readText;
using test::run;
using test::TempDir;
using test::writeText;

const std::string cli = QUILLBAR_CLI;

std::string pdfText(const std::string& bytes) {
    return test::readPdf(bytes).allText();
}

bool holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A song in E♭ with the capo at fret 3; B♭7's voicing has strings below the capo (it is fingered
// as the common G7 shape), and so has A♭/C's, a slash chord the table has no shape for.
const char* const capoSong =
    "<quillbar><title>Harbour Lights</title><key>E♭</key><capo>3</capo><chords>"
    "<chord><name>E♭</name><voicing instrument=\"guitar\">x,6,5,3,4,3</voicing>"
    "<voicing instrument=\"piano\">E♭,G,B♭</voicing></chord>"
    "<chord><name>B♭7</name><voicing instrument=\"guitar\">x,1,3,1,3,1</voicing></chord>"
    "<chord><name>A♭/C</name><voicing instrument=\"guitar\">x,3,1,1,1,x</voicing></chord>"
    "</chords><section name=\"Verse\"><block><length>4</length><chord>E♭</chord></block>"
    "<block><length>4</length><chord>B♭7</chord></block><block><length>4</length>"
    "<chord>A♭/C</chord></block></section></quillbar>";

// A song that sets no key: its names are numbered in the key of its first chord, G.
const char* const keylessSong =
    "<quillbar><title>Numbers</title><chords><chord><name>G</name></chord>"
    "<chord><name>C/E</name></chord><chord><name>D7</name></chord>"
    "<chord><name>Em7</name></chord><chord><name>B♭</name></chord><chord><name>Cmaj7</name>"
    "</chord></chords><section name=\"A\"><block><length>4</length><chord>G</chord></block>"
    "<block><length>4</length><chord>C/E</chord></block><block><length>4</length><chord>D7"
    "</chord></block><block><length>4</length><chord>Em7</chord></block><block><length>4"
    "</length><chord>B♭</chord></block><block><length>4</length><chord>Cmaj7</chord></block>"
    "</section></quillbar>";

// The PDF's text layer holds the names as the chart shows them.
TEST(CliNames, RendersTheNamesAsShownIntoThePdfText) {
    TempDir dir;
    const std::string song = (dir / "numbers.qbml").string();
    writeText(song, keylessSong);
    const auto output = dir / "out.pdf";
    struct Case {
        const char* names;
        std::vector<std::string> shown;
        std::vector<std::string> notShown;
    };
    const Case cases[] = {
        {"written", {"C/E", "Em7", "Cmaj7"}, {"6m⁷"}},
        {"jazz", {"E–7", "C△7", "C/E"}, {"Em7", "Cmaj7"}},
        {"nashville", {"4/6", "5⁷", "6m⁷", "♭3", "4maj⁷"}, {"Em7", "D7"}},
        {"roman", {"IV/vi", "V7", "vi7", "♭III", "IVmaj7"}, {"Em7", "D7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names);
        const auto result = run(cli, {"render", song, output.string(), "--names", c.names});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::string text = pdfText(readText(output));
        for (const std::string& name : c.shown) {
            EXPECT_TRUE(holds(text, name)) << name << " in:\n" << text;
        }
        for (const std::string& name : c.notShown) {
            EXPECT_FALSE(holds(text, name)) << name << " in:\n" << text;
        }
        // The key the numbers are read in is said, as the chart does not show it.
        const bool numbered =
            std::string(c.names) == "nashville" || std::string(c.names) == "roman";
        EXPECT_EQ(result.err, numbered ? song +
                                             ": The song sets no key: its chords are numbered in "
                                             "G, the key of its first chord.\n"
                                       : "");
    }
}

TEST(CliNames, ShowsTheCapoShapesOrTheShapesAlone) {
    TempDir dir;
    const std::string song = (dir / "capo.qbml").string();
    writeText(song, capoSong);
    const auto output = dir / "out.pdf";
    const std::string note = song +
                             ": The guitar voicing of chord A♭/C (x,3,1,1,1,x) cannot be fingered "
                             "behind the capo at fret 3: it is drawn as written.\n";

    auto result = run(cli, {"render", song, output.string(), "--guitar-chart", "lines"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, note);
    std::string text = pdfText(readText(output));
    for (const char* shown : {"E♭ (C)", "B♭7 (G7)", "Sounds", "capo 3"}) {
        EXPECT_TRUE(holds(text, shown)) << shown << " in:\n" << text;
    }

    result = run(cli, {"render", song, output.string(), "--capo-names", "shapes", "--guitar-chart",
                       "lines"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    text = pdfText(readText(output));
    EXPECT_FALSE(holds(text, "(C)")) << text;
    EXPECT_FALSE(holds(text, "Sounds")) << text;
    EXPECT_TRUE(holds(text, "G7")) << text;
    EXPECT_TRUE(holds(text, "E♭")) << text;  // the piano chart's, never moved

    // Chord boxes, the default, name each shape with the name it sounds as beside it.
    result = run(cli, {"render", song, output.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, note);
    text = pdfText(readText(output));
    for (const char* shown : {"(E♭)", "(B♭7)", "G7", "A♭/C", "capo 3"}) {
        EXPECT_TRUE(holds(text, shown)) << shown << " in:\n" << text;
    }
    EXPECT_FALSE(holds(text, "Sounds")) << text;

    // Pictures draw the same names; numerals read alike in both keys, so each is named once.
    result = run(cli, {"render", song, (dir / "out.svg").string(), "--names", "roman",
                       "--guitar-chart", "lines"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string svg = readText(dir / "out.svg");
    EXPECT_TRUE(holds(svg, ">V7<")) << svg;
    EXPECT_FALSE(holds(svg, "Sounds"));
    EXPECT_FALSE(holds(svg, "B♭7"));
}

TEST(CliNames, BooksShowTheNamesAndRefuseOtherWords) {
    TempDir dir;
    const std::string song = (dir / "numbers.qbml").string();
    writeText(song, keylessSong);
    const auto output = dir / "book.pdf";
    auto result = run(cli, {"book", output.string(), song, "--names", "nashville"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Said once, though the book reads each song twice.
    EXPECT_EQ(result.err, song +
                              ": The song sets no key: its chords are numbered in G, the key of "
                              "its first chord.\n");
    EXPECT_TRUE(holds(pdfText(readText(output)), "6m⁷"));

    const std::pair<std::vector<std::string>, std::string> refused[] = {
        {{"render", song, "x.pdf", "--names", "Jazz"},
         "Option --names needs written, jazz, nashville or roman, not \"Jazz\""},
        {{"book", "x.pdf", song, "--capo-names", "sounding"},
         "Option --capo-names needs both or shapes, not \"sounding\""},
        {{"render", song, "x.pdf", "--guitar-chart", "tab"},
         "Option --guitar-chart needs boxes or lines, not \"tab\""},
    };
    for (const auto& [args, message] : refused) {
        result = run(cli, args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(holds(result.err, message)) << result.err;
    }
}

}  // namespace
}  // namespace quillbar
