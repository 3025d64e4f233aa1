#pragma once

// Sound from a performance through FluidSynth and a General MIDI SoundFont: a synthesizer with
// the performance's instruments on its channels, and the offline rendering of a whole performance
// into samples.

#include <fluidsynth.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "play/performance.h"

namespace quillbar::play {

struct FluidSynthLibrary;

inline constexpr int sampleRate = 44100;
// What is rendered after the last note ends, for the notes' release and the reverb's tail.
inline constexpr double releaseSeconds = 1.5;

// Where Debian installs General MIDI SoundFonts, in the order they are tried: the system's chosen
// default, then the Fluid (R3) and TimGM6mb fonts.
std::vector<std::filesystem::path> debianSoundFonts();

// The SoundFont to play with: `given` when set (it must be a file), else the first of `candidates`
// that exists. Throws Error saying where it looked and how to name one with --soundfont.
std::filesystem::path findSoundFont(
    const std::optional<std::filesystem::path>& given,
    const std::vector<std::filesystem::path>& candidates = debianSoundFonts());

// A FluidSynth synthesizer with a SoundFont loaded: the piano (program 1) and bass (program 33)
// on their channels, percussion on the click's. Its own settings, no audio driver; not shared
// between threads without a lock. The library is opened with the first synthesizer (see
// fluidsynth_library.h): code that calls FluidSynth itself on settings() or synth() (an audio
// driver, a MIDI player) links libfluidsynth.
class Synth {
  public:
    // Throws Error when FluidSynth or the SoundFont cannot be loaded.
    explicit Synth(const std::filesystem::path& soundFont, int rate = sampleRate);
    ~Synth();
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;

    void noteOn(int channel, int key, int velocity);
    void noteOff(int channel, int key);
    // Silences every channel at once, as Stop does.
    void allSoundsOff();
    // The next `frames` frames of 16-bit stereo, left and right interleaved.
    void write(std::int16_t* interleaved, int frames);

    fluid_settings_t* settings() { return settings_; }
    fluid_synth_t* synth() { return synth_; }

  private:
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    const FluidSynthLibrary* fluid_ = nullptr;
};

// The whole performance as 16-bit stereo at `synth`'s rate (interleaved), each note started and
// stopped at its sample, followed by releaseSeconds of release. Faster than real time.
std::vector<std::int16_t> renderAudio(const Performance& performance, Synth& synth,
                                      int rate = sampleRate);

}  // namespace quillbar::play
