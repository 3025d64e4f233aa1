#include "document/parsers.h"

#include <gtest/gtest.h>

#include "common/error.h"

namespace quillbar {
namespace {

TEST(ParseName, ReplacesFlatsAndSharps) {
    const std::pair<const char*, const char*> cases[] = {
        {"Bb", "B♭"},       {"F#m7", "F♯m7"}, {"Cm7b5", "Cm7♭5"},
        {"Ab/Eb", "A♭/E♭"}, {"B", "B"},       {"B♭", "B♭"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(parseName(input), expected) << input;
        EXPECT_EQ(parseName(parseName(input)), expected) << input;
    }
}

TEST(ParseFingering, ReadsEachInstrument) {
    struct Case {
        const char* text;
        const char* instrument;
        VoicingList expected;
    };
    const Case cases[] = {
        {"x32010", "guitar", {"x", "3", "2", "0", "1", "0"}},
        {"x,3,2,0,1,0", "guitar", {"x", "3", "2", "0", "1", "0"}},
        {"10, 12, 12, 11, 10, 10", "guitar", {"10", "12", "12", "11", "10", "10"}},
        {",,,,,", "guitar", {"", "", "", "", "", ""}},
        {"1,2,3,", "guitar", {"1", ",", "2", ",", "3", ","}},
        {"♭♯x♭♯x", "guitar", {"♭", "♯", "x", "♭", "♯", "x"}},
        {"c,eb,g", "piano", {"C", "E♭", "G"}},
        {"B, d#, f#", "piano", {"B", "D♯", "F♯"}},
        {"b", "piano", {"♭"}},
        {"bb", "piano", {"♭♭"}},
        {"", "piano", {""}},
        {"any, text", "ukulele", {"any, text"}},
        {"x32010", "Guitar", {"x32010"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseFingering(c.text, c.instrument), c.expected)
            << c.text << " " << c.instrument;
    }
}

TEST(ParseFingering, RefusesGuitarVoicingsWithoutSixMarks) {
    for (const char* text : {"x3201", "1,2,3,4,5,6,7", "", "x,3,2"}) {
        try {
            parseFingering(text, "guitar");
            ADD_FAILURE() << text;
        } catch (const Error& error) {
            EXPECT_EQ(error.what(), "Voicing <" + std::string(text) +
                                        "> is malformed. A guitar voicing has six marks, low "
                                        "string first, such as x32010 or x,3,2,0,1,0.");
        }
    }
}

TEST(JoinVoicing, ReadsBackAsTheSameList) {
    const std::pair<VoicingList, const char*> cases[] = {
        {{"x", "3", "2", "0", "1", "0"}, "x,3,2,0,1,0"},
        {{"C", "E", "G"}, "C,E,G"},
        {{""}, ""},
        // One mark and five empty ones would be six characters, read a character a string.
        {{"x", "", "", "", "", ""}, "x,,,,, "},
        {{"", "", "", "", "", "♭"}, ",,,,,♭ "},
        {{"", "", "", "", "", ""}, ",,,,,"},
    };
    for (const auto& [list, text] : cases) {
        EXPECT_EQ(joinVoicing(list), text);
        const char* instrument = list.size() == 6 ? "guitar" : "piano";
        EXPECT_EQ(parseFingering(joinVoicing(list), instrument), list) << text;
    }
}

}  // namespace
}  // namespace quillbar
