#include "play/synth.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string_view>
#include <tuple>

#include "common/error.h"
#include "play/fluidsynth_library.h"

namespace quillbar::play {

namespace {

std::string joined(const std::vector<std::filesystem::path>& paths) {
    std::string out;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        out += (i == 0 ? "" : i + 1 == paths.size() ? " and " : ", ") + paths[i].string();
    }
    return out;
}

// Whether the file starts as a SoundFont 2 (or DLS) file does: FluidSynth's loaders say less, and
// some of them on stderr.
bool looksLikeSoundFont(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    char head[12] = {};
    in.read(head, sizeof head);
    const std::string_view text(head, sizeof head);
    return in && text.substr(0, 4) == "RIFF" &&
           (text.substr(8, 4) == "sfbk" || text.substr(8, 4) == "DLS ");
}

struct Change {
    long frame;
    bool on;
    int channel;
    int key;
    int velocity;
};

}  // namespace

std::vector<std::filesystem::path> debianSoundFonts() {
    return {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
            "/usr/share/sounds/sf2/TimGM6mb.sf2"};
}

std::filesystem::path findSoundFont(const std::optional<std::filesystem::path>& given,
                                    const std::vector<std::filesystem::path>& candidates) {
    std::error_code error;
    if (given) {
        if (!std::filesystem::is_regular_file(*given, error)) {
            throw Error("The SoundFont " + given->string() + " is not a file.");
        }
        return *given;
    }
    for (const std::filesystem::path& path : candidates) {
        if (std::filesystem::is_regular_file(path, error)) {
            return path;
        }
    }
    throw Error("No General MIDI SoundFont found: looked for " + joined(candidates) +
                ". Install fluid-soundfont-gm or timgm6mb-soundfont, or name a SoundFont with "
                "--soundfont PATH.");
}

Synth::Synth(const std::filesystem::path& soundFont, int rate) {
    fluid_ = &fluidSynth();
    const FluidSynthLibrary& fluid = *fluid_;
    const std::string unreadable = "The SoundFont " + soundFont.string() +
                                   " could not be loaded: it is not a SoundFont 2 file (.sf2 or "
                                   ".sf3) that FluidSynth reads.";
    if (!looksLikeSoundFont(soundFont)) {
        throw Error(unreadable);
    }
    settings_ = fluid.newSettings();
    if (settings_ == nullptr) {
        throw Error("FluidSynth could not start.");
    }
    fluid.settingsSetNum(settings_, "synth.sample-rate", rate);
    fluid.settingsSetInt(settings_, "synth.cpu-cores", 1);
    fluid.settingsSetNum(settings_, "synth.gain", 0.8);
    // A backing track wants no chorus, and it costs a third of the rendering.
    fluid.settingsSetInt(settings_, "synth.chorus.active", 0);
    // Only the samples of the instruments played are read: a fraction of a large SoundFont.
    fluid.settingsSetInt(settings_, "synth.dynamic-sample-loading", 1);
    synth_ = fluid.newSynth(settings_);
    if (synth_ == nullptr) {
        fluid.deleteSettings(settings_);
        throw Error("FluidSynth could not start.");
    }
    if (fluid.sfload(synth_, soundFont.c_str(), 1) == FLUID_FAILED) {
        fluid.deleteSynth(synth_);
        fluid.deleteSettings(settings_);
        throw Error(unreadable);
    }
    fluid.programChange(synth_, pianoChannel, 0);
    fluid.programChange(synth_, bassChannel, 32);
}

Synth::~Synth() {
    fluid_->deleteSynth(synth_);
    fluid_->deleteSettings(settings_);
}

void Synth::noteOn(int channel, int key, int velocity) {
    fluid_->noteOn(synth_, channel, key, velocity);
}

void Synth::noteOff(int channel, int key) {
    fluid_->noteOff(synth_, channel, key);
}

void Synth::allSoundsOff() {
    fluid_->allSoundsOff(synth_, -1);
}

void Synth::write(std::int16_t* interleaved, int frames) {
    fluid_->writeS16(synth_, frames, interleaved, 0, 2, interleaved, 1, 2);
}

std::vector<std::int16_t> renderAudio(const Performance& performance, Synth& synth, int rate) {
    const auto frameAt = [&](long tick) {
        return std::lround(secondsAt(performance, tick) * rate);
    };
    std::vector<Change> changes;
    changes.reserve(performance.notes.size() * 2);
    long end = performance.endTick;
    for (const NoteEvent& n : performance.notes) {
        changes.push_back({frameAt(n.tick), true, n.channel, n.key, n.velocity});
        changes.push_back({frameAt(n.tick + n.duration), false, n.channel, n.key, 0});
        end = std::max(end, n.tick + n.duration);
    }
    // At one frame, a note is released before it is struck again.
    std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) {
        return std::tie(a.frame, a.on) < std::tie(b.frame, b.on);
    });
    const long total = frameAt(end) + std::lround(releaseSeconds * rate);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(total) * 2);
    long frame = 0;
    const auto renderTo = [&](long until) {
        while (frame < until) {
            // FluidSynth renders in blocks of 64 frames; shorter calls cost no more.
            const int n = static_cast<int>(std::min<long>(until - frame, 4096));
            synth.write(samples.data() + frame * 2, n);
            frame += n;
        }
    };
    for (const Change& change : changes) {
        renderTo(change.frame);
        if (change.on) {
            synth.noteOn(change.channel, change.key, change.velocity);
        } else {
            synth.noteOff(change.channel, change.key);
        }
    }
    renderTo(total);
    synth.allSoundsOff();
    return samples;
}

}  // namespace quillbar::play
