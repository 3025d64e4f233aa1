#include "music/chord_symbol.h"

#include <gtest/gtest.h>

#include "music/key.h"
#include "music/transpose.h"
#include "music/voicing_table.h"

namespace quillbar::music {
namespace {

std::string joined(const std::optional<std::vector<std::string>>& list) {
    std::string text;
    for (std::size_t i = 0; list && i < list->size(); ++i) {
        text += (i ? "," : "") + (*list)[i];
    }
    return text;
}

// One reading of chord names for every part that reads them: the chord a name stands for, and
// what the transposition, the song's key and the voicing table make of it. A name that is no
// chord's is left as it is, suggests no key and gets no voicings.
TEST(ChordSymbol, OneReadingForEveryUse) {
    struct Case {
        const char* name;
        const char* root;
        const char* quality;
        const char* bass;
        const char* upTwo;  // transposed from C to D
        const char* key;    // the key the chord suggests
        const char* piano;  // the table's piano voicing, "" for none
    };
    const Case cases[] = {
        {"C", "C", "", nullptr, "D", "C", "C,E,G"},
        {"B♭m7/F", "B♭", "m7", "F", "Cm7/G", "B♭m", "F,B♭,D♭,F,A♭"},
        {"Bbm7/F", "B♭", "m7", "F", "Cm7/G", "B♭m", "F,B♭,D♭,F,A♭"},
        {"Bb", "B♭", "", nullptr, "C", "B♭", "B♭,D,F"},
        {"F##", "F♯♯", "", nullptr, "A", "F♯♯", "G,B,D"},  // sounds G; written plainly when moved
        {"C♭♭m", "C♭♭", "m", nullptr, "Cm", "C♭♭m", "B♭,D♭,F"},
        {"Cmaj7#11", "C", "maj7#11", nullptr, "Dmaj7#11", "C", ""},
        {"D/F#", "D", "", "F♯", "E/G♯", "D", "F♯,D,F♯,A"},
        {"C6/9", "C", "6/9", nullptr, "D6/9", "C", ""},  // 9 is no bass note
        {"C/X", "C", "/X", nullptr, "D/X", "C", ""},
        {"G7(b9)", "G", "7(b9)", nullptr, "A7(b9)", "G", ""},
        // The spellings of the third that the voicing table knows are read alike everywhere.
        {"Cma7", "C", "ma7", nullptr, "Dma7", "C", "C,E,G,B"},
        {"Cj7", "C", "j7", nullptr, "Dj7", "C", "C,E,G,B"},
        {"Cmajor", "C", "major", nullptr, "Dmajor", "C", "C,E,G"},
        {"Cdom7", "C", "dom7", nullptr, "Ddom7", "C", "C,E,G,B♭"},
        {"C-7", "C", "-7", nullptr, "D-7", "Cm", "C,E♭,G,B♭"},
        {"Cmin", "C", "min", nullptr, "Dmin", "Cm", "C,E♭,G"},
        {"Cmadd9", "C", "madd9", nullptr, "Dmadd9", "Cm", ""},
        {"Eno3", "E", "no3", nullptr, "F♯no3", "E", ""},
        {"Bo7", "B", "o7", nullptr, "C♯o7", "B", "B,D,F,G♯"},
    };
    // Words, names without a root, and roots the program does not name.
    const char* const noChords[] = {"Bridge", "Coda", "Amazing", "Dmajestic",
                                    "N.C.",   "H7",   "c",       ""};

    const Transposition up(Key{}, 2);
    for (const char* name : noChords) {
        EXPECT_FALSE(parseChordSymbol(name)) << name;
        EXPECT_FALSE(up.name(name)) << name;
        EXPECT_FALSE(suggestGuitarVoicing(name)) << name;
        EXPECT_FALSE(suggestPianoVoicing(name)) << name;
    }
    for (const Case& c : cases) {
        const std::optional<ChordSymbol> chord = parseChordSymbol(c.name);
        ASSERT_TRUE(chord) << c.name;
        EXPECT_EQ(noteName(chord->root), c.root) << c.name;
        EXPECT_EQ(chord->quality, c.quality) << c.name;
        EXPECT_EQ(chord->bass ? noteName(*chord->bass) : "", c.bass ? c.bass : "") << c.name;
        EXPECT_EQ(up.name(c.name), c.upTwo) << c.name;
        EXPECT_EQ(keyName(keyOfChord(*chord)), c.key) << c.name;
        EXPECT_EQ(joined(suggestPianoVoicing(c.name)), c.piano) << c.name;
        // Written back with signs: the root and bass as notes, the quality as it was written.
        EXPECT_EQ(parseChordSymbol(chordSymbolText(*chord)), chord) << c.name;
    }
}

}  // namespace
}  // namespace quillbar::music
