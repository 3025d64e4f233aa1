#include <gtest/gtest.h>

#include "common/error.h"
#include "document/document.h"
#include "document/macro_format.h"
#include "support/temp_dir.h"

namespace quillbar {
namespace {

Document read(const std::string& text, const Document& base = Document()) {
    return parseMacro(text, base);
}

std::string readError(const std::string& text) {
    try {
        read(text);
    } catch (const Error& error) {
        return error.what();
    }
    return "no error";
}

TEST(MacroReader, ReadsTheExample) {
    const Document d = read(
        "\\quillbar 1\n\\title Example\n\\timesig 4\n\\tempo 120\n"
        "\\chord C guitar x32010 piano C,E,G\n\\chord Bb piano Bb,D,F alias flat\n"
        "\\section Verse\nC,4 flat,4\n\\section Break\nNC,2 X,2\n\\rem end of song\n");
    auto c = std::make_shared<Chord>(
        "C", VoicingMap{{"guitar", {"x", "3", "2", "0", "1", "0"}}, {"piano", {"C", "E", "G"}}});
    auto bflat = std::make_shared<Chord>("B♭", VoicingMap{{"piano", {"B♭", "D", "F"}}});
    const Document expected(
        {c, bflat},
        {Section({Block(4, c), Block(4, bflat)}, "Verse"), Section({Block(2), Block(2)}, "Break")},
        "Example", std::nullopt, std::nullopt, std::nullopt, 4, "120");
    EXPECT_EQ(d, expected);
    EXPECT_EQ(d.sectionList[0].blockList[1].chord, d.chordList[1]);
}

TEST(MacroReader, KeepsWhatNoStatementSets) {
    Document base({std::make_shared<Chord>("G")}, {Section({}, "Old")}, "Kept", "Sub", "Comp",
                  "Arr", 3, "90");
    const Document d = read("no statements here \\title and commands", base);
    EXPECT_TRUE(d.chordList.empty());
    EXPECT_TRUE(d.sectionList.empty());
    EXPECT_EQ(d.title, "and commands");
    EXPECT_EQ(d.subtitle, "Sub");
    EXPECT_EQ(d.timeSignature, 3);
    EXPECT_EQ(d.tempo, "90");
}

TEST(MacroReader, ReadsTheEdgeCases) {
    // Leading text ignored; two blanks keep the second; text over two lines; CR LF line ends.
    Document d = read("title ignored\r\n\\title  Spaced\r\n\\subtitle two\r\nlines\r\n\\! x");
    EXPECT_EQ(d.title, " Spaced");
    EXPECT_EQ(d.subtitle, "two\nlines");

    // Chord statements: name only; an unpaired item; two blanks shift the pairing; an empty name.
    d = read("\\chord G\n\\chord A piano A,C#,E guitar\n\\chord D  piano D\n\\chord  E");
    ASSERT_EQ(d.chordList.size(), 4u);
    EXPECT_TRUE(d.chordList[0]->voicings.empty());
    EXPECT_EQ(d.chordList[1]->voicings, (VoicingMap{{"piano", {"A", "C♯", "E"}}}));
    EXPECT_EQ(d.chordList[2]->voicings, (VoicingMap{{"", {"piano"}}}));
    EXPECT_EQ(d.chordList[3]->name, "");
    EXPECT_TRUE(d.chordList[3]->voicings.empty());

    // Blocks: further line feeds separate tokens; NC and X mean no chord even when defined,
    // unless an alias says otherwise; empty reference; extra fields; b and # in references.
    d = read(
        "\\chord NC\n\\chord Bb alias X\n\\section A b\nNC,2\nX,2 ,4 Bb,1.5,extra B♭,0.25"
        "\n\\chord C alias NC\n\\section B\nNC,1");
    ASSERT_EQ(d.sectionList.size(), 2u);
    EXPECT_EQ(d.sectionList[0].name, "A b");
    const auto& blocks = d.sectionList[0].blockList;
    ASSERT_EQ(blocks.size(), 5u);
    EXPECT_EQ(blocks[0], Block(2));
    EXPECT_EQ(blocks[1].chord, d.chordList[1]);  // X is the alias of Bb
    EXPECT_EQ(blocks[2], Block(4));
    EXPECT_EQ(blocks[3].chord, d.chordList[1]);
    EXPECT_EQ(blocks[3].length, 1.5);
    EXPECT_EQ(blocks[4].chord, d.chordList[1]);
    EXPECT_EQ(d.sectionList[1].blockList[0].chord, d.chordList[2]);

    // Any whole number is a time signature.
    EXPECT_EQ(read("\\timesig -3").timeSignature, -3);
    EXPECT_EQ(read("\\timesig 0").timeSignature, 0);
}

TEST(MacroReader, ReportsWhatItCannotRead) {
    const std::pair<const char*, const char*> cases[] = {
        {"\\rem", "Statement \\rem has no text after its command."},
        {"\\title\nSong", "Statement \\title\nSong has no text after its command."},
        {"\\title\nMy Song", "Command title\nMy not understood."},
        {"\\\\title x", "Empty statement"},
        {"\\title x\\  ", "Empty statement"},
        {"\\tempi 120", "Command tempi not understood."},
        {"\\Title x", "Command Title not understood."},
        {"\\timesig four", "Time signature four is not a whole number."},
        {"\\timesig 4.0", "Time signature 4.0 is not a whole number."},
        {"\\chord C guitar x3201", "Voicing <x3201> is malformed."},
        {"\\section Verse\n", "Section Verse has no blocks"},
        {"\\section Verse", "Section Verse has no blocks"},
        {"\\section V\nC", "Block C in section V has no length"},
        {"\\section V\nZ,four", "The length of block Z,four in section V is not a finite number."},
        {"\\section V\n,inf", "The length of block ,inf in section V is not a finite number."},
        {"\\chord C\n\\chord Bb\n\\section V\nG,4", "Chord G does not match any chord in [C, B♭]."},
        {"\\section V\nflat,4\n\\chord Bb alias flat",
         "Chord flat does not match any chord in []."},
        {"\\title \xff", "The file is not UTF-8 text."},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_EQ(readError(text).rfind(message, 0), 0u) << text << "\n" << readError(text);
    }
}

TEST(MacroFile, AFailedReadLeavesTheDocumentAsItWas) {
    test::TempDir dir;
    const auto path = dir / "song.qbma";
    test::writeText(path, "\\title New\n\\chord C\n\\section V\nC,4 D,4");
    Document document({std::make_shared<Chord>("G")}, {Section({Block(4)}, "Old")}, "Old");
    const Document before = document;
    EXPECT_THROW(document.loadMacro(path), Error);
    EXPECT_EQ(document, before);
    EXPECT_THROW(document.loadMacro(dir / "missing.qbma"), Error);
    EXPECT_EQ(document, before);

    test::writeText(path, "\\title New\n\\chord C\n\\section V\nC,4");
    document.loadMacro(path);
    EXPECT_EQ(document.title, "New");
    EXPECT_EQ(document.sectionList.size(), 1u);
}

}  // namespace
}  // namespace quillbar
