// render's MIDI and WAV outputs: the chart played, read back from the files the program writes.

#include <gtest/gtest.h>

#include "play/midi_file.h"
#include "play/synth.h"
#include "play/wav_file.h"
#include "support/run.h"

namespace quillbar {
namespace {

using test::readText;
using test::run;
using test::TempDir;
using test::writeText;

const std::string cli = QUILLBAR_CLI;
const std::string blues = std::string(QUILLBAR_SOURCE_DIR) + "/examples/twelve-bar-blues.qbml";

// Two bars: C, then G with a tempo that is no number.
const char* shortSong =
    "<quillbar><title>Short</title><timesignature>4</timesignature><tempo>Andante</tempo>"
    "<chords><chord><name>C</name></chord><chord><name>G</name></chord></chords>"
    "<section name=\"A\"><block><length>4</length><chord>C</chord></block>"
    "<block><length>4</length><chord>G</chord></block></section></quillbar>";

std::vector<unsigned char> tempoOf(const play::MidiFile& file) {
    for (const play::MidiEvent& event : file.tracks.at(0)) {
        if (event.metaType == 0x51) {
            return {event.data.begin(), event.data.end()};
        }
    }
    return {};
}

// The ticks of the notes struck on a channel.
std::vector<long> strikes(const play::MidiFile& file, int channel) {
    std::vector<long> out;
    for (const auto& track : file.tracks) {
        for (const play::MidiEvent& event : track) {
            if (event.status == (0x90 | channel)) {
                out.push_back(event.tick);
            }
        }
    }
    return out;
}

TEST(CliRenderSound, WritesMidiByTheExtensionWithTheOptions) {
    TempDir dir;
    const std::string mid = (dir / "blues.mid").string();
    auto result = run(cli, {"render", blues, mid});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out + result.err, "");
    play::MidiFile file = play::readMidiFile(readText(mid));
    EXPECT_EQ(file.format, 1);
    ASSERT_EQ(file.tracks.size(), 4u);
    EXPECT_EQ(tempoOf(file), (std::vector<unsigned char>{0x09, 0x89, 0x68}));  // 96 bpm
    // The song's 112 beats after a bar of count-in: 4 + 112 clicks; the piano from the song's
    // first beat.
    EXPECT_EQ(strikes(file, play::clickChannel).size(), 116u);
    EXPECT_EQ(strikes(file, play::pianoChannel).front(), 4 * 480);

    result = run(cli, {"render", blues, "-", "--format", "midi", "--tempo", "120", "--count-in",
                       "0", "--click", "off"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    file = play::readMidiFile(result.out);
    EXPECT_EQ(tempoOf(file), (std::vector<unsigned char>{0x07, 0xA1, 0x20}));  // 120 bpm
    EXPECT_TRUE(strikes(file, play::clickChannel).empty());
    EXPECT_EQ(strikes(file, play::pianoChannel).front(), 0);
}

TEST(CliRenderSound, WritesWavAndSaysWhatItPlayedOtherwise) {
    TempDir dir;
    writeText(dir / "short.qbml", shortSong);
    const std::string wav = (dir / "short.wav").string();
    const auto result = run(cli, {"render", (dir / "short.qbml").string(), wav});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, (dir / "short.qbml").string() +
                              ": The tempo \u201CAndante\u201D is not a number of beats per minute "
                              "from 10 to 600: played at 120.\n");
    const play::Wav sound = play::readWavFile(readText(wav));
    EXPECT_EQ(sound.channels, 2);
    EXPECT_EQ(sound.rate, 44100);
    // A bar of count-in and two bars at 120, then the release.
    EXPECT_NEAR(static_cast<double>(sound.samples.size()) / 2 / 44100, 6 + play::releaseSeconds,
                0.01);
}

TEST(CliRenderSound, RefusesWhatItCannotPlayAndLeavesNothing) {
    TempDir dir;
    writeText(dir / "short.qbml", shortSong);
    const std::string song = (dir / "short.qbml").string();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {{"out.mid", "--tempo", "fast"}, 2, "Option --tempo needs a number from 10 to 600"},
        {{"out.mid", "--tempo", "700"}, 2, "Option --tempo needs a number from 10 to 600"},
        {{"out.mid", "--count-in", "3"}, 2, "Option --count-in needs 0, 1 or 2, not \"3\""},
        {{"out.wav", "--click", "yes"}, 2, "Option --click needs on or off, not \"yes\""},
        {{"out.pdf", "--tempo", "90"}, 2, "Option --tempo needs a MIDI or WAV OUTPUT"},
        {{"out.mid", "--soundfont", "x.sf2"}, 2, "Option --soundfont needs a WAV OUTPUT"},
        {{"out.wav", "--page", "1"}, 2, "--page needs a PNG or SVG OUTPUT"},
        {{"out.wav", "--soundfont", (dir / "none.sf2").string()},
         1,
         "The SoundFont " + (dir / "none.sf2").string() + " is not a file."},
        {{"out.wav", "--soundfont", song}, 1, "The SoundFont " + song + " could not be loaded"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"render", song, (dir / c.args[0]).string()};
        args.insert(args.end(), c.args.begin() + 1, c.args.end());
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const auto result = run(cli, args);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(dir / c.args[0]));
    }
}

}  // namespace
}  // namespace quillbar
