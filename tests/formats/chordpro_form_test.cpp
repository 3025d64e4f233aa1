// The song's form through the ChordPro grid: repeat signs, endings and their counts read from bar
// lines and margin text, written back so that a document reads back equal.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "document/playing_order.h"
#include "formats/chordpro/reader.h"
#include "formats/chordpro/writer.h"
#include "formats/formats.h"
#include "formats/xml_format.h"
#include "support/temp_dir.h"

namespace quillbar {
namespace {

using music::Jump;

Document readGrid(const std::string& grid, Report* report = nullptr) {
    Report scratch;
    return readChordPro("{sog}\n" + grid + "\n{eog}\n", "song.cho", report ? *report : scratch);
}

// A section's blocks in short, with their marks: "|:" repeat start, "1,2." ending, "S" segno,
// "Q" coda before the chord and length; ":|" repeat end (with the times when not 2), "[To Coda]",
// "[Fine]" and "[D.S. al Coda]" after it.
std::string formOf(const Section& section) {
    std::string text;
    for (const Block& block : section.blockList) {
        const music::Marks& m = block.marks;
        std::ostringstream out;
        out << (text.empty() ? "" : " ") << (m.repeatStart ? "|:" : "");
        for (std::size_t i = 0; i < m.ending.size(); ++i) {
            out << (i ? "," : "") << m.ending[i] << (i + 1 == m.ending.size() ? "." : "");
        }
        out << (m.segno ? "S" : "") << (m.coda ? "Q" : "")
            << (block.chord ? block.chord->name : "-") << block.length;
        if (m.repeatEnd) {
            out << ":|" << (m.repeatEnd == 2 ? "" : std::to_string(m.repeatEnd));
        }
        out << (m.toCoda ? "[To Coda]" : "") << (m.fine ? "[Fine]" : "");
        if (m.jump != Jump::None) {
            out << "[" << music::jumpText(m.jump) << "]";
        }
        text += out.str();
    }
    return text;
}

bool reportHas(const Report& report, const std::string& words) {
    return std::any_of(report.notes.begin(), report.notes.end(), [&](const std::string& point) {
        return point.find(words) != std::string::npos;
    });
}

// Each case is one grid and its section's blocks with their marks.
TEST(ChordProForm, BarLinesAndMarginsAreKeptAsTheForm) {
    const std::pair<const char*, const char*> cases[] = {
        {"|: C . . . | G . . . :|", "|:C4 G4:|"},
        {"{ C . . . | G . . . }", "|:C4 G4:|"},  // braces are a repeat's start and end
        {"| A . |: C . :| G . |", "A2 |:C2:| G2"},
        {"|: C . :|: G . :|", "|:C2:| |:G2:|"},
        // Without a start sign, a repeat goes back to where the one before it ended.
        {"| C . :| G . :|", "C2:| |:G2:|"},
        {"|: C . . . |1 G . . . :|2 F . . . |.", "|:C4 1.G4:| 2.F4"},
        {"|: C . |1 D . | E . :|2 F . |", "|:C2 1.D2 E2:| 2.F2"},
        // A repeat closing the second ending is played a third time.
        {"|: C . |1 D . :|2 E . :|3 F . |", "|:C2 1.D2:| 2.E2:|3 3.F2"},
        {"|: C . |1,2 D . :| x3\n|3> E . |", "|:C2 1,2.D2:|3 3.E2"},
        {"|: C . . . | . . G . :| x4", "|:C6 G2:|4"},
        {"|: C . :| 5 times", "|:C2:|5"},
        // A block that goes on past a sign is played on as a block of the same chord.
        {"| C . . . |: . . G . :|", "C4 |:C2 G2:|"},
        {"|: N.C. . :|", "|:-2:|"},
        {"|1> C . |2> D . |", "1.C2 2.D2"},
        {"Segno | C . | G . | To Coda\n| D . | D.S. al Coda\nCoda | E . | Fine",
         "SC2 G2[To Coda] D2[D.S. al Coda] QE2[Fine]"},
        // Margin text that is not all form is a note.
        {"Intro | C . . . | G . . . | x2", "C4 G4"},
        {"Segno twice | C . :| to the end", "C2:|"},
        {"| C . . . | % . . . |", "C4 C4"},
        {"|: C . . . | % :|", "|:C4 C4:|"},
    };
    for (const auto& [grid, expected] : cases) {
        Report report;
        const Document d = readGrid(grid, &report);
        ASSERT_EQ(d.sectionList.size(), 1u) << grid;
        EXPECT_EQ(formOf(d.sectionList[0]), expected) << grid;
        EXPECT_FALSE(reportHas(report, "Repeats and endings")) << grid;
    }
}

TEST(ChordProForm, WhatTheFormCannotHoldIsReported) {
    const std::pair<const char*, const char*> cases[] = {
        {"|12 C . |", "Ending 12 in the grid at line 1 was not kept: endings are numbered 1 to 9."},
        {"|: C . :| x1", "A repeat in the grid at line 1 played 1 times is played 2 times"},
        {"|: C . :| x100", "played 100 times is played 2 times"},
        {":| C . |", "A repeat end at the start of the grid at line 1 has no bars before it"},
        {"| C . |:",
         "A repeat start, ending, segno or coda at the end of the grid at line 1 has no bars "
         "after it; it was not kept."},
        {"| C . |\nCoda |", "A repeat start, ending, segno or coda at the end of the grid"},
        {"| C . | % |",
         "Bar repeat signs (% and %%) in the grid at line 1 were written out in "
         "full: the chart has no bar repeat signs."},
    };
    for (const auto& [grid, point] : cases) {
        Report report;
        const Document d = readGrid(grid, &report);
        EXPECT_TRUE(reportHas(report, point)) << grid << "\n"
                                              << (report.notes.empty() ? "" : report.notes[0]);
        EXPECT_NO_THROW(playingOrder(d)) << grid;
    }
}

// A grid's shape gives the section's own time signature when it differs from the song's; a grid
// without a shape has the one before it.
TEST(ChordProForm, AGridShapeGivesTheSectionsTimeSignature) {
    Report report;
    const Document d = readChordPro(
        "{time: 4/4}\n{sog: 4x4}\n| C . . . |\n{eog}\n{sog shape=\"2x3\"}\n| C . . |\n{eog}\n"
        "{sog}\n| C . . |\n{eog}\n{sog: 1+4x2+4 Half}\n| C . |\n{eog}\n",
        "song.cho", report);
    ASSERT_EQ(d.sectionList.size(), 4u);
    EXPECT_EQ(d.sectionList[0].timeSignature, std::nullopt);
    EXPECT_EQ(d.sectionList[1].timeSignature, 3);
    EXPECT_EQ(d.sectionList[2].timeSignature, 3);
    EXPECT_EQ(d.sectionList[3].timeSignature, 2);
}

using music::Marks;

Marks marks(void (*set)(Marks&)) {
    Marks m;
    set(m);
    return m;
}

// An AABA-like song with first and second endings, a repeat started inside a bar, a repeat
// played three times, a bridge in 3/4 with a segno, D.S. al Coda, a coda and fine.
Document formRich() {
    auto c = std::make_shared<Chord>("C", VoicingMap{{"piano", {"C", "E", "G"}}});
    auto g = std::make_shared<Chord>("G7");
    auto am = std::make_shared<Chord>("Am");
    auto f = std::make_shared<Chord>("F");
    Document doc({c, g, am, f}, {}, "Form through the grid");
    Section a({Block(4, c), Block(4, g), Block(2, f), Block(2, g), Block(2, c), Block(6, g)}, "A");
    a.blockList[0].marks = marks([](Marks& m) { m.repeatStart = true; });
    a.blockList[1].marks = marks([](Marks& m) {
        m.ending = {1, 2};
        m.repeatEnd = 3;
    });
    a.blockList[2].marks.ending = {3};
    a.blockList[4].marks.repeatStart = true;  // half-way through a bar
    a.blockList[5].marks.repeatEnd = 2;
    Section bridge({Block(3, am), Block(3, f), Block(6, g), Block(3, nullptr)}, "Bridge");
    bridge.timeSignature = 3;
    bridge.blockList[0].marks = marks([](Marks& m) {
        m.segno = true;
        m.repeatStart = true;
    });
    bridge.blockList[1].marks.repeatEnd = 4;
    bridge.blockList[2].marks.toCoda = true;
    bridge.blockList[3].marks.jump = Jump::DalSegnoAlCoda;
    Section coda({Block(4, c), Block(4, f)}, "Coda");
    coda.blockList[0].marks.coda = true;
    coda.blockList[1].marks.fine = true;
    doc.sectionList = {a, bridge, coda};
    return doc;
}

TEST(ChordProForm, AFormRichSongGoesThroughXmlAndChordProUnchanged) {
    const Document doc = formRich();
    const std::string played =
        "A1 A2 A1 A2 A1 A3 A4 A5 A6 A5 A6 Bridge1 Bridge2 Bridge1 Bridge2 "
        "Bridge1 Bridge2 Bridge1 Bridge2 Bridge3 Bridge4 Bridge1 Bridge2 "
        "Bridge3 Coda1 Coda2 ";
    std::string order;
    for (const BlockPlace& at : playingOrder(doc)) {
        order +=
            doc.sectionList[at.section].name.value_or("?") + std::to_string(at.block + 1) + " ";
    }
    EXPECT_EQ(order, played);

    test::TempDir dir;
    const auto xmlPath = dir.path() / "form.qbml";
    writeDocument(doc, xmlPath);
    const Document fromXml = readDocument(xmlPath).document;
    EXPECT_EQ(fromXml, doc);

    Report report;
    const std::string text = writeChordPro(fromXml, report);
    EXPECT_TRUE(report.empty()) << report.notes.front();
    EXPECT_NE(text.find("{start_of_grid shape=\"4x3\" label=\"Bridge\"}\n"
                        "Segno |: Am . . | F . . :| x4\n"
                        "| G7 . . | . . . | To Coda\n"
                        "| N.C. . . | D.S. al Coda\n"),
              std::string::npos)
        << text;
    // The repeat closing the second ending is played three times, as a grid says without a count.
    EXPECT_NE(text.find("|: C . . . |1,2 G7 . . . :|3 F . G7 . |: C . G7 . |\n| . . . . :|\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Coda | C . . . | F . . . | Fine\n"), std::string::npos) << text;
    Report back;
    const Document fromChordPro = readChordPro(text, "form.cho", back);
    EXPECT_EQ(fromChordPro, doc) << text;
    EXPECT_EQ(unrolled(fromChordPro), unrolled(doc));
    EXPECT_EQ(barsPlayed(fromChordPro), barsPlayed(doc));
}

TEST(ChordProForm, TheWriterReportsTheFormAGridCannotHold) {
    auto c = std::make_shared<Chord>("C");
    Document doc({c}, {Section({Block(1.5, c), Block(0.5, c), Block(2, c), Block(0.2, c),
                                Block(2, c), Block(2, c)},
                               "V")});
    std::vector<Block>& blocks = doc.sectionList[0].blockList;
    blocks[0].marks.toCoda = true;       // ends half-way through a beat
    blocks[1].marks.repeatStart = true;  // starts half-way through a beat
    blocks[2].marks.repeatEnd = 2;
    blocks[3].marks.segno = true;   // too short for a grid
    blocks[5].marks.repeatEnd = 2;  // goes back to the section's start, after another repeat
    doc.sectionList[0].timeSignature = 4;
    Report report;
    writeChordPro(doc, report);
    const std::vector<std::string> expected = {
        "Section \"V\" sets the song's time signature as its own; read back, it has none of its "
        "own.",
        "The repeat end, \u201CTo Coda\u201D, fine or jump of block 1 of section \"V\" is not "
        "kept: the block ends half-way through a beat, and a grid marks the form between beats.",
        "The repeat start, ending, segno or coda of block 2 of section \"V\" is not kept: the "
        "block starts half-way through a beat, and a grid marks the form between beats.",
        "A block of section \"V\" lasts 0.2 beats, which a grid cannot hold; it was left out.",
        "The form marked on block 4 of section \"V\" is left out with the block.",
        "The repeat ending at block 6 of section \"V\" goes back to the section's start, which a "
        "grid cannot say after another repeat: read back, it goes back to where that one ended.",
    };
    EXPECT_EQ(report.notes, expected);

    // Names a grid reads as bar lines.
    for (const char* name : {"}", "{", "|2>", ":|:"}) {
        const Document named({std::make_shared<Chord>(name)}, {});
        report.notes.clear();
        writeChordPro(named, report);
        EXPECT_EQ(report.notes.at(0),
                  "Chord \"" + std::string(name) +
                      "\" cannot be named in a grid or a definition as it is written.")
            << name;
    }
}

}  // namespace
}  // namespace quillbar
