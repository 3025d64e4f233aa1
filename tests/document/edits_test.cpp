// The document's editing rules: each edit's result on a small song, and what each refuses, leaving
// the song as it was.

#include "document/edits.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quillbar {
namespace {

// C and G listed; verse plays C, G, C (the two C blocks share the listed chord, the G block holds
// a copy of it, as a document read back from a file may); chorus plays G.
Document song() {
    auto c = std::make_shared<Chord>("C", VoicingMap{{"guitar", {"x", "3", "2", "0", "1", "0"}}});
    auto g = std::make_shared<Chord>("G");
    Document doc({c, g});
    doc.sectionList.emplace_back(
        std::vector<Block>{Block(4, c), Block(2, std::make_shared<Chord>(*g)), Block(2, c)},
        "Verse");
    doc.sectionList.emplace_back(std::vector<Block>{Block(8, g, "loud")}, "Chorus");
    return doc;
}

std::vector<std::string> chordNames(const Document& doc) {
    std::vector<std::string> names;
    for (const ChordPtr& chord : doc.chordList) {
        names.push_back(chord->name);
    }
    return names;
}

// The chord each block plays, by name ("-" for none), section by section.
std::string played(const Document& doc) {
    std::string out;
    for (const Section& section : doc.sectionList) {
        out += section.name.value_or("") + ":";
        for (const Block& block : section.blockList) {
            out += " " + (block.chord ? block.chord->name : std::string("-"));
        }
        out += ";";
    }
    return out;
}

struct Case {
    const char* what;
    std::function<void(Document&)> edit;
    std::vector<std::string> chords;
    std::string blocks;
};

TEST(Edits, ChangeTheSongAsTheEditorShowsThem) {
    const Case cases[] = {
        {"add a chord",
         [](Document& d) { edits::addChord(d, Chord("Am")); },
         {"C", "G", "Am"},
         "Verse: C G C;Chorus: G;"},
        {"rename a chord renames its blocks, shared or copied",
         [](Document& d) { EXPECT_EQ(edits::updateChord(d, 1, Chord("G7")), 2u); },
         {"C", "G7"},
         "Verse: C G7 C;Chorus: G7;"},
        {"remove a chord clears its blocks",
         [](Document& d) { edits::removeChord(d, 0); },
         {"G"},
         "Verse: - G -;Chorus: G;"},
        {"move a chord",
         [](Document& d) { edits::moveChord(d, 0, 1); },
         {"G", "C"},
         "Verse: C G C;Chorus: G;"},
        {"add a section",
         [](Document& d) { edits::addSection(d, "Bridge"); },
         {"C", "G"},
         "Verse: C G C;Chorus: G;Bridge:;"},
        {"rename a section",
         [](Document& d) { edits::renameSection(d, 0, "Intro"); },
         {"C", "G"},
         "Intro: C G C;Chorus: G;"},
        {"move a section",
         [](Document& d) { edits::moveSection(d, 1, 0); },
         {"C", "G"},
         "Chorus: G;Verse: C G C;"},
        {"remove a section",
         [](Document& d) { edits::removeSection(d, 0); },
         {"C", "G"},
         "Chorus: G;"},
        {"add a block",
         [](Document& d) { edits::addBlock(d, 1, Block(0.5)); },
         {"C", "G"},
         "Verse: C G C;Chorus: G -;"},
        {"update a block",
         [](Document& d) { edits::updateBlock(d, 0, 1, Block(2, d.chordList[0])); },
         {"C", "G"},
         "Verse: C C C;Chorus: G;"},
        {"move a block last",
         [](Document& d) { edits::moveBlock(d, 0, 0, 2); },
         {"C", "G"},
         "Verse: G C C;Chorus: G;"},
        {"remove a block",
         [](Document& d) { edits::removeBlock(d, 0, 1); },
         {"C", "G"},
         "Verse: C C;Chorus: G;"},
    };
    for (const Case& c : cases) {
        Document doc = song();
        c.edit(doc);
        EXPECT_EQ(chordNames(doc), c.chords) << c.what;
        EXPECT_EQ(played(doc), c.blocks) << c.what;
    }
}

TEST(Edits, RenamedChordKeepsItsVoicingsSharedWithItsBlocks) {
    Document doc = song();
    Chord edited = *doc.chordList[0];
    edited.name = "C6";
    edits::updateChord(doc, 0, edited);
    EXPECT_EQ(doc.sectionList[0].blockList[0].chord, doc.chordList[0]);
    EXPECT_EQ(doc.sectionList[0].blockList[2].chord, doc.chordList[0]);
    EXPECT_TRUE(doc.chordList[0]->voicings.contains("guitar"));
}

TEST(Edits, RefusedEditsLeaveTheSongAsItWas) {
    struct Refused {
        const char* what;
        std::function<void(Document&)> edit;
        std::string message;  // empty: a caller's mistake, not a message for the user
    };
    const Refused cases[] = {
        {"a chord without a name", [](Document& d) { edits::addChord(d, Chord("")); },
         "A chord needs a name."},
        {"renaming a chord to nothing", [](Document& d) { edits::updateChord(d, 0, Chord("")); },
         "A chord needs a name."},
        {"a section without a name", [](Document& d) { edits::addSection(d, ""); },
         "A section needs a name."},
        {"a second section of a name", [](Document& d) { edits::addSection(d, "Chorus"); },
         "There is a section named \u201CChorus\u201D already."},
        {"renaming a section to its own name",
         [](Document& d) { edits::renameSection(d, 0, "Verse"); },
         "There is a section named \u201CVerse\u201D already."},
        {"renaming onto another section", [](Document& d) { edits::renameSection(d, 0, "Chorus"); },
         "There is a section named \u201CChorus\u201D already."},
        {"a block of no beats", [](Document& d) { edits::addBlock(d, 0, Block(0)); },
         "A block lasts more than zero beats and at most 10000; 0 is not a length."},
        {"a block too long",
         [](Document& d) { edits::updateBlock(d, 0, 0, Block(maxBlockBeats + 1)); },
         "A block lasts more than zero beats and at most 10000; 10001 is not a length."},
        {"a repeat played once",
         [](Document& d) {
             music::Marks m;
             m.repeatEnd = 1;
             edits::setMarks(d, 0, 0, m);
         },
         "A repeat is played 2 to 99 times, not 1."},
        {"an ending numbered 10",
         [](Document& d) {
             music::Marks m;
             m.ending = {10};
             edits::setMarks(d, 0, 0, m);
         },
         "Endings are numbered 1 to 9: \u201C10\u201D."},
        {"a section of 65 beats to the bar",
         [](Document& d) { edits::setSectionTimeSignature(d, 0, 65); },
         "A bar has 1 to 64 beats, not 65."},
        {"no such chord", [](Document& d) { edits::removeChord(d, 2); }, ""},
        {"no such block", [](Document& d) { edits::moveBlock(d, 1, 0, 1); }, ""},
        {"no such section", [](Document& d) { edits::addBlock(d, 2, Block(1)); }, ""},
    };
    for (const Refused& c : cases) {
        Document doc = song();
        try {
            c.edit(doc);
            ADD_FAILURE() << c.what << " was not refused";
        } catch (const Error& error) {
            EXPECT_EQ(error.what(), c.message) << c.what;
        } catch (const std::out_of_range&) {
            EXPECT_EQ(c.message, "") << c.what;
        }
        EXPECT_EQ(doc, song()) << c.what;
    }
}

}  // namespace
}  // namespace quillbar
