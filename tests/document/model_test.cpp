#include <gtest/gtest.h>

#include <functional>

#include "document/document.h"

namespace quillbar {
namespace {

ChordPtr chord(const std::string& name, VoicingMap voicings = {}) {
    return std::make_shared<Chord>(name, std::move(voicings));
}

TEST(Document, NewDocumentHasTheDefaults) {
    const Document document;
    EXPECT_TRUE(document.chordList.empty());
    EXPECT_TRUE(document.sectionList.empty());
    EXPECT_EQ(document.title, "");
    EXPECT_FALSE(document.subtitle);
    EXPECT_FALSE(document.composer);
    EXPECT_FALSE(document.arranger);
    EXPECT_FALSE(document.tempo);
    EXPECT_EQ(document.timeSignature, 4);
    EXPECT_EQ(Document({}, {}, std::nullopt), document);
    EXPECT_EQ(Document({}, {}, ""), document);
}

TEST(VoicingMap, AssigningAgainKeepsThePlace) {
    VoicingMap map{{"guitar", {"x", "3", "2", "0", "1", "0"}}, {"piano", {"C"}}};
    map.set("guitar", {"3", "2", "0", "0", "0", "3"});
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.begin()->first, "guitar");
    EXPECT_EQ(map.begin()->second[0], "3");
}

// The chart's instruments are the entries of the names files give them; other names are kept
// beside them as they are.
TEST(VoicingMap, AnInstrumentIsTheEntryOfItsName) {
    VoicingMap map{{"banjo", {"x"}}};
    for (const Instrument instrument : instruments) {
        EXPECT_EQ(parseInstrument(instrumentName(instrument)), instrument);
        EXPECT_FALSE(map.contains(instrument));
        map.set(instrument, {std::string(instrumentName(instrument))});
        ASSERT_NE(map.find(instrumentName(instrument)), nullptr);
        EXPECT_EQ(*map.find(instrumentName(instrument)), *map.find(instrument));
    }
    EXPECT_EQ(map, (VoicingMap{{"banjo", {"x"}}, {"guitar", {"guitar"}}, {"piano", {"piano"}}}));
    EXPECT_FALSE(parseInstrument("banjo"));
    EXPECT_FALSE(parseInstrument("Guitar"));
}

TEST(Equality, FollowsTheStructure) {
    const VoicingMap guitarThenPiano{{"guitar", {"x", "3", "2", "0", "1", "0"}},
                                     {"piano", {"C", "E", "G"}}};
    const VoicingMap pianoThenGuitar{{"piano", {"C", "E", "G"}},
                                     {"guitar", {"x", "3", "2", "0", "1", "0"}}};
    EXPECT_EQ(Chord("C", guitarThenPiano), Chord("C", pianoThenGuitar));
    EXPECT_NE(Chord("C", guitarThenPiano), Chord("C", {{"piano", {"C", "E", "G"}}}));

    // A block that refers to an equal copy of a chord equals one that refers to the original.
    const ChordPtr c = chord("C", guitarThenPiano);
    EXPECT_EQ(Block(4, c), Block(4, std::make_shared<Chord>(*c)));
    EXPECT_NE(Block(4, c), Block(4));
    EXPECT_NE(Block(4, c, ""), Block(4, c));
    EXPECT_NE(Block(4, c), Block(2, c));
    EXPECT_NE(Section({Block(4)}, "A"), Section({Block(4)}, "B"));

    const auto base = [&] {
        return Document({c, chord("G")}, {Section({Block(4, c), Block(2)}, "Verse")}, "Song");
    };
    EXPECT_EQ(base(), base());
    const std::vector<std::pair<const char*, std::function<void(Document&)>>> changes = {
        {"subtitle empty vs absent", [](Document& d) { d.subtitle = ""; }},
        {"composer", [](Document& d) { d.composer = "Someone"; }},
        {"time signature", [](Document& d) { d.timeSignature = 3; }},
        {"tempo", [](Document& d) { d.tempo = "120"; }},
        {"chord order", [](Document& d) { std::swap(d.chordList[0], d.chordList[1]); }},
        {"block order",
         [](Document& d) {
             auto& blocks = d.sectionList[0].blockList;
             std::swap(blocks[0], blocks[1]);
         }},
        {"one block length", [](Document& d) { d.sectionList[0].blockList[1].length = 2.5; }},
        {"section name", [](Document& d) { d.sectionList[0].name = "Chorus"; }},
        {"extra section", [](Document& d) { d.sectionList.emplace_back(); }},
    };
    for (const auto& [what, change] : changes) {
        Document changed = base();
        change(changed);
        EXPECT_NE(changed, base()) << what;
    }
}

TEST(Document, CopyIsDeepAndKeepsChordsShared) {
    const ChordPtr c = chord("C", {{"piano", {"C", "E", "G"}}});
    Document original({c}, {Section({Block(4, c), Block(4, c)}, "Verse")}, "Song");
    const Document copy = original;
    ASSERT_EQ(copy, original);

    const ChordPtr& copied = copy.chordList[0];
    EXPECT_NE(copied.get(), c.get());
    EXPECT_EQ(copy.sectionList[0].blockList[0].chord.get(), copied.get());
    EXPECT_EQ(copy.sectionList[0].blockList[1].chord.get(), copied.get());

    // Renaming the shared chord shows through every block of the original, and not in the copy.
    c->name = "C7";
    EXPECT_EQ(original.sectionList[0].blockList[1].chord->name, "C7");
    EXPECT_EQ(copy.sectionList[0].blockList[1].chord->name, "C");
    EXPECT_NE(copy, original);
}

}  // namespace
}  // namespace quillbar
