/*
 * Checks reading ChordPro text into a Document and writing a Document back as ChordPro. Reader
 * tests feed short songs through read() and compare the document, along with the notes the reader
 * leaves in a Report for what the chart does not hold; input that stops the reading throws an
 * Error, which readError() turns into its text. Writer tests build a Document or load an example,
 * write it, and compare the text, the notes or, through roundTrip(), the document read back. Many
 * expectations contain line numbers of the song text or whole lists of notes in order, so adding a
 * line to a song means recounting them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "common/error.h"
#include "document/document.h"
#include "document/playing_order.h"
#include "formats/chordpro/reader.h"
#include "formats/chordpro/writer.h"
#include "formats/formats.h"
#include "support/temp_dir.h"

namespace quillbar {
namespace {

// The trailing slash matters: tests append a bare file name to this string to get the path.
const std::string examples = std::string(QUILLBAR_SOURCE_DIR) + "/examples/";

// The fixed name "song.cho" is what the expected error messages begin with. A caller that passes
// no report has its notes collected in scratch and dropped, so a test that cares about notes must
// pass its own.
Document read(const std::string& text, Report* report = nullptr) {
    Report scratch;
    return readChordPro(text, "song.cho", report ? *report : scratch);
}

// Gives the message of the Error that reading throws. Text that reads without one gives "no
// error", so a case that wrongly succeeds shows up as a plain mismatch of strings; exceptions of
// other types pass through and fail the test.
std::string readError(const std::string& text) {
    try {
        read(text);
    } catch (const Error& error) {
        return error.what();
    }
    return "no error";
}

// A section's blocks in short: "C2 G1.5 -4" (- for a block without a chord).
std::string blocksOf(const Section& section) {
    std::string text;
    for (const Block& block : section.blockList) {
        // A default stream prints six significant digits and no trailing zeros: 4.0 becomes "4", a
        // third becomes "0.333333" and one and a third "1.33333". The expected strings below
        // depend on this.
        std::ostringstream length;
        length << block.length;
        text += (text.empty() ? "" : " ") + (block.chord ? block.chord->name : "-") + length.str();
    }
    return text;
}

// Looks for the words anywhere inside a single note, so a test can give just the part of the
// message it cares about.
bool reportHas(const Report& report, const std::string& words) {
    return std::any_of(report.notes.begin(), report.notes.end(), [&](const std::string& point) {
        return point.find(words) != std::string::npos;
    });
}

TEST(ChordProReader, ReadsTheMetadata) {
    Report report;
    const Document d = read(
        "# a comment line\n{t: Harbour Lights}\n{st: a slow air}\n{artist: The Band}\n"
        "{composer: Ines Calder}\n{arranger: Jo}\n{tempo: 84 (gently)}\n{time: 6/8}\n{time: 3/4}\n"
        "{key: G}\n{x_custom: anything}\n{columns: 2}\n",
        &report);
    EXPECT_EQ(d.title, "Harbour Lights");
    EXPECT_EQ(d.subtitle, "a slow air");
    EXPECT_EQ(d.composer, "Ines Calder");  // the composer wins over the artist
    EXPECT_EQ(d.arranger, "Jo");
    EXPECT_EQ(d.tempo, "84 (gently)");
    EXPECT_EQ(d.timeSignature, 6);  // the first time counts
    ASSERT_TRUE(d.key);
    EXPECT_EQ(music::keyName(*d.key), "G");
    EXPECT_TRUE(reportHas(report, "{x_custom: anything} at line 11 is not understood"));
    EXPECT_TRUE(reportHas(report, "Layout directives are not kept: {columns}."));
    EXPECT_TRUE(reportHas(report, "The time 3/4 at line 9 is not kept"));
    EXPECT_TRUE(reportHas(report, "Artist \"The Band\" is not kept"));

    // With no composer given, the artist takes that place and nothing is lost.
    EXPECT_EQ(read("{title: A}\n{artist: The Band}\n").composer, "The Band");
    // One text mixes a CR LF, a lone CR and a last line without an end, and each has to end its
    // line for the next directive to be found. It also gives the composer through {meta: name
    // value} and leaves out the space after a colon.
    EXPECT_EQ(read("{title: Two}\r\n{meta: composer Mara}\r{subtitle:tight}").composer, "Mara");
    EXPECT_EQ(read("{title: Two}\r\n{meta: composer Mara}\r{subtitle:tight}").subtitle, "tight");
    EXPECT_EQ(read("{TITLE: Upper}").title, "Upper");
}

// The song's key is the first {key}; later ones, and keys or frets the chart cannot hold, are
// reported and the rest of the song read.
TEST(ChordProReader, KeepsTheKeyAndCapo) {
    Report report;
    const Document d = read("{key: Bb}\n{capo: 3}\n{key: C}\n{key: Bb}\n{capo: 5}\n", &report);
    ASSERT_TRUE(d.key && d.capo);
    EXPECT_EQ(music::keyName(*d.key), "B♭");
    EXPECT_EQ(*d.capo, 3);
    EXPECT_EQ(report.notes,
              (std::vector<std::string>{
                  "Key \"C\" at line 3 is not kept: the chart has one key, the first.",
                  "Capo \"5\" at line 5 is not kept: the chart has one capo, the first."}));

    Report bad;
    // Unusable keys and capos are only noted and the fields stay unset, unlike a malformed time,
    // which stops the reading with an Error (see ReportsErrorsWithTheirLines).
    const Document unkept = read("{key: H}\n{capo: 14}\n{capo: two}\n", &bad);
    EXPECT_FALSE(unkept.key || unkept.capo);
    EXPECT_EQ(bad.notes,
              (std::vector<std::string>{
                  "Key \"H\" at line 1 is not kept: it is not one of the 30 major and minor keys.",
                  "Capo \"14\" at line 2 is not kept: The capo fret 14 is out of range: 1 to 12.",
                  "Capo \"two\" at line 3 is not kept: The capo fret \"two\" is not a whole "
                  "number."}));
}

// Each case is one grid; the blocks as played (the form played out) are given in short.
TEST(ChordProReader, ReadsGridCells) {
    // A cell is one beat, and chords joined by ~ share it evenly; a dot then lengthens the last of
    // them. In "C~G . Am ." C and G get half a beat each, the dot makes G 1.5, and Am with its dot
    // lasts 2. With three chords each gets a third, so F and its dot last 1.33333.
    const std::pair<const char*, const char*> cases[] = {
        {"| C . . . | G / / / |", "C4 G4"},
        {"| C . G . |", "C2 G2"},
        {"| C~G . Am . |", "C0.5 G1.5 Am2"},
        {"| C~G~F . |", "C0.333333 G0.333333 F1.33333"},
        {"| .~D . |", "-0.5 D1.5"},  // nothing before: a block without a chord
        {"| . . C . |", "-2 C2"},
        {"| C . C . |", "C2 C2"},  // a chord starts a block even when it is the same
        {"| N.C. . C . |\n| nc . NC . |", "-2 C2 -2 -2"},
        {"| C . . . |\n| . . G . |", "C6 G2"},  // lines go on from the one before
        {"| C . . . | % . . . |", "C4 C4"},     // the cells after % are not extra beats
        {"| C . . . | G . . . | %% | D . . . |", "C4 G4 C4 G4 D4"},
        {"| % . | C . |", "C2"},  // nothing to repeat
        {"|: C . . . | G . . . :|", "C4 G4 C4 G4"},
        {"| A . |: C . :| G . |", "A2 C2 C2 G2"},
        {"|: C . :|: G . :|", "C2 C2 G2 G2"},
        {"| C . :| G . :|", "C2 C2 G2 G2"},  // without a start sign: from the last repeat
        {"|: C . . . |1 G . . . :|2 F . . . |.", "C4 G4 C4 F4"},
        {"|: C . |1 D . | E . :|2 F . |", "C2 D2 E2 C2 F2"},
        {"|: C . |1 D . :|2 E . :|3 F . |", "C2 D2 C2 E2 C2 F2"},
        {"|| C . . . || G . . . |.", "C4 G4"},
        {"Intro | C . . . | G . . . | x2", "C4 G4"},  // margin text on both sides
        {"no bar line here\n| C . |", "C2"},
        {"", ""},
    };
    for (const auto& [grid, expected] : cases) {
        // An empty grid still makes one section, which the last case relies on.
        const Document d = read(std::string("{sog}\n") + grid + "\n{eog}\n");
        ASSERT_EQ(d.sectionList.size(), 1u) << grid;
        std::string played;
        // Playing out the form can give more than one section, so their blocks are joined into one
        // string. The separator is left out when either side is empty, so that a section without
        // blocks adds no stray space.
        for (const Section& section : unrolled(d).sectionList) {
            const std::string blocks = blocksOf(section);
            played += (played.empty() || blocks.empty() ? "" : " ") + blocks;
        }
        EXPECT_EQ(played, expected) << grid;
    }
}

TEST(ChordProReader, NamesGridsByLabelOrComment) {
    Report report;
    // The six grids cover the ways to a name: a shape alone gives none, text after the shape does,
    // and so do a label attribute, text without a shape and a comment before the grid. Single
    // quotes let a label contain double ones. The comment "Solo" names just the grid that follows
    // it, so the last grid has no name again.
    const Document d = read(
        "{start_of_grid 1+4x4+1}\n| C . . . |\n{end_of_grid}\n"
        "{sog: 4x3 Intro part}\n| C . . |\n{eog}\n"
        "{start_of_grid shape=\"2x4\" label='Bridge \"B\"'}\n| C . . . |\n{end_of_grid}\n"
        "{start_of_grid: Outro}\n| C . . . |\n{end_of_grid}\n"
        "{c: Solo}\n{sog}\n| C . . . |\n{eog}\n"
        "{sog}\n|: C . . . :|\n{eog}\n",
        &report);
    ASSERT_EQ(d.sectionList.size(), 6u);
    const std::optional<std::string> names[] = {std::nullopt, "Intro part", "Bridge \"B\"",
                                                "Outro",      "Solo",       std::nullopt};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(d.sectionList[i].name, names[i]) << i;
    }
    // The repeat is kept as the form, not written out.
    EXPECT_EQ(d.sectionList[5].blockList.size(), 1u);
    EXPECT_TRUE(d.sectionList[5].blockList[0].marks.repeatStart);
    EXPECT_FALSE(reportHas(report, "Repeats and endings"));
}

TEST(ChordProReader, ReadsLyricsAsOneBarAChord) {
    Report report;
    // Without a grid there are no beats to count, so each chord in brackets becomes a block of one
    // bar, here 3 beats from {time: 3/4}. [N.C.] becomes a block without a chord, while [*rit.] is
    // an annotation and makes no block. A comment or a start_of directive begins a new section,
    // and the lines before the first of them form a section without a name.
    const Document d = read(
        "{time: 3/4}\n"
        "[C]Lines before any [G]label\n"
        "{comment: Verse 1}\n"
        "[Am]Down by the [F]harbour, [*rit.] [N.C.]wait\n"
        "{start_of_chorus: label=\"Refrain\"}\n[C]Sing it [G7]out\n{end_of_chorus}\n"
        "{sov}\nno chords at all\n{eov}\n"
        "{start_of_tab}\n[E]|---0---|\n{end_of_tab}\n"
        "{chorus}\n",
        &report);
    ASSERT_EQ(d.sectionList.size(), 5u);
    EXPECT_EQ(d.sectionList[0].name, std::nullopt);
    EXPECT_EQ(blocksOf(d.sectionList[0]), "C3 G3");
    EXPECT_EQ(d.sectionList[1].name, "Verse 1");
    EXPECT_EQ(blocksOf(d.sectionList[1]), "Am3 F3 -3");
    EXPECT_EQ(d.sectionList[2].name, "Refrain");
    // "G73" is the chord G7 lasting 3 beats; blocksOf puts the length straight after the name.
    EXPECT_EQ(blocksOf(d.sectionList[2]), "C3 G73");
    EXPECT_EQ(d.sectionList[3].name, "Verse");
    // A verse without chords is kept as a section with no blocks.
    EXPECT_EQ(blocksOf(d.sectionList[3]), "");
    EXPECT_EQ(d.sectionList[4], d.sectionList[2]);  // the chorus, recalled
    EXPECT_TRUE(reportHas(report, "each of their chords became a block of one bar (3 beats)"));
    EXPECT_TRUE(reportHas(report, "The tab section at line 11 was skipped"));
    // The chord list holds what the blocks play, in order, without voicings; E of the tab is not.
    std::vector<std::string> names;
    for (const ChordPtr& chord : d.chordList) {
        names.push_back(chord->name);
        EXPECT_TRUE(chord->voicings.empty());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"C", "G", "Am", "F", "G7"}));
    // The pointers are compared: the C of the refrain is the very chord listed when the first line
    // was read, not an equal copy.
    EXPECT_EQ(d.sectionList[2].blockList[0].chord, d.chordList[0]);

    // A chorus can only be recalled once one has been read; before that the directive is noted and
    // the reading goes on.
    Report recall;
    read("{chorus}\n", &recall);
    EXPECT_TRUE(reportHas(recall, "{chorus} at line 1 repeats no chorus"));
}

TEST(ChordProReader, ReadsChordDefinitions) {
    Report report;
    // Frets count from the base fret, which is fret 1 of the diagram: D7 at base-fret 3 turns 3 2
    // 3 1 into 5 4 5 3. An unplayed string may be written x, X, N or -1. Keys are semitones from
    // the root and are sorted first, so Am's 7 -5 0 3 is read as -5 0 3 7, giving E A C E.
    // Separate definitions of one chord add up: the second frets of Dm replace the first and leave
    // its piano keys alone.
    const Document d = read(
        "{define: Bb base-fret 1 frets 1 1 3 3 3 1 fingers 1 1 2 3 4 1}\n"
        "{define D7 base-fret 3 frets x 3 2 3 1 X}\n"
        "{define: Am frets -1 0 2 2 1 0}\n"
        "{define: Am keys 7 -5 0 3 display x}\n"  // unsorted: the lowest comes first
        "{define: Ebm keys 0 3 7 base-fret 6 frets N 1 3 3 2 1}\n"
        "{define: F frets 1 3 3 2}\n"  // a ukulele chord
        "{define: Dm keys 0 3 7}\n{define: Dm frets x x 0 2 3 1}\n"
        "{define: Dm frets x 5 7 7 6 5}\n"  // a later definition replaces what it gives
        "{chord: Gdim7 keys 0 3 6 9}\n"
        "{define: Cc copy Bb}\n"
        "{sog}\n| G . Bb . |\n{eog}\n",
        &report);
    // Chords are looked up by the spelling the reader stores, so Bb in the song is asked for as B♭
    // here.
    const auto voicings = [&](const std::string& name) {
        return chordNamed(d.chordList, name)->voicings;
    };
    EXPECT_EQ(voicings("B♭"), (VoicingMap{{"guitar", {"1", "1", "3", "3", "3", "1"}}}));
    EXPECT_EQ(voicings("D7"), (VoicingMap{{"guitar", {"x", "5", "4", "5", "3", "x"}}}));
    EXPECT_EQ(voicings("Am"), (VoicingMap{{"guitar", {"x", "0", "2", "2", "1", "0"}},
                                          {"piano", {"E", "A", "C", "E"}}}));
    EXPECT_EQ(voicings("E♭m"), (VoicingMap{{"guitar", {"x", "6", "8", "8", "7", "6"}},
                                           {"piano", {"E♭", "G♭", "B♭"}}}));
    // Four frets do not fit the guitar's six strings, so F is reported and stays without a voicing
    // instead of getting a partial one.
    EXPECT_TRUE(voicings("F").empty());
    EXPECT_TRUE(reportHas(report, "The chord definition of F at line 6 is for 4 strings"));
    EXPECT_EQ(voicings("Dm"),
              (VoicingMap{{"piano", {"D", "F", "A"}}, {"guitar", {"x", "5", "7", "7", "6", "5"}}}));
    EXPECT_EQ(voicings("Gdim7"), (VoicingMap{{"piano", {"G", "B♭", "D♭", "E"}}}));
    EXPECT_EQ(voicings("Cc"), voicings("B♭"));
    // The defined chords first, then G, which only a block plays; the block shares the listed B♭.
    EXPECT_EQ(d.chordList.back()->name, "G");
    EXPECT_TRUE(d.chordList.back()->voicings.empty());
    EXPECT_EQ(d.sectionList[0].blockList[1].chord, chordNamed(d.chordList, "B♭"));
}

TEST(ChordProReader, ReportsErrorsWithTheirLines) {
    const std::pair<const char*, const char*> cases[] = {
        {"{title: x}\n\n{sog}\n| C . |\n",
         "song.cho, line 3: The grid that starts here is not closed: {end_of_grid} is missing."},
        {"{sog}\n| C . |\n{sov}\n{eov}\n{eog}\n",
         "song.cho, line 1: The grid that starts here is not closed: {end_of_grid} is missing."},
        {"{time: 3/4}\n{time: three}",
         "song.cho, line 2: The time three is not written as beats/unit, such as 3/4."},
        {"{time: 3}", "song.cho, line 1: The time 3 is not written as beats/unit, such as 3/4."},
        {"{time: 4/0}",
         "song.cho, line 1: The time 4/0 is not written as beats/unit, such as 3/4."},
        {"{time: 65/4}",
         "song.cho, line 1: The time signature 65 is out of range: a bar has 1 to 64 beats."},
        {"\n{define: C base-fret 1 frets x 3 2 0 1 q}",
         "song.cho, line 2: The chord definition of C is malformed: fret q is not a fret number "
         "or x."},
        {"{define: C base-fret 0 frets x 3 2 0 1 0}",
         "song.cho, line 1: The chord definition of C is malformed: base-fret 0 is not a fret "
         "number from 1 up."},
        {"{define: C strings 6 frets x 3 2 0 1 0}",
         "song.cho, line 1: The chord definition of C is malformed: strings is not one of its "
         "fields."},
        {"{define: C keys 0 four 7}",
         "song.cho, line 1: The chord definition of C is malformed: key four is not a number of "
         "semitones."},
        {"{define: C frets}",
         "song.cho, line 1: The chord definition of C gives frets without a value."},
        {"{define:}", "song.cho, line 1: The chord definition has no chord name."},
        {"{title: a \\\n  continued}\n{time: x}",
         "song.cho, line 3: The time x is not written as beats/unit, such as 3/4."},
        {"{title: ok}\n\xff", "song.cho, line 2: The file is not UTF-8 text."},
    };
    for (const auto& [song, message] : cases) {
        EXPECT_EQ(readError(song), message) << song;
    }
    // The backslash, the line end and the indent of the next line all go; the space before the
    // backslash is what separates the words.
    EXPECT_EQ(read("{title: a \\\n  continued}").title, "a continued");
}

TEST(ChordProReader, IsLenientWithWhatItDoesNotUse) {
    Report report;
    // None of this may throw: an unknown directive, an {eog} with no grid open, a brace left
    // unclosed, and a section kind the chart has no use for. The title stays empty because
    // {title-ukulele} is not taken as the title and {title: Second} comes after {new_song}, where
    // reading ends.
    const Document d = read(
        "{unknown_thing}\n{eog}\n{sov\n[C]x\n{textblock}\n{start_of_abc}\nX:1\n"
        "{end_of_abc}\n{title-ukulele: Not mine}\n{new_song}\n{title: Second}\n",
        &report);
    EXPECT_EQ(d.title, "");
    EXPECT_TRUE(reportHas(report, "Only the first song of the file is read"));
    EXPECT_TRUE(reportHas(report, "{title-ukulele: Not mine}"));
    EXPECT_TRUE(reportHas(report, "The abc section at line 6 was skipped"));
}

TEST(ChordProFiles, AreToldByTheirExtension) {
    // The case of the extension does not matter, and a dot in a directory name does not disturb
    // the one in the file name.
    for (const char* name : {"a.cho", "a.CHO", "a.chopro", "a.ChordPro", "a.crd", "dir.x/a.pro"}) {
        EXPECT_EQ(formatOf(name), formatNamed("chordpro")) << name;
    }
    // Only the last extension of the file name itself counts: "cho" has none, "a.cho.txt" ends in
    // txt, and in "a.pro/x" the dot belongs to the directory.
    for (const char* name : {"a.qbml", "a.qbma", "cho", "a.cho.txt", "a.pro/x"}) {
        EXPECT_NE(formatOf(name), formatNamed("chordpro")) << name;
    }
    test::TempDir dir;
    { std::ofstream(dir / "Song.CRD") << "{title: From a file}\n{sog}\n| C |\n"; }
    try {
        readDocument(dir / "Song.CRD");
        ADD_FAILURE() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.what(), (dir / "Song.CRD").string() +
                                    ", line 2: The grid that starts here is not closed: "
                                    "{end_of_grid} is missing.");
    }
}

// Only the writer's notes reach the caller's report; those from reading back are dropped. An empty
// report after a round trip therefore speaks for the writing alone, and the comparison of the
// documents has to show the rest.
Document roundTrip(const Document& document, Report& report) {
    const std::string text = writeChordPro(document, report);
    Report back;
    return readChordPro(text, "written.cho", back);
}

TEST(ChordProWriter, WritesTheExamplesSoThatTheyReadBack) {
    for (const char* name :
         {"paper-lanterns.qbml", "twelve-bar-blues.qbml", "harbour-waltz.qbma"}) {
        const Document document = readDocument(examples + name).document;
        Report report;
        EXPECT_EQ(roundTrip(document, report), document) << name;
        // The message after the check is evaluated only when the check fails, which means there is
        // a note, so front() is never called on an empty list.
        EXPECT_TRUE(report.empty()) << name << ": " << report.notes.front();
    }
}

TEST(ChordProWriter, WritesTheKeyAndCapo) {
    Document document = readDocument(examples + "twelve-bar-blues.qbml").document;
    document.key = music::parseSongKey("F♯m");
    document.capo = 2;
    Report report;
    const std::string text = writeChordPro(document, report);
    EXPECT_NE(text.find("{key: F♯m}\n{capo: 2}\n"), std::string::npos) << text;
    // This writes the document a second time with the same report, so the check for emptiness
    // below covers both writes.
    EXPECT_EQ(roundTrip(document, report), document);
    EXPECT_TRUE(report.empty());
}

TEST(ChordProWriter, WritesGridsAndDefinitions) {
    auto g = std::make_shared<Chord>(
        "G", VoicingMap{{"piano", {"B", "D", "G"}}, {"guitar", {"3", "2", "0", "0", "0", "3"}}});
    // Open strings force G to base-fret 1, but A7 lies between frets 12 and 14 and is written from
    // base-fret 12, so that 12 becomes 1 and 14 becomes 3.
    auto high =
        std::make_shared<Chord>("A7", VoicingMap{{"guitar", {"x", "12", "14", "12", "14", "12"}}});
    // Keys are counted from the root D and not from the bass F♯: F♯ A D lie 8 and 5 semitones
    // below and on the root, hence -8 -5 0.
    auto slash = std::make_shared<Chord>("D/F♯", VoicingMap{{"piano", {"F♯", "A", "D"}}});
    auto bare = std::make_shared<Chord>("Em");  // no voicing, but played before a voiced chord
    auto late = std::make_shared<Chord>("C", VoicingMap{{"piano", {"C", "E", "G"}}});
    // The first section fills 7 beats in bars of 3. G lasts a beat and a half, so the second beat
    // is split as .~Em, then N.C. and a dot hold the 2 beats without a chord, and C runs over into
    // a last bar of one beat that is not padded.
    Document document(
        {g, high, slash, bare, late},
        {Section({Block(1.5, g), Block(0.5, bare), Block(2), Block(3, late)}, "Say \"A\""),
         Section({Block(0.5, slash), Block(3.5, high)}), Section({}, "")},
        "Title } with a brace", "", "Composer", std::nullopt, 3, "slow");
    Report report;
    const std::string text = writeChordPro(document, report);
    EXPECT_TRUE(report.empty()) << report.notes.front();
    // Empty and absent values must stay apart to read back equal: the empty subtitle is written
    // and the absent arranger is not, and a section named "" gets an empty label where an unnamed
    // one gets no label. Em is defined without a voicing because the reader lists defined chords
    // first; left out, it would come back after C.
    EXPECT_EQ(text,
              "{title: Title } with a brace}\n{subtitle: }\n{composer: Composer}\n{tempo: slow}\n"
              "{time: 3/4}\n\n"
              "{define: G base-fret 1 frets 3 2 0 0 0 3 keys -8 -5 0}\n"
              "{define: A7 base-fret 12 frets x 1 3 1 3 1}\n"
              "{define: D/F♯ keys -8 -5 0}\n"
              "{define: Em}\n"
              "{define: C keys 0 4 7}\n"
              "\n{start_of_grid shape=\"4x3\" label='Say \"A\"'}\n"
              "| G .~Em N.C. | . C . | . |\n{end_of_grid}\n"
              "\n{start_of_grid shape=\"4x3\"}\n| D/F♯~A7 . . | . |\n{end_of_grid}\n"
              "\n{start_of_grid shape=\"4x3\" label=\"\"}\n{end_of_grid}\n");
    Report back;
    EXPECT_EQ(readChordPro(text, "", back), document);

    // Chords without voicings that the grids play out of their list order are defined, in order.
    auto a = std::make_shared<Chord>("A", VoicingMap{{"piano", {"A", "C♯", "E"}}});
    auto b = std::make_shared<Chord>("B");
    auto c = std::make_shared<Chord>("C");
    // If A alone were defined, reading back would list A and then C and B as the grid plays them,
    // which is not the order A, B, C of this document.
    const Document outOfOrder({a, b, c}, {Section({Block(1, c), Block(1, b), Block(1, a)})});
    report.notes.clear();
    EXPECT_EQ(roundTrip(outOfOrder, report), outOfOrder);
    EXPECT_TRUE(report.empty());
}

// Keys count from the root of the chord's name, read as everywhere else: C6/9 has root C (9 is no
// bass note), and a word such as Bridge has no root, in either direction.
TEST(ChordProKeys, CountFromTheRootOfTheChordsName) {
    Report report;
    Document d = read("{define: C6/9 keys 0 4 7 9 14}\n{define: Bridge keys 0 4 7}\n", &report);
    // Note names carry no octave: key 14 is 12 + 2 and becomes D. The writer gets 14 back, as
    // checked below, by placing that D above the A at 9.
    EXPECT_EQ(d.chordList[0]->voicings, (VoicingMap{{"piano", {"C", "E", "G", "A", "D"}}}));
    EXPECT_TRUE(d.chordList[1]->voicings.empty());
    EXPECT_TRUE(reportHas(report, "The keys of chord Bridge at line 2 are not kept"));

    Report written;
    const std::string text = writeChordPro(d, written);
    EXPECT_NE(text.find("{define: C6/9 keys 0 4 7 9 14}"), std::string::npos) << text;
    // The reader kept no voicing for Bridge, so one is set by hand to take the writer through the
    // same missing root.
    d.chordList[1]->voicings.set("piano", {"B", "D♯", "F♯"});
    written.notes.clear();
    writeChordPro(d, written);
    // Compares the whole note, where reportHas would accept a part of it.
    EXPECT_NE(std::find(written.notes.begin(), written.notes.end(),
                        "The piano voicing of chord Bridge was not written: keys count from a root "
                        "note, which the name lacks."),
              written.notes.end());
}

TEST(ChordProWriter, ReportsWhatAGridCannotHold) {
    auto c = std::make_shared<Chord>(
        "C", VoicingMap{{"ukulele", {"0003"}}, {"guitar", {"x", "3", "2", "o", "1", "0"}}});
    auto unused = std::make_shared<Chord>("F");
    // A grid writes N.C. for beats without a chord, so a chord of that name could not be told
    // apart from them.
    auto odd = std::make_shared<Chord>("N.C.", VoicingMap{{"piano", {"C"}}});
    // Lengths are written in half beats. A third becomes 0.5, 2 stays, 0.1 rounds to nothing and
    // is dropped, and 1.75, midway between 1.5 and 2, goes up to 2. That makes 4.5 beats, and
    // since a grid ends on a whole beat the last block gets another half.
    Document document(
        {c, unused, odd},
        {Section({Block(1.0 / 3, c), Block(2, nullptr, "softly"), Block(0.1), Block(1.75, c)},
                 "Verse")});
    Report report;
    writeChordPro(document, report);
    const std::vector<std::string> expected = {
        "Chord \"N.C.\" cannot be named in a grid or a definition as it is written.",
        "The guitar voicing of chord C has the mark \"o\", which frets cannot give; it was "
        "written as x.",
        "The ukulele voicing of chord C is not kept: definitions hold guitar and piano voicings.",
        "The guitar voicing of chord C reads back as <x,3,2,x,1,0>, not <x,3,2,o,1,0>.",
        "Chord F has no voicing and no block plays it, so a grid cannot hold it.",
        "The piano voicing of chord N.C. was not written: keys count from a root note, which the "
        "name lacks.",
        "A block of section \"Verse\" lasts 0.333333 beats, which a grid cannot hold; it was "
        "written as 0.5 beats.",
        "The notes \"softly\" of a block of section \"Verse\" are not kept: a grid has no place "
        "for them.",
        "A block of section \"Verse\" lasts 0.1 beats, which a grid cannot hold; it was left out.",
        "A block of section \"Verse\" lasts 1.75 beats, which a grid cannot hold; it was written "
        "as 2 beats.",
        "Section \"Verse\" ends half-way through a beat; its last block was written half a beat "
        "longer.",
    };
    // The order counts as well: unusable names first, then voicings chord by chord, then the
    // blocks of the section as they are played, and last the section's end.
    EXPECT_EQ(report.notes, expected);
}

}  // namespace
}  // namespace quillbar
