#include "music/voicing_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace quillbar::music {
namespace {

using VoicingList = std::vector<std::string>;

std::optional<int> notePitch(const std::string& note) {
    const std::optional<Note> parsed = parseNote(note);
    return parsed ? std::optional<int>(pitchClass(*parsed)) : std::nullopt;
}

// The open strings, low E first, as pitch classes from C.
constexpr int openStrings[] = {4, 9, 2, 7, 11, 4};

// The note names the piano chart has keys for.
const std::set<std::string> chartNotes = {"A",  "A♯", "B♭", "B",  "C",  "C♯", "D♭", "D", "D♯",
                                          "E♭", "E",  "F",  "F♯", "G♭", "G",  "G♯", "A♭"};

struct QualityCase {
    const char* quality;
    std::vector<int> intervals;  // the third, or what stands for it, second
};

const QualityCase qualities[] = {
    {"", {0, 4, 7}},         {"m", {0, 3, 7}},         {"7", {0, 4, 7, 10}},
    {"maj7", {0, 4, 7, 11}}, {"m7", {0, 3, 7, 10}},    {"dim", {0, 3, 6}},
    {"dim7", {0, 3, 6, 9}},  {"m7♭5", {0, 3, 6, 10}},  {"aug", {0, 4, 8}},
    {"sus2", {0, 2, 7}},     {"sus4", {0, 5, 7}},      {"6", {0, 4, 7, 9}},
    {"m6", {0, 3, 7, 9}},    {"9", {0, 4, 7, 10, 14}}, {"add9", {0, 4, 7, 14}},
};

const std::pair<const char*, int> roots[] = {
    {"C", 0},  {"C♯", 1}, {"D♭", 1}, {"D", 2},  {"E♭", 3}, {"E", 4},   {"F", 5},
    {"F♯", 6}, {"G♭", 6}, {"G", 7},  {"A♭", 8}, {"A", 9},  {"B♭", 10}, {"B", 11},
};

// Every shape of the table sounds only the chord's notes, holds its root and third (or
// suspension), stays within four frets, and every piano voicing gives the chord's notes in root
// position, with names the piano chart can draw.
TEST(VoicingTable, EveryShapeSoundsItsChord) {
    for (const auto& [root, rootPitch] : roots) {
        for (const QualityCase& quality : qualities) {
            const std::string name = std::string(root) + quality.quality;
            std::set<int> chordPitches;
            for (int interval : quality.intervals) {
                chordPitches.insert((rootPitch + interval) % 12);
            }

            const std::optional<VoicingList> guitar = suggestGuitarVoicing(name);
            ASSERT_TRUE(guitar) << name;
            ASSERT_EQ(guitar->size(), 6u) << name;
            std::set<int> sounded;
            int lowest = 99;
            int highest = 0;
            for (std::size_t string = 0; string < 6; ++string) {
                const std::string& mark = (*guitar)[string];
                if (mark == "x") {
                    continue;
                }
                const int fret = std::stoi(mark);
                ASSERT_GE(fret, 0) << name;
                sounded.insert((openStrings[string] + fret) % 12);
                if (fret > 0) {
                    lowest = std::min(lowest, fret);
                    highest = std::max(highest, fret);
                }
            }
            EXPECT_TRUE(std::includes(chordPitches.begin(), chordPitches.end(), sounded.begin(),
                                      sounded.end()))
                << name << " sounds a note outside the chord";
            EXPECT_TRUE(sounded.contains(rootPitch)) << name;
            EXPECT_TRUE(sounded.contains((rootPitch + quality.intervals[1]) % 12)) << name;
            EXPECT_LE(highest - lowest, 4) << name;

            const std::optional<VoicingList> piano = suggestPianoVoicing(name);
            ASSERT_TRUE(piano) << name;
            ASSERT_EQ(piano->size(), quality.intervals.size()) << name;
            for (std::size_t i = 0; i < piano->size(); ++i) {
                EXPECT_TRUE(chartNotes.contains((*piano)[i])) << name << ": " << (*piano)[i];
                EXPECT_EQ(notePitch((*piano)[i]), (rootPitch + quality.intervals[i]) % 12) << name;
            }
        }
    }
}

TEST(VoicingTable, GivesTheFamiliarShapesAndSpellings) {
    using Expected = std::pair<std::string, std::string>;  // guitar, piano; "" for none
    const std::pair<const char*, Expected> cases[] = {
        {"C", {"x,3,2,0,1,0", "C,E,G"}},
        {"Am7", {"x,0,2,0,1,0", "A,C,E,G"}},
        {"F", {"1,3,3,2,1,1", "F,A,C"}},          // barre on the low E string
        {"B♭m7", {"x,1,3,1,2,1", "B♭,D♭,F,A♭"}},  // on the A string, which lies lower
        {"Bbm7", {"x,1,3,1,2,1", "B♭,D♭,F,A♭"}},  // as typed, before parseName
        {"Ebmaj7", {"x,6,8,7,8,6", "E♭,G,B♭,D"}},
        {"Cm7b5", {"x,3,4,3,4,x", "C,E♭,G♭,B♭"}},
        {"A♭m", {"4,6,6,4,4,4", "A♭,B,E♭"}},  // C♭ has no key: B
        {"F♯dim7", {"x,9,10,11,10,11", "F♯,A,C,D♯"}},
        {"Csus", {"x,3,5,5,6,3", "C,F,G"}},
        {"G+", {"3,x,5,4,4,3", "G,B,D♯"}},
        {"D9", {"x,5,4,5,5,5", "D,F♯,A,C,E"}},
        {"C/G", {"", "G,C,E,G"}},  // slash bass below, on the piano only
        {"D/F#", {"", "F♯,D,F♯,A"}},
        {"C13", {"", ""}},  // a quality the table does not know
        {"H7", {"", ""}},
        {"C/X", {"", ""}},
        {"", {"", ""}},
    };
    const auto joined = [](const std::optional<VoicingList>& list) {
        std::string text;
        for (std::size_t i = 0; list && i < list->size(); ++i) {
            text += (i ? "," : "") + (*list)[i];
        }
        return text;
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(joined(suggestGuitarVoicing(name)), expected.first) << name;
        EXPECT_EQ(joined(suggestPianoVoicing(name)), expected.second) << name;
    }
}

}  // namespace
}  // namespace quillbar::music
