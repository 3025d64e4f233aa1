// The performance of a chart: which keys sound on which channel at which tick.

#include "play/performance.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "common/error.h"
#include "songs.h"

namespace quillbar::play {
namespace {

const char* channelName(int channel) {
    return channel == pianoChannel ? "piano" : channel == bassChannel ? "bass" : "click";
}

// One line for each tick and channel: the keys struck, and how long they are held.
std::string table(const Performance& p) {
    std::map<std::pair<long, int>, std::string> rows;
    for (const NoteEvent& n : p.notes) {
        std::string& row = rows[{n.tick, n.channel}];
        row += " " + std::to_string(n.key) + "/" + std::to_string(n.duration);
    }
    std::ostringstream out;
    for (const auto& [at, keys] : rows) {
        out << at.first << " " << channelName(at.second) << keys << "\n";
    }
    return out.str();
}

TEST(Performance, AnAabaSongWithEndingsAndACountIn) {
    const Performance p = perform(aaba());
    EXPECT_EQ(table(p),
              // Count-in: a bar of the first section's four beats, the first accented.
              "0 click 76/120\n"
              "480 click 77/120\n"
              "960 click 77/120\n"
              "1440 click 77/120\n"
              // A, first time: C as voiced, each note above the one before from middle C.
              "1920 piano 64/1920 67/1920 72/1920\n"
              "1920 bass 36/1920\n"
              "1920 click 76/120\n"
              "2400 click 77/120\n"
              "2880 click 77/120\n"
              "3360 click 77/120\n"
              // First ending: G7's guitar pitches over standard tuning.
              "3840 piano 43/960 47/960 50/960 55/960 59/960 65/960\n"
              "3840 bass 31/960\n"
              "3840 click 76/120\n"
              "4320 click 77/120\n"
              "4800 piano 64/1920 67/1920 72/1920\n"
              "4800 bass 36/1920\n"
              "4800 click 76/120\n"
              "5280 click 77/120\n"
              "5760 click 77/120\n"
              "6240 click 77/120\n"
              // Second ending: F from its name; it starts on the third beat of the grid's bar.
              "6720 piano 65/960 69/960 72/960\n"
              "6720 bass 29/960\n"
              "6720 click 77/120\n"
              "7200 click 77/120\n"
              // The bridge in 3/4: N.C. is silent but for the click.
              "7680 click 76/120\n"
              "8160 click 77/120\n"
              "8640 click 77/120\n"
              // Am/E over two bars: struck on each bar, the slash bass below.
              "9120 piano 69/1440 72/1440 76/1440\n"
              "9120 bass 28/1440\n"
              "9120 click 76/120\n"
              "9600 click 77/120\n"
              "10080 click 77/120\n"
              "10560 piano 69/1440 72/1440 76/1440\n"
              "10560 bass 28/1440\n"
              "10560 click 76/120\n"
              "11040 click 77/120\n"
              "11520 click 77/120\n"
              // D.S. al Fine: A once more, to the fine at the second ending.
              "12000 piano 64/1920 67/1920 72/1920\n"
              "12000 bass 36/1920\n"
              "12000 click 76/120\n"
              "12480 click 77/120\n"
              "12960 click 77/120\n"
              "13440 click 77/120\n"
              "13920 piano 65/960 69/960 72/960\n"
              "13920 bass 29/960\n"
              "13920 click 77/120\n"
              "14400 click 77/120\n");
    EXPECT_EQ(p.songTick, 1920);
    EXPECT_EQ(p.endTick, 14880);
    EXPECT_EQ(p.bpm, 120);
    EXPECT_EQ(p.report.notes, std::vector<std::string>{
                                  "The tempo \u201CMedium swing\u201D is not a number of beats per "
                                  "minute from 10 to 600: played at 120."});
    const std::vector<Cue> cues{{1920, 0, 0}, {3840, 0, 1}, {4800, 0, 0},  {6720, 0, 2},
                                {7680, 1, 0}, {9120, 1, 1}, {12000, 0, 0}, {13920, 0, 2}};
    EXPECT_EQ(p.cues, cues);
    const std::vector<std::pair<long, int>> signatures{{0, 4}, {7680, 3}, {12000, 4}};
    EXPECT_EQ(p.timeSignatures, signatures);
    const std::vector<std::pair<long, std::string>> markers{
        {1920, "A"}, {4800, "A"}, {7680, "B"}, {12000, "A"}};
    EXPECT_EQ(p.markers, markers);
    ASSERT_EQ(p.chordNames.size(), 8u);
    EXPECT_EQ(p.chordNames[4], (std::pair<long, std::string>{7680, "N.C."}));
    EXPECT_EQ(p.chordNames[5], (std::pair<long, std::string>{9120, "Am/E"}));
    EXPECT_DOUBLE_EQ(secondsAt(p, p.endTick), 14880 / 480.0 * 0.5);
}

TEST(Performance, OptionsTempoClickCountInAndOneSection) {
    Document doc = aaba();
    doc.tempo = "\u2669 = 96";
    EXPECT_EQ(perform(doc).bpm, 96);
    EXPECT_TRUE(perform(doc).report.empty());
    EXPECT_EQ(perform(doc, {.tempo = 150}).bpm, 150);

    // Without the click only the count-in clicks.
    const Performance quiet = perform(doc, {.countIn = 2, .click = false});
    long clicks = 0;
    for (const NoteEvent& n : quiet.notes) {
        clicks += n.channel == clickChannel;
        EXPECT_TRUE(n.channel != clickChannel || n.tick < quiet.songTick);
    }
    EXPECT_EQ(clicks, 8);
    EXPECT_EQ(quiet.songTick, 3840);

    // One section, for a loop: its pass in the playing order, counted in in its own bar.
    const Performance bridge = perform(doc, {.countIn = 1, .section = 1});
    EXPECT_EQ(bridge.songTick, 3 * 480);
    EXPECT_EQ(bridge.endTick, 12 * 480);
    const std::vector<Cue> cues{{1440, 1, 0}, {2880, 1, 1}};
    EXPECT_EQ(bridge.cues, cues);
    EXPECT_EQ(perform(doc, {.section = 0}).cues.size(), 4u);

    EXPECT_THROW(perform(doc, {.countIn = 3}), Error);
    EXPECT_THROW(perform(doc, {.tempo = 0}), Error);
    EXPECT_THROW(perform(doc, {.section = 2}), Error);
}

TEST(Performance, TheTempoIsTheFirstNumberOfTheTempoTextAfterAnEqualsSign) {
    const std::vector<std::pair<std::string, std::optional<double>>> cases{
        {"120", 120},
        {"96 bpm", 96},
        {"\u2669 = 92.5", 92.5},
        {"1/4 = 100", 100},
        {"2/2 = 60 (cut time)", 60},
        {"1/4 =", {}},
        {"Ballad, 60", 60},
        {"Moderato", {}},
        {"", {}},
        {"5", {}},
        {"1000", {}},
        {"120.", 120},
        {"99999999999999", {}},
    };
    for (const auto& [text, bpm] : cases) {
        EXPECT_EQ(tempoOf(text), bpm) << text;
    }
}

TEST(Performance, VoicingsAndNamesSoundAsWritten) {
    struct Case {
        Chord chord;
        std::vector<int> piano;
        int bass;  // -1: none
    };
    const std::vector<Case> cases{
        // A voicing that climbs past an octave, and one spelled with flats.
        {Chord("C9", {{"piano", {"C", "E", "B\u266D", "D"}}}), {60, 64, 70, 74}, 36},
        {Chord("E\u266D", {{"piano", {"G", "B\u266D", "E\u266D"}}}), {67, 70, 75}, 39},
        // The piano voicing wins over the guitar's; the guitar's muted strings are silent.
        {Chord("D", {{"guitar", {"x", "x", "0", "2", "3", "2"}}, {"piano", {"D", "F\u266F", "A"}}}),
         {62, 66, 69},
         38},
        {Chord("D", {{"guitar", {"x", "x", "0", "2", "3", "2"}}}), {50, 57, 62, 66}, 38},
        // Names alone: minor, diminished, augmented, suspended.
        {Chord("Bm7"), {71, 74, 78}, 35},
        {Chord("C\u00B0"), {60, 63, 66}, 36},
        {Chord("Gaug"), {67, 71, 75}, 31},
        {Chord("Asus4"), {69, 74, 76}, 33},
        {Chord("F/C"), {65, 69, 72}, 36},
        // Not a chord: nothing.
        {Chord("Bridge"), {}, -1},
        {Chord("N.C."), {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chord.name);
        auto chord = std::make_shared<Chord>(c.chord);
        Document doc({chord}, {Section({Block(2, chord)})});
        std::vector<int> piano;
        int bass = -1;
        for (const NoteEvent& n : perform(doc, {.countIn = 0, .click = false}).notes) {
            if (n.channel == pianoChannel) {
                piano.push_back(n.key);
            } else if (n.channel == bassChannel) {
                bass = n.key;
            }
        }
        EXPECT_EQ(piano, c.piano);
        EXPECT_EQ(bass, c.bass);
    }
}

}  // namespace
}  // namespace quillbar::play
