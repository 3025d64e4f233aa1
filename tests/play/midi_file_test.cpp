// The MIDI file of a performance, read back.

#include "play/midi_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "common/error.h"
#include "songs.h"

namespace quillbar::play {
namespace {

std::string text(const MidiEvent& event) {
    return {event.data.begin(), event.data.end()};
}

std::vector<std::pair<long, std::string>> metaTexts(const std::vector<MidiEvent>& track, int type) {
    std::vector<std::pair<long, std::string>> out;
    for (const MidiEvent& event : track) {
        if (event.status == 0xFF && event.metaType == type) {
            out.emplace_back(event.tick, text(event));
        }
    }
    return out;
}

TEST(MidiFile, APerformanceReadsBackExactly) {
    const Performance p = perform(aaba(), {.tempo = 96});
    const MidiFile file = readMidiFile(midiFile(p, "AABA"));
    EXPECT_EQ(file.format, 1);
    EXPECT_EQ(file.division, 480);
    ASSERT_EQ(file.tracks.size(), 4u);

    // The first track: title, tempo (625000 µs to the quarter is 96 bpm), time signatures,
    // markers and chord names.
    const std::vector<MidiEvent>& conductor = file.tracks[0];
    EXPECT_EQ(metaTexts(conductor, 0x03), (std::vector<std::pair<long, std::string>>{{0, "AABA"}}));
    const MidiEvent tempo{0, 0xFF, 0x51, {0x09, 0x89, 0x68}};
    EXPECT_EQ(conductor[1], tempo);
    std::vector<std::pair<long, int>> signatures;
    for (const MidiEvent& event : conductor) {
        if (event.metaType == 0x58) {
            EXPECT_EQ(event.data, (std::vector<std::uint8_t>{event.data[0], 2, 24, 8}));
            signatures.emplace_back(event.tick, event.data[0]);
        }
    }
    EXPECT_EQ(signatures, p.timeSignatures);
    EXPECT_EQ(metaTexts(conductor, 0x06), p.markers);
    EXPECT_EQ(metaTexts(conductor, 0x01), p.chordNames);
    EXPECT_EQ(conductor.back(), (MidiEvent{p.endTick, 0xFF, 0x2F, {}}));

    // The instruments: their names and programs, then every note as performed.
    const std::vector<std::pair<std::string, int>> instruments{
        {"Piano", 0}, {"Bass", 32}, {"Click", -1}};
    std::vector<NoteEvent> notes;
    for (std::size_t t = 1; t < 4; ++t) {
        const std::vector<MidiEvent>& track = file.tracks[t];
        SCOPED_TRACE(t);
        EXPECT_EQ(text(track[0]), instruments[t - 1].first);
        if (instruments[t - 1].second >= 0) {
            EXPECT_EQ(track[1].status & 0xF0, 0xC0);
            EXPECT_EQ(track[1].data[0], instruments[t - 1].second);
        }
        std::map<int, std::pair<long, int>> sounding;  // key: (tick, velocity)
        for (const MidiEvent& event : track) {
            const int kind = event.status & 0xF0, channel = event.status & 0x0F;
            if (kind == 0x90) {
                EXPECT_FALSE(sounding.contains(event.data[0])) << event.tick;
                sounding[event.data[0]] = {event.tick, event.data[1]};
            } else if (kind == 0x80) {
                ASSERT_TRUE(sounding.contains(event.data[0])) << event.tick;
                const auto [start, velocity] = sounding[event.data[0]];
                notes.push_back({start, event.tick - start, channel, event.data[0], velocity});
                sounding.erase(event.data[0]);
            }
        }
        EXPECT_TRUE(sounding.empty());
    }
    std::sort(notes.begin(), notes.end(), [](const NoteEvent& a, const NoteEvent& b) {
        return std::tie(a.tick, a.channel, a.key) < std::tie(b.tick, b.channel, b.key);
    });
    EXPECT_EQ(notes, p.notes);
}

TEST(MidiFile, TheReaderRefusesWhatIsNoMidiFile) {
    const std::string good = midiFile(perform(aaba()));
    EXPECT_THROW(readMidiFile("RIFF...."), Error);
    EXPECT_THROW(readMidiFile(good.substr(0, good.size() - 3)), Error);
    // Running status: two note-ons under one status byte.
    const std::string running = std::string("MThd\0\0\0\x06\0\0\0\x01\x01\xE0", 14) + "MTrk" +
                                std::string("\0\0\0\x0B\0\x90\x3C\x40\x0A\x3E\x40\0\xFF\x2F\0", 15);
    const MidiFile file = readMidiFile(running);
    ASSERT_EQ(file.tracks[0].size(), 3u);
    EXPECT_EQ(file.tracks[0][1], (MidiEvent{10, 0x90, 0, {0x3E, 0x40}}));
}

}  // namespace
}  // namespace quillbar::play
