#pragma once

// Standard MIDI Files: a performance written as format 1, and read back.
//
// The file has four tracks: the first holds the song's title, the tempo, the time signatures, a
// marker where each section starts and a text event with each chord's name; then the piano
// (General MIDI program 1, Acoustic Grand Piano) on channel 1, the bass (program 33, Acoustic
// Bass) on channel 2 and the click on channel 10, the percussion channel.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "play/performance.h"

namespace quillbar::play {

inline constexpr int pianoProgram = 0, bassProgram = 32;

// The bytes of the performance as a Standard MIDI File; `title` names the first track.
std::string midiFile(const Performance& performance, const std::string& title = "");

// One event of a track read back, at its tick counted from the start.
struct MidiEvent {
    long tick;
    std::uint8_t status;             // 0x80..0xEF with the channel, 0xFF for a meta event
    std::uint8_t metaType;           // the meta event's type, else 0
    std::vector<std::uint8_t> data;  // the channel message's data bytes, or the meta event's
    friend bool operator==(const MidiEvent&, const MidiEvent&) = default;
};

struct MidiFile {
    int format = 0;
    int division = 0;  // ticks to the quarter note
    std::vector<std::vector<MidiEvent>> tracks;
};

// A Standard MIDI File's header and tracks (running status read, SysEx events kept as status 0xF0
// or 0xF7 with their data). Throws Error for a file that is not one or is cut short.
MidiFile readMidiFile(std::string_view bytes);

}  // namespace quillbar::play
