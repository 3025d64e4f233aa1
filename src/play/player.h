#pragma once

// Live playback of a performance through FluidSynth's audio driver. Everything that sounds runs on
// the driver's thread, clocked by the samples it renders: a sequencer driven by the synth calls
// the player back about every millisecond of rendered sound, and the player sends the notes that
// are due. The caller (the editor's UI thread) only hands over commands and reads the position;
// neither waits for the audio thread.
//
// Practice: a pass is one play of the song or of one section; a loop plays passes again from the
// song's start (after the count-in), a given number of times or for ever, each pass k beats per
// minute faster than the last, up to a limit. A new document handed over while playing is played
// from the next bar line on.

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"
#include "document/document.h"
#include "play/performance.h"

namespace quillbar::play {

// Where the sound goes.
struct AudioSettings {
    // A FluidSynth audio driver ("pulseaudio", "pipewire", "alsa", "file", ...); empty: the first
    // of PulseAudio, PipeWire and ALSA that opens. "none": no sound at all.
    std::string driver;
    // What the "file" driver writes (a WAV file, or raw samples for other names).
    std::string fileName = "quillbar-playback.wav";
    // A General MIDI SoundFont; empty: the one the system has at its Debian path.
    std::filesystem::path soundfont;

    // The settings the environment gives: QUILLBAR_AUDIO_DRIVER, QUILLBAR_AUDIO_FILE and
    // QUILLBAR_SOUNDFONT, each when set. Tests choose the file driver this way.
    static AudioSettings fromEnvironment();
};

// No audio driver opened. What it says is headline() followed by each driver's reason in
// brackets; reasons() holds those alone ("pulseaudio: ...; alsa: ..."), empty when no driver was
// there to try.
class NoAudioDevice : public Error {
  public:
    explicit NoAudioDevice(std::string reasons);
    static const char* headline() { return "No audio device: playback is off"; }
    const std::string& reasons() const { return reasons_; }

  private:
    std::string reasons_;
};

struct Practice {
    enum class Loop { off, section, song };
    Loop loop = Loop::off;
    // The passes played in all when looping: 0 plays for ever.
    int times = 0;
    // Beats per minute added on each pass after the first, up to `limit`.
    double speedUp = 0;
    double limit = maxTempo;
};

// What is sounding.
struct Position {
    enum class State { stopped, playing, paused };
    State state = State::stopped;
    std::optional<Cue> cue;  // the block sounding (none before the first block, e.g. the count-in)
    int pass = 0;            // from 0
    double bpm = 0;          // the tempo of the pass
    // When it began to be heard, in milliseconds of clock(); not compared.
    double since = 0;
    friend bool operator==(const Position& a, const Position& b) {
        return a.state == b.state && a.cue == b.cue && a.pass == b.pass && a.bpm == b.bpm;
    }
};

class Player {
  public:
    // Opens the synth, the audio driver and the SoundFont. Throws Error saying why when any of
    // them cannot be opened (no audio device, no SoundFont).
    explicit Player(const AudioSettings& settings);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Plays `doc` from the start with `options` (options.section names the section a section
    // loop plays), replacing whatever plays. Throws Error when the document cannot be
    // performed; nothing changes then.
    void play(const Document& doc, Options options, const Practice& practice = {});
    // The same with the document performed already with `options` (e.g. on a worker thread).
    void play(Performance performance, Options options, const Practice& practice = {});
    void pause();
    void resume();
    // Silences everything and goes back to the start.
    void stop();
    // Plays `doc` from the next bar line on, with the options playing now. False (and nothing
    // changes) when it cannot be performed or nothing plays.
    bool update(const Document& doc);
    // The same with the document performed already (with options()), e.g. on a worker thread.
    bool update(Performance performance);
    // Plays on at `bpm` from now (a loop's speed-up goes on from it), and performs later
    // updates with it. Throws Error when it is out of bounds.
    void setTempo(double bpm);
    // The options the last play() performs with.
    const Options& options() const { return options_; }

    // What is sounding now: as rendered, less the time the sound takes through the driver's
    // buffer.
    Position position() const;
    // Where the last play() starts: its first block.
    std::optional<Cue> firstCue() const { return firstCue_; }
    // The driver that opened, as FluidSynth names it.
    const std::string& driver() const { return driver_; }
    // The driver's buffer, in seconds.
    double latency() const { return latency_; }
    // Milliseconds of sound rendered since the player opened, on the audio thread's clock.
    double clock() const { return nowMs_.load(); }
    // When the first note of the last play() was sent to the synth, in nanoseconds of
    // std::chrono::steady_clock; negative before it was. For measuring the time from play to
    // sound.
    long long firstNoteAt() const { return firstNoteNs_.load(); }

  private:
    struct Engine;
    std::unique_ptr<Engine> engine_;
    std::string driver_;
    double latency_ = 0;
    std::atomic<double> nowMs_{0};
    std::atomic<long long> firstNoteNs_{-1};
    // What update() performs with.
    Options options_;
    bool playing_ = false;
    std::optional<Cue> firstCue_;
};

}  // namespace quillbar::play
