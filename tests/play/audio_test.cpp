// The performance as sound: a twelve-bar blues rendered through FluidSynth and the system's
// General MIDI SoundFont, written as a WAV file and read back, then measured.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "common/error.h"
#include "play/midi_file.h"
#include "play/synth.h"
#include "play/wav_file.h"
#include "songs.h"
#include "support/temp_dir.h"

namespace quillbar::play {
namespace {

// The loudest of the two channels at each frame.
std::vector<int> levels(const Wav& wav) {
    std::vector<int> out(wav.samples.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = std::max(std::abs(int{wav.samples[2 * i]}), std::abs(int{wav.samples[2 * i + 1]}));
    }
    return out;
}

double rms(const Wav& wav, double from, double to) {
    const auto first = static_cast<std::size_t>(from * wav.rate) * 2;
    const auto last = std::min(static_cast<std::size_t>(to * wav.rate) * 2, wav.samples.size());
    double sum = 0;
    for (std::size_t i = first; i < last; ++i) {
        sum += static_cast<double>(wav.samples[i]) * wav.samples[i];
    }
    return std::sqrt(sum / static_cast<double>(last - first));
}

// The small TimGM6mb font where it is installed, for speed; else the system's.
std::filesystem::path soundFont() {
    std::vector<std::filesystem::path> candidates = debianSoundFonts();
    candidates.insert(candidates.begin(), "/usr/share/sounds/sf2/TimGM6mb.sf2");
    return findSoundFont(std::nullopt, candidates);
}

Wav rendered(const Performance& performance) {
    Synth synth(soundFont());
    return readWavFile(wavFile(renderAudio(performance, synth), 2, sampleRate));
}

TEST(Audio, ATwelveBarBluesLastsItsBarsAndSoundsInEach) {
    const Performance p = perform(blues());
    ASSERT_EQ(p.bpm, 120);
    const Wav wav = rendered(p);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.rate, 44100);
    EXPECT_EQ(wav.bitsPerSample, 16);
    // Twelve bars of two seconds, a bar of count-in and the release.
    const double seconds = static_cast<double>(wav.samples.size()) / 2 / wav.rate;
    EXPECT_NEAR(seconds, 24 + 2 + releaseSeconds, 0.05);
    // Sound in every bar, the count-in's clicks too, well above the dither's hiss.
    for (int bar = 0; bar < 13; ++bar) {
        SCOPED_TRACE(bar);
        EXPECT_GT(rms(wav, 2.0 * bar, 2.0 * bar + 2), 300);
    }
    EXPECT_LT(rms(wav, seconds - 0.1, seconds), 300);
}

TEST(Audio, TheClickSoundsOnTheBeats) {
    Performance p = perform(blues());
    std::erase_if(p.notes, [](const NoteEvent& n) { return n.channel != clickChannel; });
    const Wav wav = rendered(p);
    const std::vector<int> level = levels(wav);
    const int peak = *std::max_element(level.begin(), level.end());
    ASSERT_GT(peak, 1000);
    // An onset is where the sound first rises above a tenth of the loudest click after a quiet
    // stretch; the click fades well within a beat.
    std::vector<double> onsets;
    const std::size_t quiet = wav.rate / 5;
    for (std::size_t i = 0, last = 0; i < level.size(); ++i) {
        if (level[i] > peak / 10 && (onsets.empty() || i - last > quiet)) {
            onsets.push_back(static_cast<double>(i) / wav.rate);
        }
        if (level[i] > peak / 10) {
            last = i;
        }
    }
    ASSERT_EQ(onsets.size(), 52u);  // 4 beats of count-in, 48 of the song
    for (std::size_t beat = 0; beat < onsets.size(); ++beat) {
        EXPECT_NEAR(onsets[beat], 0.5 * static_cast<double>(beat), 0.005) << "beat " << beat;
    }
}

// The MIDI file of the same performance played by FluidSynth's own MIDI player, rendering as it
// goes: it reads the file's length and tempo, and sounds in every bar.
TEST(Audio, TheMidiFilePlaysInFluidSynth) {
    const Performance p = perform(blues());
    const std::string midi = midiFile(p, "Blues");
    Synth synth(soundFont());
    fluid_settings_setstr(synth.settings(), "player.timing-source", "sample");
    fluid_player_t* player = new_fluid_player(synth.synth());
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(fluid_player_add_mem(player, midi.data(), midi.size()), FLUID_OK);
    ASSERT_EQ(fluid_player_play(player), FLUID_OK);
    Wav wav{2, sampleRate, 16, {}};
    std::vector<std::int16_t> block(2 * 1024);
    while (fluid_player_get_status(player) == FLUID_PLAYER_PLAYING &&
           wav.samples.size() < 60u * 2 * sampleRate) {
        synth.write(block.data(), 1024);
        wav.samples.insert(wav.samples.end(), block.begin(), block.end());
    }
    // The player read the file's length and tempo, and let the last notes ring out.
    EXPECT_EQ(fluid_player_get_total_ticks(player), p.endTick);
    EXPECT_EQ(fluid_player_get_midi_tempo(player), 500000);
    delete_fluid_player(player);
    const double seconds = static_cast<double>(wav.samples.size()) / 2 / wav.rate;
    EXPECT_GT(seconds, 26);
    EXPECT_LT(seconds, 30);
    for (int bar = 0; bar < 13; ++bar) {
        SCOPED_TRACE(bar);
        EXPECT_GT(rms(wav, 2.0 * bar, 2.0 * bar + 2), 300);
    }
}

TEST(Audio, ASoundFontIsFoundOrTheMessageSaysWhereItLooked) {
    test::TempDir dir;
    EXPECT_EQ(findSoundFont(std::nullopt, {dir.path() / "none.sf2", debianSoundFonts()[0]}),
              debianSoundFonts()[0]);
    try {
        findSoundFont(std::nullopt, {dir.path() / "a.sf2", dir.path() / "b.sf2"});
        FAIL();
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "No General MIDI SoundFont found: looked for " + (dir.path() / "a.sf2").string() +
                      " and " + (dir.path() / "b.sf2").string() +
                      ". Install fluid-soundfont-gm or timgm6mb-soundfont, or name a SoundFont "
                      "with --soundfont PATH.");
    }
    EXPECT_THROW(findSoundFont(dir.path() / "missing.sf2"), Error);
    const std::filesystem::path notAFont = dir.path() / "song.sf2";
    test::writeText(notAFont, "not a SoundFont");
    EXPECT_EQ(findSoundFont(notAFont), notAFont);
    try {
        Synth synth(notAFont);
        FAIL();
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "The SoundFont " + notAFont.string() +
                      " could not be loaded: it is not a SoundFont 2 file (.sf2 or .sf3) that "
                      "FluidSynth reads.");
    }
}

}  // namespace
}  // namespace quillbar::play
