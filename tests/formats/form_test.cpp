// The song's form in the document: kept through the XML format, bounded when read, and the
// playing order of a whole song.

#include <gtest/gtest.h>

#include "document/playing_order.h"
#include "formats/xml_format.h"

namespace quillbar {
namespace {

using music::Jump;
using music::Marks;

// Starts from default marks, so a block carries just what the function sets. Lambdas without
// captures convert to the plain function pointer.
Marks marks(void (*set)(Marks&)) {
    Marks m;
    set(m);
    return m;
}

// AABA with a first and second ending, a bridge in 3/4, and a D.S. al Coda to a coda.
Document formRich() {
    // The blocks hold the same chord objects as the document's chord list, which the unrolling
    // test relies on when it compares pointers.
    auto c = std::make_shared<Chord>("C");
    auto g = std::make_shared<Chord>("G7");
    Document doc({c, g}, {}, "Form");
    Section a({Block(4, c), Block(4, g), Block(4, g), Block(4, c)}, "A");
    a.blockList[0].marks = marks([](Marks& m) {
        m.repeatStart = true;
        m.segno = true;
    });
    // Indexes count from 0, so this is the block that order() prints as A3: played on the first
    // pass only, then back to the repeat start for the second.
    a.blockList[2].marks = marks([](Marks& m) {
        m.ending = {1};
        m.repeatEnd = 2;
    });
    a.blockList[3].marks = marks([](Marks& m) {
        m.ending = {2};
        m.toCoda = true;
    });
    Section bridge({Block(3, g), Block(3, c, "rit.")}, "B");
    bridge.timeSignature = 3;
    // After B2 play returns to the segno on A1, and this time the To Coda mark on A4 is obeyed.
    bridge.blockList[1].marks.jump = Jump::DalSegnoAlCoda;
    Section coda({Block(4, c)}, "Coda");
    coda.blockList[0].marks.coda = true;
    coda.blockList[0].marks.fine = true;
    doc.sectionList = {a, bridge, coda};
    return doc;
}

// Spells the playing order as section name and block number from 1, each followed by a space:
// section 0, block 2 becomes "A3 ". A section without a name shows as "?".
std::string order(const Document& doc) {
    std::string out;
    for (const BlockPlace& at : playingOrder(doc)) {
        out += doc.sectionList[at.section].name.value_or("?") + std::to_string(at.block + 1) + " ";
    }
    return out;
}

TEST(DocumentForm, TheXmlFormatKeepsItAndWritesItOnlyWhereSet) {
    const Document doc = formRich();
    const std::string xml = writeXML(doc);
    EXPECT_NE(xml.find("<section name=\"B\" timesignature=\"3\">"), std::string::npos);
    // The whole element is matched, so a mark that is not set must not be written as an attribute.
    EXPECT_NE(xml.find("<marks repeatstart=\"yes\" segno=\"yes\" />"), std::string::npos);
    EXPECT_NE(xml.find("<marks ending=\"1\" repeatend=\"2\" />"), std::string::npos);
    EXPECT_NE(xml.find("<notes>rit.</notes><marks jump=\"D.S. al Coda\" />"), std::string::npos);
    EXPECT_EQ(parseXML(xml, "form.qbml"), doc);

    // Equality sees every mark.
    Document other = doc;
    // One field is changed at a time from a fresh copy, so each inequality rests on that field
    // alone.
    other.sectionList[0].blockList[2].marks.repeatEnd = 3;
    EXPECT_FALSE(other == doc);
    other = doc;
    other.sectionList[1].timeSignature.reset();
    EXPECT_FALSE(other == doc);
}

TEST(DocumentForm, ReadingRefusesWhatTheFormCannotHoldWithFileAndLine) {
    const auto error = [](const std::string& body) {
        try {
            parseXML("<quillbar>\n<section name=\"A\">\n" + body + "</section></quillbar>",
                     "songs/form.qbml");
        } catch (const Error& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(error("<block><length>4</length>\n<marks repeatend=\"100\" /></block>"),
              "songs/form.qbml, line 4: A repeat is played 2 to 99 times, not \"100\".");
    // A count too large for an int is refused like any other, not cast.
    EXPECT_EQ(error("<block><length>4</length><marks repeatend=\"21474836470\" /></block>"),
              "songs/form.qbml, line 3: A repeat is played 2 to 99 times, not \"21474836470\".");
    // A fraction is refused rather than cut down to a valid 2.
    EXPECT_EQ(error("<block><length>4</length><marks repeatend=\"2.5\" /></block>"),
              "songs/form.qbml, line 3: A repeat is played 2 to 99 times, not \"2.5\".");
    EXPECT_EQ(error("<block><length>4</length><marks ending=\"0\" /></block>"),
              "songs/form.qbml, line 3: Endings are numbered 1 to 9: \u201C0\u201D.");
    EXPECT_EQ(error("<block><length>4</length><marks jump=\"D.S. al Segno\" /></block>"),
              "songs/form.qbml, line 3: The jump \"D.S. al Segno\" is none of D.S., D.S. al "
              "Coda, D.S. al Fine, D.C., D.C. al Coda and D.C. al Fine.");
    std::string many;
    for (int i = 0; i <= music::maxJumps; ++i) {
        many += "<block><length>1</length><marks jump=\"D.C.\" /></block>\n";
    }
    EXPECT_EQ(error(many), "songs/form.qbml, line 67: A song has at most 64 jumps.");
}

TEST(DocumentForm, PlayingOrderBarsAndUnrolling) {
    const Document doc = formRich();
    // The first pass takes ending A3, the second A4, where To Coda is still ignored. After the
    // bridge the D.S. pass goes straight to A4, without repeating, and on to the coda.
    EXPECT_EQ(order(doc), "A1 A2 A3 A1 A2 A4 B1 B2 A1 A2 A4 Coda1 ");
    // 8 bars of A twice with endings (6 blocks of a bar), 2 bars of 3/4, A again to the coda.
    EXPECT_DOUBLE_EQ(barsPlayed(doc), 12);

    // Each pass through a section becomes a section of its own, so the three passes through A give
    // three copies, and 3+3+2+3+1 blocks match the 12 played.
    const Document flat = unrolled(doc);
    std::string sections;
    for (const Section& section : flat.sectionList) {
        sections +=
            section.name.value_or("?") + ":" + std::to_string(section.blockList.size()) + " ";
        for (const Block& block : section.blockList) {
            EXPECT_TRUE(block.marks.empty());
            // The played-out blocks share the copy's listed chords.
            EXPECT_TRUE(block.chord == flat.chordList[0] || block.chord == flat.chordList[1]);
        }
    }
    EXPECT_EQ(sections, "A:3 A:3 B:2 A:3 Coda:1 ");
    // Index 2 is the bridge, after two copies of A, and it keeps its own time signature.
    EXPECT_EQ(flat.sectionList[2].timeSignature, 3);
}

TEST(DocumentForm, AFormThatCannotBeFollowedNamesItsBlock) {
    Document doc = formRich();
    // Takes away the only coda, so the To Coda on A4 has no target. The message names that block,
    // not B2 where the jump stands.
    doc.sectionList[2].blockList[0].marks.coda = false;
    try {
        playingOrder(doc);
        ADD_FAILURE() << "followed";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(),
                     "Section \u201CA\u201D, block 4: \u201CTo Coda\u201D has no coda to go to.");
    }
}

}  // namespace
}  // namespace quillbar
