#pragma once

// A performance of a chart: the notes a backing band plays from it, timed in MIDI ticks. The piano
// sounds each block's chord as voiced on the chart, the bass its bass note, a click keeps the
// beats and counts the song in. The MIDI and audio writers and the editor's playback all play
// this one list of events.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/report.h"
#include "document/document.h"

namespace quillbar::play {

// A beat of the chart is a quarter note of this many ticks.
inline constexpr int ticksPerQuarter = 480;
// MIDI channels, counted from 0: the click is on channel 10 of General MIDI, the percussion.
inline constexpr int pianoChannel = 0, bassChannel = 1, clickChannel = 9;
// What a tempo text that is not a number plays at.
inline constexpr double defaultTempo = 120;
// The tempi a performance may ask for, in beats per minute.
inline constexpr double minTempo = 10, maxTempo = 600;
inline constexpr int maxCountIn = 2;

struct Options {
    std::optional<double> tempo = std::nullopt;  // beats per minute; overrides the document's
    int countIn = 1;                             // bars of clicks before the song: 0, 1 or 2
    bool click = true;
    // Play only this section (its place in sectionList), for a loop.
    std::optional<std::size_t> section = std::nullopt;
};

// One note: the key is held from `tick` for `duration` ticks on `channel`.
struct NoteEvent {
    long tick;
    long duration;
    int channel;
    int key;
    int velocity;
    friend bool operator==(const NoteEvent&, const NoteEvent&) = default;
};

// Where the cursor is: from `tick` on, the block at (section, block) of the document is sounding.
struct Cue {
    long tick;
    std::size_t section;
    std::size_t block;
    friend bool operator==(const Cue&, const Cue&) = default;
};

struct Performance {
    double bpm = defaultTempo;     // what it plays at
    int beatsPerBar = 4;           // the song's (sections may differ: see timeSignatures)
    std::vector<NoteEvent> notes;  // by tick, then channel, then key
    std::vector<Cue> cues;         // one per block played, in order
    std::vector<std::pair<long, int>> timeSignatures;      // (tick, beats to the bar)
    std::vector<std::pair<long, std::string>> markers;     // (tick, section name)
    std::vector<std::pair<long, std::string>> chordNames;  // (tick, chord name as written)
    long songTick = 0;                                     // where the song starts (after count-in)
    long endTick = 0;                                      // the end of the last block
    Report report;  // what was played otherwise than written, e.g. a tempo that is no number
};

// The performance of the document as played in its playing order (or of one section's blocks, in
// the order they are played, when options.section is set). Throws Error as playingOrder does for a
// form that cannot be followed, and for options out of bounds.
Performance perform(const Document& doc, const Options& options = {});

// The time of a tick, in seconds from the start, at the performance's tempo.
double secondsAt(const Performance& performance, long tick);

// The tempo a document's tempo text gives: the first number in it, after its equals sign if it
// has one ("120", "96 bpm", "1/4 = 96" read 120, 96, 96), or nothing when it has none or one out
// of bounds.
std::optional<double> tempoOf(const std::string& text);

// Throws Error when `bpm` is outside minTempo to maxTempo (or not a number).
void checkTempo(double bpm);

}  // namespace quillbar::play
