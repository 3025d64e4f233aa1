#include "music/chord_names.h"

#include <gtest/gtest.h>

#include "music/transpose.h"

namespace quillbar::music {
namespace {

Key key(const char* name) {
    return *parseSongKey(name);
}

// Every style of one name in one key: the numbers and numerals read the name against the key.
TEST(ChordNames, ShowsEachNameInEveryStyle) {
    struct Case {
        const char* key;
        const char* written;
        const char* jazz;
        const char* nashville;
        const char* roman;
    };
    const Case cases[] = {
        // The song in G.
        {"G", "G", "G", "1", "I"},
        {"G", "C/E", "C/E", "4/6", "IV/vi"},
        {"G", "D7", "D7", "5⁷", "V7"},
        {"G", "Em7", "E–7", "6m⁷", "vi7"},
        {"G", "B♭", "B♭", "♭3", "♭III"},  // borrowed from the minor key
        {"G", "Bb", "B♭", "♭3", "♭III"},  // as typed
        {"G", "F", "F", "♭7", "♭VII"},
        {"G", "D/F♯", "D/F♯", "5/7", "V/vii"},
        {"G", "C/G", "C/G", "4/1", "IV/I"},
        {"G", "A♭/C", "A♭/C", "♭2/4", "♭II/IV"},
        {"G", "C♯m7♭5", "C♯ø7", "♯4ø⁷", "♯ivø7"},
        // The jazz symbols of the usual qualities.
        {"C", "Cmaj7", "C△7", "1maj⁷", "Imaj7"},
        {"C", "CM7", "C△7", "1maj⁷", "Imaj7"},
        {"C", "CΔ", "C△7", "1maj⁷", "Imaj7"},
        {"C", "Cmaj9", "C△9", "1maj⁹", "Imaj9"},
        {"C", "Dm7", "D–7", "2m⁷", "ii7"},
        {"C", "Dmin7", "D–7", "2m⁷", "ii7"},
        {"C", "D-7", "D–7", "2m⁷", "ii7"},
        {"C", "Dmadd9", "D–add9", "2madd⁹", "iiadd9"},
        {"C", "Cmmaj7", "C–△7", "1mmaj⁷", "imaj7"},
        {"C", "Bm7♭5", "Bø7", "7ø⁷", "viiø7"},
        {"C", "Bm7b5", "Bø7", "7ø⁷", "viiø7"},
        {"C", "Bø", "Bø7", "7ø⁷", "viiø7"},
        {"C", "Bdim", "Bo", "7°", "vii°"},
        {"C", "Bdim7", "Bo7", "7°⁷", "vii°7"},
        {"C", "B°7", "Bo7", "7°⁷", "vii°7"},
        {"C", "Caug", "C+", "1+", "I+"},
        {"C", "G7alt", "G7alt", "5⁷alt", "V7alt"},
        {"C", "G7(b9)", "G7(♭9)", "5⁷(♭⁹)", "V7(♭9)"},
        {"C", "C6/9", "C6/9", "1⁶/⁹", "I6/9"},
        {"C", "Gsus4", "Gsus4", "5sus⁴", "Vsus4"},
        {"C", "Cmajor", "C", "1", "I"},
        {"C", "Comit3", "Comit3", "1omit³", "Iomit3"},
        // A minor key: degrees are counted on the tonic's major scale, so its third is flat; a
        // bass takes the case of the minor key's own triad on its degree.
        {"Am", "Am", "A–", "1m", "i"},
        {"Am", "C", "C", "♭3", "♭III"},
        {"Am", "E7", "E7", "5⁷", "V7"},
        {"Am", "F/A", "F/A", "♭6/1", "♭VI/i"},
        {"Am", "G/B", "G/B", "♭7/2", "♭VII/ii"},
        // A flat key: letters, not pitches, make the degree.
        {"E♭", "A♭", "A♭", "4", "IV"},
        {"E♭", "G♯", "G♯", "♯3", "♯III"},
        {"E♭", "Cm7", "C–7", "6m⁷", "vi7"},
        // Names that are no chords stay as written in every style.
        {"C", "N.C.", "N.C.", "N.C.", "N.C."},
        {"C", "Bridge", "Bridge", "Bridge", "Bridge"},
        {"C", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.written) + " in " + c.key);
        const std::optional<Key> songKey = key(c.key);
        EXPECT_EQ(shownName(c.written, NameStyle::Written, songKey), c.written);
        EXPECT_EQ(shownName(c.written, NameStyle::Jazz, songKey), c.jazz);
        EXPECT_EQ(shownName(c.written, NameStyle::Nashville, songKey), c.nashville);
        EXPECT_EQ(shownName(c.written, NameStyle::Roman, songKey), c.roman);
    }
}

TEST(ChordNames, NumbersNeedAKey) {
    // Without a key a number would be a guess: the name stays as written.
    EXPECT_EQ(shownName("Em7", NameStyle::Nashville, std::nullopt), "Em7");
    EXPECT_EQ(shownName("Em7", NameStyle::Roman, std::nullopt), "Em7");
    EXPECT_EQ(shownName("Em7", NameStyle::Jazz, std::nullopt), "E–7");
    EXPECT_TRUE(needsKey(NameStyle::Nashville));
    EXPECT_FALSE(needsKey(NameStyle::Jazz));
}

TEST(ChordNames, StylesByTheirWords) {
    for (const NameStyleEntry& entry : nameStyles()) {
        EXPECT_EQ(parseNameStyle(entry.id), entry.style);
        EXPECT_EQ(nameStyleEntry(entry.style).id, entry.id);
    }
    EXPECT_EQ(nameStyles().size(), 4u);
    EXPECT_EQ(parseNameStyle("Jazz"), std::nullopt);
    EXPECT_EQ(parseNameStyle(""), std::nullopt);
}

// The shapes under a capo: the key moved down the capo's frets, every fretted string with it;
// an open string or one fretted below the capo cannot be fingered behind it.
TEST(Capo, ShapesMoveDownTheCapoFrets) {
    EXPECT_EQ(keyName(capoShapes(key("E♭"), 3).to()), "C");
    EXPECT_EQ(keyName(capoShapes(key("A"), 2).to()), "G");
    EXPECT_EQ(keyName(capoShapes(key("Bm"), 2).to()), "Am");
    EXPECT_EQ(keyName(capoShapes(key("G"), 1).to()), "F♯");  // not G♭
    EXPECT_EQ(keyName(capoShapes(key("C"), 12).to()), "C");
    EXPECT_EQ(capoShapes(key("E♭"), 3).name("E♭"), "C");
    EXPECT_EQ(capoShapes(key("E♭"), 3).name("B♭7/D"), "G7/B");

    using Marks = std::vector<std::string>;
    EXPECT_EQ(underCapo({"x", "6", "5", "3", "4", "3"}, 3), (Marks{"x", "3", "2", "0", "1", "0"}));
    EXPECT_EQ(underCapo({"x", "X", "5", "5", "5", "5"}, 5), (Marks{"x", "X", "0", "0", "0", "0"}));
    EXPECT_EQ(underCapo({"x", "3", "2", "0", "1", "0"}, 3), std::nullopt);  // open strings
    EXPECT_EQ(underCapo({"x", "6", "5", "3", "4", "2"}, 3), std::nullopt);  // below the capo
    EXPECT_EQ(underCapo({"x", "6", "5", "3", "4", "?"}, 3), std::nullopt);
}

}  // namespace
}  // namespace quillbar::music
