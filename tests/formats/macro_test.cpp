/*
 * Checks how macro text, a run of statements that each start with a backslash, becomes a Document,
 * and which message is given when it cannot. The parsing tests hand a string to parseMacro,
 * through read for the result or readError for the message, so they touch no disk. The last test
 * goes through readDocument and real files, to see that a failed read changes nothing. Blocks are
 * tied to chords as they are met, so the order of statements in the sample texts is part of what
 * is tested.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "common/error.h"
#include "document/document.h"
#include "formats/formats.h"
#include "formats/macro_format.h"
#include "support/temp_dir.h"

namespace quillbar {
namespace {

// The base supplies the fields that no statement sets. By default it is an empty document, so only
// what the text says can show up.
Document read(const std::string& text, const Document& base = Document()) {
    return parseMacro(text, base);
}

// Returns "no error" when the text parses, so a case that should have failed shows up as an
// unequal message. The file name passed here is what puts "song.qbma, " in front of the line
// number.
std::string readError(const std::string& text) {
    try {
        parseMacro(text, Document(), "song.qbma");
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
    // The compact voicing x32010 is split into six marks, low string first, and a "b" in a name or
    // note becomes ♭. The alias serves only to find the chord from a block and has no place in the
    // expected chord.
    auto c = std::make_shared<Chord>(
        "C", VoicingMap{{"guitar", {"x", "3", "2", "0", "1", "0"}}, {"piano", {"C", "E", "G"}}});
    auto bflat = std::make_shared<Chord>("B♭", VoicingMap{{"piano", {"B♭", "D", "F"}}});
    const Document expected(
        {c, bflat},
        {Section({Block(4, c), Block(4, bflat)}, "Verse"), Section({Block(2), Block(2)}, "Break")},
        "Example", std::nullopt, std::nullopt, std::nullopt, 4, "120");
    EXPECT_EQ(d, expected);
    // The comparison above holds although the expected chords are separate objects, so it goes by
    // content. This one checks that the block refers to the very chord in the list.
    EXPECT_EQ(d.sectionList[0].blockList[1].chord, d.chordList[1]);
}

TEST(MacroReader, KeepsWhatNoStatementSets) {
    Document base({std::make_shared<Chord>("G")}, {Section({}, "Old")}, "Kept", "Sub", "Comp",
                  "Arr", 3, "90");
    // Text before the first backslash is no statement. The title is replaced and the other fields
    // come from the base, but chords and sections never carry over: with none in the text, both
    // lists end up empty.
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
    // A line end inside the text is kept as a single line feed, while the one before the next
    // statement is dropped. The closing "\! x" has to pass without an error.
    EXPECT_EQ(d.subtitle, "two\nlines");

    // Chord statements: name only; an unpaired item; two blanks shift the pairing; an empty name.
    d = read("\\chord G\n\\chord A piano A,C#,E guitar\n\\chord D  piano D\n\\chord  E");
    ASSERT_EQ(d.chordList.size(), 4u);
    EXPECT_TRUE(d.chordList[0]->voicings.empty());
    EXPECT_EQ(d.chordList[1]->voicings, (VoicingMap{{"piano", {"A", "C♯", "E"}}}));
    // Every single blank parts two items, so two in a row leave an empty one between them. After
    // the name D come "", "piano" and "D": the first two pair up as an instrument without a name
    // whose voicing is "piano", and the D is left without a partner and dropped.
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
    // A chord named NC is defined, yet NC in a block still means silence. Only an alias changes
    // that, as X does in the next block and NC does in section B, once C has taken it as its
    // alias.
    EXPECT_EQ(blocks[0], Block(2));
    EXPECT_EQ(blocks[1].chord, d.chordList[1]);  // X is the alias of Bb
    EXPECT_EQ(blocks[2], Block(4));
    EXPECT_EQ(blocks[3].chord, d.chordList[1]);
    EXPECT_EQ(blocks[3].length, 1.5);
    EXPECT_EQ(blocks[4].chord, d.chordList[1]);
    EXPECT_EQ(d.sectionList[1].blockList[0].chord, d.chordList[2]);
}

// Every message names the file and the line of the statement or block at fault, and stays one
// line: text quoted from the file shows its line breaks as ↵ and is cut after 40 characters.
TEST(MacroReader, ReportsWhatItCannotRead) {
    const std::string longName(5000, 'n');
    const std::tuple<std::string, int, std::string> cases[] = {
        {"\\rem", 1, "Statement \\rem has no text after its command."},
        {"\\title\nSong", 1, "Statement \\title↵Song has no text after its command."},
        {"\\title\nMy Song", 1,
         "Command title↵My not understood. The commands are title, subtitle, arranger, composer, "
         "tempo, timesig, chord, section and rem."},
        {"\\\\title x", 1, "Empty statement (two backslashes in a row?)."},
        {"\\title x\\  ", 1, "Empty statement (two backslashes in a row?)."},
        {"\\tempi 120", 1,
         "Command tempi not understood. The commands are title, subtitle, arranger, composer, "
         "tempo, timesig, chord, section and rem."},
        {"\\title a\r\n\\Title x", 2,
         "Command Title not understood. The commands are title, subtitle, arranger, composer, "
         "tempo, timesig, chord, section and rem."},
        {"\\timesig four", 1, "Time signature four is not a whole number."},
        {"\\timesig 4.0", 1, "Time signature 4.0 is not a whole number."},
        {"\\chord C guitar x3201", 1,
         "Voicing <x3201> is malformed. A guitar voicing has six marks, low string first, such as "
         "x32010 or x,3,2,0,1,0."},
        {"\\section Verse\n", 1,
         "Section Verse has no blocks: they follow the name on the next line."},
        {"\\section Verse", 1,
         "Section Verse has no blocks: they follow the name on the next line."},
        {"\\section V\nC", 2, "Block C in section V has no length: write chord,beats."},
        {"\\section V\nZ,four", 2,
         "The length of block Z,four in section V is not a finite number."},
        {"\\section V\n,inf", 2, "The length of block ,inf in section V is not a finite number."},
        {"\\section V\rNC,4\r\rNC,10001", 4,
         "A block of section V is 10001 beats long, more than the 10000 a block may have."},
        {"\\chord C\n\\chord Bb\n\\section V\nC,4\nG,4", 5,
         "Chord G does not match any chord in [C, B♭]."},
        {"\\section V\nflat,4\n\\chord Bb alias flat", 2,
         "Chord flat does not match any chord in []."},
        {"\\title ok\n\\title \xff", 2, "The file is not UTF-8 text."},
        {"\\" + longName + " x", 1,
         "Command " + std::string(40, 'n') +
             "… (4960 more characters) not understood. The commands are title, subtitle, arranger, "
             "composer, tempo, timesig, chord, section and rem."},
        {"\\section V\nC," + longName, 2,
         "The length of block C," + std::string(38, 'n') +
             "… (4962 more characters) in section V is not a finite number."},
    };
    for (const auto& [text, line, message] : cases) {
        // The start of the text is enough to tell the cases apart; some of them run to thousands
        // of characters.
        EXPECT_EQ(readError(text), "song.qbma, line " + std::to_string(line) + ": " + message)
            << text.substr(0, 80);
    }
    // Without a name the message starts at the line.
    try {
        parseMacro("\\tempi 120", Document());
        ADD_FAILURE();
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(),
                     "line 1: Command tempi not understood. The commands are title, subtitle, "
                     "arranger, composer, tempo, timesig, chord, section and rem.");
    }
}

TEST(MacroReader, HoldsTheTimeSignatureToItsRange) {
    // Covers both sides of the range 1 to 64 and numbers too large for a 32-bit int. Those are
    // still whole numbers, so they have to be called out of range, not malformed.
    for (const char* text : {"0", "65", "-3", "2147483647", "1073741824", "99999999999"}) {
        EXPECT_EQ(readError(std::string("\\timesig ") + text),
                  std::string("song.qbma, line 1: The time signature ") + text +
                      " is out of range: a bar has 1 to 64 beats.");
    }
    // The ends of the range are themselves allowed. So is a block of exactly 10000 beats, where
    // 10001 is refused above.
    EXPECT_EQ(read("\\timesig 1").timeSignature, 1);
    EXPECT_EQ(read("\\timesig 64").timeSignature, 64);
    EXPECT_EQ(read("\\section V\nNC,10000").sectionList[0].blockList[0].length, 10000);
}

// Chords defined after a block are not yet known to it; of two chords of one name the first
// wins, through the index as through a scan.
TEST(MacroReader, ABlockPlaysTheFirstChordOfItsName) {
    const Document d = read(
        "\\chord C piano C,E,G\n\\chord C piano E,G,C\n\\section V\nC,4\n"
        "\\chord D\n\\section W\nD,2");
    ASSERT_EQ(d.chordList.size(), 3u);
    EXPECT_EQ(d.sectionList[0].blockList[0].chord, d.chordList[0]);
    EXPECT_EQ(d.sectionList[1].blockList[0].chord, d.chordList[2]);

    std::string many;
    for (int i = 0; i < 20000; ++i) {
        many += "\\chord C" + std::to_string(i) + "\n";
    }
    EXPECT_EQ(readError(many + "\\section V\nZ,4"),
              "song.qbma, line 20002: Chord Z does not match any chord in [C0, C1, C2, C3, C4, "
              "C5, C6, C7, C8, C9 and 19,990 more].");
}

TEST(MacroFile, AFailedReadLeavesTheDocumentAsItWas) {
    test::TempDir dir;
    const auto path = dir / "song.qbma";
    // D is not defined, so reading fails at the very last block, when the title, a chord and a
    // block have already been read.
    test::writeText(path, "\\title New\n\\chord C\n\\section V\nC,4 D,4");
    Document document({std::make_shared<Chord>("G")}, {Section({Block(4)}, "Old")}, "Old");
    const Document before = document;
    // The error leaves before the assignment takes place, so the old document stays whole. A
    // missing file has to raise the same Error type, with the same effect.
    EXPECT_THROW(document = readDocument(path).document, Error);
    EXPECT_EQ(document, before);
    EXPECT_THROW(document = readDocument(dir / "missing.qbma").document, Error);
    EXPECT_EQ(document, before);

    // The same path now holds text that can be read, which shows that the assignment does replace
    // the old title and section when nothing fails.
    test::writeText(path, "\\title New\n\\chord C\n\\section V\nC,4");
    document = readDocument(path).document;
    EXPECT_EQ(document.title, "New");
    EXPECT_EQ(document.sectionList.size(), 1u);
}

}  // namespace
}  // namespace quillbar
