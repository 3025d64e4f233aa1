#include "play/player.h"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <queue>

#include "common/error.h"
#include "play/midi_file.h"
#include "play/synth.h"

namespace quillbar::play {

namespace {

// FluidSynth reports why a driver or a SoundFont did not open through its log; the player keeps
// the last error to say so, instead of letting it reach the terminal.
std::mutex logMutex;
std::string lastLogError;

void keepError(int level, const char* message, void*) {
    if (level <= FLUID_ERR && message) {
        const std::lock_guard lock(logMutex);
        lastLogError = message;
    }
}

std::string takeLogError() {
    const std::lock_guard lock(logMutex);
    std::string error = std::move(lastLogError);
    lastLogError.clear();
    return error;
}

bool driverKnown(fluid_settings_t* settings, const std::string& name) {
    struct Search {
        const std::string& name;
        bool found = false;
    } search{name};
    fluid_settings_foreach_option(settings, "audio.driver", &search,
                                  [](void* data, const char*, const char* option) {
                                      auto* s = static_cast<Search*>(data);
                                      s->found = s->found || s->name == option;
                                  });
    return search.found;
}

constexpr double msPerMinute = 60000;
constexpr std::size_t historySize = 32;

}  // namespace

AudioSettings AudioSettings::fromEnvironment() {
    AudioSettings settings;
    if (const char* driver = std::getenv("QUILLBAR_AUDIO_DRIVER")) {
        settings.driver = driver;
    }
    if (const char* file = std::getenv("QUILLBAR_AUDIO_FILE")) {
        settings.fileName = file;
    }
    if (const char* soundfont = std::getenv("QUILLBAR_SOUNDFONT")) {
        settings.soundfont = soundfont;
    }
    return settings;
}

// The audio thread's share. Members below `commands` are touched by the audio thread only, once
// the driver runs.
struct Player::Engine {
    enum class Kind { play, pause, resume, stop, update, tempo };
    struct Command {
        Kind kind;
        std::shared_ptr<const Performance> performance;
        Practice practice;
        double bpm = 0;  // for tempo
    };
    // A change of what sounds, at the time (on the clock) it is heard.
    struct Mark {
        double ms;
        Position position;
    };
    struct Off {
        double tick;
        int channel;
        int key;
        bool operator>(const Off& other) const { return tick > other.tick; }
    };

    Player& player;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_sequencer_t* sequencer = nullptr;
    fluid_seq_id_t client = -1;
    fluid_event_t* timer = nullptr;
    fluid_audio_driver_t* driver = nullptr;
    double latencyMs = 0;

    std::mutex commandMutex;
    std::vector<Command> commands;

    std::mutex historyMutex;
    std::vector<Mark> history;  // oldest first, at most historySize

    // The audio thread's state.
    std::shared_ptr<const Performance> performance;
    std::shared_ptr<const Performance> waiting;  // swapped in at `swapTick`
    double swapTick = 0;
    Practice practice;
    Position::State state = Position::State::stopped;
    int pass = 0;
    double bpm = defaultTempo;
    double anchorMs = 0;    // the clock at anchorTick
    double anchorTick = 0;  // where the pass stood at anchorMs
    double playedTick = -1;
    std::size_t nextNote = 0;
    std::size_t nextCue = 0;
    std::optional<Cue> cue;
    std::priority_queue<Off, std::vector<Off>, std::greater<>> offs;
    std::vector<Mark> unpublished;
    bool firstNoteSent = true;

    explicit Engine(Player& player) : player(player) {}

    ~Engine() {
        if (driver) {
            delete_fluid_audio_driver(driver);
        }
        if (sequencer) {
            delete_fluid_sequencer(sequencer);
        }
        if (timer) {
            delete_fluid_event(timer);
        }
        if (synth) {
            delete_fluid_synth(synth);
        }
        if (settings) {
            delete_fluid_settings(settings);
        }
    }

    double tickAt(double ms) const {
        return anchorTick + (ms - anchorMs) * bpm * ticksPerQuarter / msPerMinute;
    }
    double msAt(double tick) const {
        return anchorMs + (tick - anchorTick) * msPerMinute / (bpm * ticksPerQuarter);
    }

    void schedule(unsigned int at) { fluid_sequencer_send_at(sequencer, timer, at, 1); }

    static void callback(unsigned int time, fluid_event_t*, fluid_sequencer_t*, void* data) {
        auto* engine = static_cast<Engine*>(data);
        engine->pump(static_cast<double>(time));
        engine->schedule(time + 1);
    }

    void silence(bool now) {
        for (int channel : {pianoChannel, bassChannel, clickChannel}) {
            if (now) {
                fluid_synth_all_sounds_off(synth, channel);
            } else {
                fluid_synth_all_notes_off(synth, channel);
            }
        }
        offs = {};
    }

    void mark(double ms) {
        const bool stopped = state == Position::State::stopped;
        unpublished.push_back({ms + latencyMs, Position{state, cue, stopped ? 0 : pass,
                                                        stopped ? 0 : bpm, ms + latencyMs}});
    }

    void startPass(double atMs, double tick) {
        anchorMs = atMs;
        anchorTick = tick;
        playedTick = tick - 1e-9;
        const auto& notes = performance->notes;
        nextNote = static_cast<std::size_t>(
            std::lower_bound(notes.begin(), notes.end(), tick,
                             [](const NoteEvent& n, double t) { return n.tick < t; }) -
            notes.begin());
        nextCue = 0;
        cue.reset();
    }

    void take(Command& command, double now) {
        switch (command.kind) {
            case Kind::play:
                silence(true);
                performance = std::move(command.performance);
                waiting.reset();
                practice = command.practice;
                state = Position::State::playing;
                pass = 0;
                bpm = performance->bpm;
                firstNoteSent = false;
                startPass(now, 0);
                break;
            case Kind::pause:
                if (state == Position::State::playing) {
                    anchorTick = tickAt(now);
                    anchorMs = now;
                    silence(false);
                    state = Position::State::paused;
                }
                break;
            case Kind::resume:
                if (state == Position::State::paused) {
                    anchorMs = now;
                    state = Position::State::playing;
                }
                break;
            case Kind::stop:
                silence(true);
                performance.reset();
                waiting.reset();
                state = Position::State::stopped;
                cue.reset();
                pass = 0;
                break;
            case Kind::tempo:
                // From now on: the pass goes on from where it stands at the new pace. A paused
                // pass is anchored where it stopped already.
                if (state == Position::State::playing) {
                    anchorTick = tickAt(now);
                    anchorMs = now;
                }
                if (state != Position::State::stopped) {
                    bpm = command.bpm;
                }
                break;
            case Kind::update:
                if (state != Position::State::stopped && performance) {
                    waiting = std::move(command.performance);
                    swapTick = nextBarLine(std::max(playedTick, 0.0));
                }
                break;
        }
        mark(now);
    }

    // The first bar line at or after `tick`, by the time signatures of the performance playing.
    double nextBarLine(double tick) const {
        long start = 0;
        int beats = performance->beatsPerBar;
        long following = std::numeric_limits<long>::max();
        for (const auto& [at, perBar] : performance->timeSignatures) {
            if (at <= tick) {
                start = at;
                beats = perBar;
            } else {
                following = std::min(following, at);
            }
        }
        const double bar = static_cast<double>(beats) * ticksPerQuarter;
        const double line = start + std::ceil((tick - start) / bar - 1e-9) * bar;
        return std::min(line, static_cast<double>(following));
    }

    void sendOffsUpTo(double tick) {
        while (!offs.empty() && offs.top().tick <= tick) {
            fluid_synth_noteoff(synth, offs.top().channel, offs.top().key);
            offs.pop();
        }
    }

    // Everything due up to `tick` in the performance playing: swaps, note offs, note ons, cues.
    void sendUpTo(double tick) {
        if (waiting && swapTick <= tick) {
            sendOffsUpTo(swapTick);
            silence(false);
            performance = std::move(waiting);
            waiting.reset();
            const auto& notes = performance->notes;
            nextNote = static_cast<std::size_t>(
                std::upper_bound(notes.begin(), notes.end(), playedTick,
                                 [](double t, const NoteEvent& n) { return t < n.tick; }) -
                notes.begin());
            nextCue = 0;
        }
        const auto& notes = performance->notes;
        while (true) {
            const double on = nextNote < notes.size() ? static_cast<double>(notes[nextNote].tick)
                                                      : std::numeric_limits<double>::infinity();
            if (!offs.empty() && offs.top().tick <= std::min(on, tick)) {
                sendOffsUpTo(std::min(on, tick));
                continue;
            }
            if (on > tick) {
                break;
            }
            const NoteEvent& note = notes[nextNote++];
            fluid_synth_noteon(synth, note.channel, note.key, note.velocity);
            offs.push({static_cast<double>(note.tick + note.duration), note.channel, note.key});
            if (!firstNoteSent) {
                firstNoteSent = true;
                player.firstNoteNs_.store(
                    std::chrono::steady_clock::now().time_since_epoch().count());
            }
        }
        const auto& cues = performance->cues;
        std::optional<Cue> current = cue;
        while (nextCue < cues.size() && cues[nextCue].tick <= tick) {
            current = cues[nextCue++];
        }
        if (current != cue) {
            cue = current;
            mark(msAt(static_cast<double>(cue->tick)));
        }
        playedTick = tick;
    }

    void pump(double now) {
        player.nowMs_.store(now);
        {
            std::unique_lock lock(commandMutex, std::try_to_lock);
            if (lock.owns_lock() && !commands.empty()) {
                std::vector<Command> taken;
                taken.swap(commands);
                lock.unlock();
                for (Command& command : taken) {
                    take(command, now);
                }
            }
        }
        while (state == Position::State::playing) {
            const double tick = tickAt(now);
            const double end = static_cast<double>(performance->endTick);
            sendUpTo(std::min(tick, end));
            if (tick < end) {
                break;
            }
            // The end of a pass: the next one, or the end.
            sendOffsUpTo(std::numeric_limits<double>::infinity());
            const double endMs = msAt(end);
            const bool again = practice.loop != Practice::Loop::off &&
                               (practice.times == 0 || pass + 1 < practice.times);
            if (!again) {
                state = Position::State::stopped;
                cue.reset();
                mark(endMs);
                break;
            }
            ++pass;
            if (practice.speedUp > 0 && bpm < practice.limit) {
                bpm = std::min(bpm + practice.speedUp, practice.limit);
            }
            if (waiting) {
                performance = std::move(waiting);
                waiting.reset();
            }
            startPass(endMs, static_cast<double>(performance->songTick));
            mark(endMs);
        }
        publish();
    }

    void publish() {
        if (unpublished.empty()) {
            return;
        }
        std::unique_lock lock(historyMutex, std::try_to_lock);
        if (!lock.owns_lock()) {
            return;  // the next call publishes them
        }
        for (Mark& m : unpublished) {
            history.push_back(std::move(m));
        }
        unpublished.clear();
        if (history.size() > historySize) {
            history.erase(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(
                                                                 history.size() - historySize));
        }
    }

    void send(Command command) {
        const std::lock_guard lock(commandMutex);
        commands.push_back(std::move(command));
    }
};

NoAudioDevice::NoAudioDevice(std::string reasons)
    : Error(headline() + (reasons.empty() ? std::string(".") : " (" + reasons + ").")),
      reasons_(std::move(reasons)) {}

Player::Player(const AudioSettings& audio) : engine_(std::make_unique<Engine>(*this)) {
    if (audio.driver == "none") {
        throw Error("Playback is off (QUILLBAR_AUDIO_DRIVER=none).");
    }
    fluid_set_log_function(FLUID_PANIC, keepError, nullptr);
    fluid_set_log_function(FLUID_ERR, keepError, nullptr);
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);

    Engine& e = *engine_;
    e.settings = new_fluid_settings();
    if (!e.settings) {
        throw Error("FluidSynth cannot start.");
    }
    fluid_settings_setnum(e.settings, "synth.sample-rate", 44100);
    fluid_settings_setint(e.settings, "synth.cpu-cores", 1);
    e.synth = new_fluid_synth(e.settings);
    if (!e.synth) {
        throw Error("FluidSynth cannot start: " + takeLogError());
    }
    // The sequencer's clock is the synth's rendered samples, not the system's time.
    e.sequencer = new_fluid_sequencer2(0);
    fluid_sequencer_register_fluidsynth(e.sequencer, e.synth);
    e.client =
        fluid_sequencer_register_client(e.sequencer, "quillbar player", &Engine::callback, &e);
    e.timer = new_fluid_event();
    fluid_event_set_source(e.timer, -1);
    fluid_event_set_dest(e.timer, e.client);
    fluid_event_timer(e.timer, nullptr);
    e.schedule(fluid_sequencer_get_tick(e.sequencer) + 1);

    std::vector<std::string> candidates;
    if (audio.driver.empty()) {
        for (const char* name : {"pulseaudio", "pipewire", "alsa"}) {
            if (driverKnown(e.settings, name)) {
                candidates.emplace_back(name);
            }
        }
    } else {
        candidates.push_back(audio.driver);
    }
    fluid_settings_setstr(e.settings, "audio.file.name", audio.fileName.c_str());
    std::string why;
    for (const std::string& name : candidates) {
        if (!driverKnown(e.settings, name)) {
            why += (why.empty() ? "" : "; ") + name + ": no such driver";
            continue;
        }
        fluid_settings_setstr(e.settings, "audio.driver", name.c_str());
        takeLogError();
        e.driver = new_fluid_audio_driver(e.settings, e.synth);
        if (e.driver) {
            driver_ = name;
            break;
        }
        std::string error = takeLogError();
        why += (why.empty() ? "" : "; ") + name + (error.empty() ? "" : ": " + error);
    }
    if (!e.driver) {
        throw NoAudioDevice(why);
    }
    int periodSize = 0;
    int periods = 0;
    fluid_settings_getint(e.settings, "audio.period-size", &periodSize);
    fluid_settings_getint(e.settings, "audio.periods", &periods);
    // The file driver writes each period as it is rendered: nothing waits in a buffer.
    latency_ = driver_ == "file" ? 0.0 : static_cast<double>(periodSize) * periods / 44100.0;
    e.latencyMs = latency_ * 1000;

    const std::filesystem::path soundfont = findSoundFont(
        audio.soundfont.empty() ? std::nullopt
                                : std::optional<std::filesystem::path>(audio.soundfont));
    if (fluid_synth_sfload(e.synth, soundfont.c_str(), 1) == FLUID_FAILED) {
        throw Error("The SoundFont " + soundfont.string() + " cannot be read: " + takeLogError());
    }
    fluid_synth_program_change(e.synth, pianoChannel, pianoProgram);
    fluid_synth_program_change(e.synth, bassChannel, bassProgram);
}

Player::~Player() = default;

void Player::play(const Document& doc, Options options, const Practice& practice) {
    play(perform(doc, options), options, practice);
}

void Player::play(Performance performed, Options options, const Practice& practice) {
    auto performance = std::make_shared<const Performance>(std::move(performed));
    options_ = options;
    playing_ = true;
    firstCue_ = performance->cues.empty() ? std::nullopt : std::optional(performance->cues.front());
    firstNoteNs_.store(-1);
    engine_->send({Engine::Kind::play, std::move(performance), practice});
}

void Player::pause() {
    engine_->send({Engine::Kind::pause, nullptr, {}});
}

void Player::resume() {
    engine_->send({Engine::Kind::resume, nullptr, {}});
}

void Player::stop() {
    playing_ = false;
    engine_->send({Engine::Kind::stop, nullptr, {}});
}

bool Player::update(const Document& doc) {
    if (!playing_ || position().state == Position::State::stopped) {
        return false;
    }
    try {
        return update(perform(doc, options_));
    } catch (const std::exception&) {
        return false;
    }
}

bool Player::update(Performance performance) {
    if (!playing_ || position().state == Position::State::stopped) {
        return false;
    }
    engine_->send(
        {Engine::Kind::update, std::make_shared<const Performance>(std::move(performance)), {}});
    return true;
}

void Player::setTempo(double bpm) {
    checkTempo(bpm);
    options_.tempo = bpm;
    if (playing_) {
        engine_->send({Engine::Kind::tempo, nullptr, {}, bpm});
    }
}

Position Player::position() const {
    const double heard = nowMs_.load() - engine_->latencyMs;
    const std::lock_guard lock(engine_->historyMutex);
    const auto& history = engine_->history;
    for (auto mark = history.rbegin(); mark != history.rend(); ++mark) {
        if (mark->ms <= heard) {
            return mark->position;
        }
    }
    return {};
}

}  // namespace quillbar::play
