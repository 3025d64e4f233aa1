#include "play/performance.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <tuple>

#include "common/error.h"
#include "common/quote.h"
#include "common/text.h"
#include "document/playing_order.h"
#include "music/chord_symbol.h"
#include "music/pitch.h"

namespace quillbar::play {

namespace {

constexpr int middleC = 60;
// The lowest bass note, E1: the bass plays from E1 to D♯2, the four-string bass's lowest octave.
constexpr int lowestBass = 28;
// Standard tuning, low E to high e.
constexpr int openStrings[6] = {40, 45, 50, 55, 59, 64};
constexpr int pianoVelocity = 80, bassVelocity = 96;
// The click: wood blocks, the high one on the first beat of a bar.
constexpr int accentKey = 76, beatKey = 77;
constexpr int accentVelocity = 110, beatVelocity = 80;
constexpr long clickLength = ticksPerQuarter / 4;

long ticksOf(double beats) {
    return std::lround(beats * ticksPerQuarter);
}

// The first key at or above `floor` that sounds `pitchClass`.
int keyAtOrAbove(int pitchClass, int floor) {
    return floor + ((pitchClass - floor) % 12 + 12) % 12;
}

// The chord's written piano voicing, each note the first key above the one before, from middle C.
std::vector<int> pianoKeys(const VoicingList& voicing) {
    std::vector<int> keys;
    for (const std::string& name : voicing) {
        const std::optional<music::Note> note = music::parseNote(name);
        if (!note) {
            continue;
        }
        const int floor = keys.empty() ? middleC : keys.back() + 1;
        keys.push_back(keyAtOrAbove(music::pitchClass(*note), floor));
    }
    return keys;
}

// The pitches a guitar voicing sounds: each string's fret over standard tuning; a mark that is not
// a fret number ("x") leaves the string silent.
std::vector<int> guitarKeys(const VoicingList& voicing) {
    std::vector<int> keys;
    for (std::size_t string = 0; string < voicing.size() && string < 6; ++string) {
        const std::string& mark = voicing[string];
        if (mark.empty() || mark.size() > 2 ||
            !std::all_of(mark.begin(), mark.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        keys.push_back(openStrings[string] + std::stoi(mark));
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// Root, third and fifth as the chord's name gives them, the root from middle C up.
std::vector<int> triadKeys(const music::ChordSymbol& chord) {
    const std::string& q = chord.quality;
    const bool diminished = contains(q, "dim") || contains(q, "\u00B0") || contains(q, "\u00F8") ||
                            contains(q, "m7b5") || contains(q, "m7\u266D5");
    const bool augmented = contains(q, "aug") || (!q.empty() && q.front() == '+');
    int third = music::isMinor(chord) || diminished ? 3 : 4;
    if (contains(q, "sus2")) {
        third = 2;
    } else if (contains(q, "sus")) {
        third = 5;
    }
    const int fifth = diminished ? 6 : augmented ? 8 : 7;
    const int root = keyAtOrAbove(music::pitchClass(chord.root), middleC);
    return {root, root + third, root + fifth};
}

struct Sound {
    std::vector<int> piano;
    std::optional<int> bass;
};

Sound soundOf(const Chord& chord) {
    Sound sound;
    if (chord.name == "N.C.") {
        return sound;
    }
    const std::optional<music::ChordSymbol> symbol = music::parseChordSymbol(chord.name);
    if (const VoicingList* piano = chord.voicings.find(Instrument::Piano);
        piano && !piano->empty()) {
        sound.piano = pianoKeys(*piano);
    } else if (const VoicingList* guitar = chord.voicings.find(Instrument::Guitar)) {
        sound.piano = guitarKeys(*guitar);
    }
    if (sound.piano.empty() && symbol) {
        sound.piano = triadKeys(*symbol);
    }
    if (symbol) {
        const music::Note bass = symbol->bass.value_or(symbol->root);
        sound.bass = keyAtOrAbove(music::pitchClass(bass), lowestBass);
    }
    return sound;
}

// The blocks to play: the whole playing order, or the first pass through one section.
std::vector<BlockPlace> placesToPlay(const Document& doc, const Options& options) {
    std::vector<BlockPlace> order = playingOrder(doc);
    if (!options.section) {
        return order;
    }
    const std::size_t s = *options.section;
    if (s >= doc.sectionList.size()) {
        throw Error("There is no section " + std::to_string(s + 1) + " to play: the song has " +
                    std::to_string(doc.sectionList.size()) + ".");
    }
    std::vector<BlockPlace> pass;
    for (const BlockPlace& at : order) {
        if (at.section == s) {
            pass.push_back(at);
        } else if (!pass.empty()) {
            break;
        }
    }
    if (pass.empty()) {
        // A section the form never reaches (after a fine) plays as written.
        for (std::size_t b = 0; b < doc.sectionList[s].blockList.size(); ++b) {
            pass.push_back({s, b});
        }
    }
    return pass;
}

// Writes the performance block by block, in the order they are played: the count-in, then each
// block's chord, bass and clicks, with its cue, marker and chord name.
class PerformanceWriter {
  public:
    PerformanceWriter(const Document& doc, const Options& options, Performance& out)
        : doc_(doc), options_(options), out_(out) {}

    void countIn(int bars, int beatsPerBar) {
        setTimeSignature(beatsPerBar);
        for (int beat = 0; beat < bars * beatsPerBar; ++beat) {
            click(tick_ + static_cast<long>(beat) * ticksPerQuarter, beat % beatsPerBar == 0);
        }
        tick_ += static_cast<long>(bars) * beatsPerBar * ticksPerQuarter;
    }

    void block(const BlockPlace& at) {
        const Section& section = doc_.sectionList[at.section];
        const Block& block = section.blockList[at.block];
        const int beatsPerBar = section.timeSignature.value_or(doc_.timeSignature);
        setTimeSignature(beatsPerBar);
        // A new pass through a section where the order moves to another one or goes back.
        if (!last_ || last_->section != at.section || at.block <= last_->block) {
            out_.markers.emplace_back(
                tick_, section.name.value_or("Section " + std::to_string(at.section + 1)));
        }
        last_ = at;
        out_.cues.push_back({tick_, at.section, at.block});

        // Where the block starts in its section's bars, as the grid lays the blocks out.
        double offset = 0;
        for (std::size_t b = 0; b < at.block; ++b) {
            offset += section.blockList[b].length;
        }
        const double length = block.length;
        const Sound sound = block.chord ? soundOf(*block.chord) : Sound{};
        if (block.chord) {
            out_.chordNames.emplace_back(tick_, block.chord->name);
        }
        // The chord is struck at the block's start and again on each bar line within it.
        std::vector<double> strikes{0};
        for (double bar = std::ceil(offset / beatsPerBar) * beatsPerBar; bar < offset + length;
             bar += beatsPerBar) {
            if (bar > offset) {
                strikes.push_back(bar - offset);
            }
        }
        for (std::size_t i = 0; i < strikes.size(); ++i) {
            const long start = tick_ + ticksOf(strikes[i]);
            const long end = tick_ + ticksOf(i + 1 < strikes.size() ? strikes[i + 1] : length);
            for (const int key : sound.piano) {
                out_.notes.push_back({start, end - start, pianoChannel, key, pianoVelocity});
            }
            if (sound.bass) {
                out_.notes.push_back({start, end - start, bassChannel, *sound.bass, bassVelocity});
            }
        }
        if (options_.click) {
            // A click on each whole beat of the section's grid within the block.
            for (double beat = std::ceil(offset); beat < offset + length; beat += 1) {
                const long at = tick_ + ticksOf(beat - offset);
                click(at, std::fmod(beat, beatsPerBar) == 0);
            }
        }
        tick_ += ticksOf(length);
    }

    long tick() const { return tick_; }

  private:
    void setTimeSignature(int beatsPerBar) {
        if (out_.timeSignatures.empty() || out_.timeSignatures.back().second != beatsPerBar) {
            if (!out_.timeSignatures.empty() && out_.timeSignatures.back().first == tick_) {
                out_.timeSignatures.back().second = beatsPerBar;
            } else {
                out_.timeSignatures.emplace_back(tick_, beatsPerBar);
            }
        }
    }

    void click(long at, bool accent) {
        out_.notes.push_back({at, clickLength, clickChannel, accent ? accentKey : beatKey,
                              accent ? accentVelocity : beatVelocity});
    }

    const Document& doc_;
    const Options& options_;
    Performance& out_;
    long tick_ = 0;
    std::optional<BlockPlace> last_;
};

}  // namespace

std::optional<double> tempoOf(const std::string& text) {
    // "1/4 = 100" and "♩ = 100": the number after an equals sign is the tempo.
    const std::size_t equals = text.rfind('=');
    const std::size_t digit =
        text.find_first_of("0123456789", equals == std::string::npos ? 0 : equals + 1);
    if (digit == std::string::npos) {
        return std::nullopt;
    }
    std::size_t end = text.find_first_not_of("0123456789", digit);
    if (end != std::string::npos && text[end] == '.' && end + 1 < text.size() &&
        std::isdigit(static_cast<unsigned char>(text[end + 1]))) {
        end = text.find_first_not_of("0123456789", end + 1);
    }
    const std::string number = text.substr(digit, end == std::string::npos ? end : end - digit);
    if (number.size() > 9) {
        return std::nullopt;
    }
    const double bpm = std::stod(number);
    if (bpm < minTempo || bpm > maxTempo) {
        return std::nullopt;
    }
    return bpm;
}

void checkTempo(double bpm) {
    if (!(bpm >= minTempo && bpm <= maxTempo)) {
        throw Error("The tempo " + formatPlainNumber(bpm) + " is out of bounds: from " +
                    formatPlainNumber(minTempo) + " to " + formatPlainNumber(maxTempo) +
                    " beats per minute.");
    }
}

Performance perform(const Document& doc, const Options& options) {
    if (options.countIn < 0 || options.countIn > maxCountIn) {
        throw Error("The count-in is " + std::to_string(options.countIn) +
                    " bars: it may be 0, 1 or 2.");
    }
    if (options.tempo) {
        checkTempo(*options.tempo);
    }
    Performance out;
    out.beatsPerBar = doc.timeSignature;
    if (options.tempo) {
        out.bpm = *options.tempo;
    } else if (doc.tempo) {
        if (const std::optional<double> bpm = tempoOf(*doc.tempo)) {
            out.bpm = *bpm;
        } else {
            out.report.add("The tempo \u201C" + excerpt(*doc.tempo) +
                           "\u201D is not a number of beats per minute from " +
                           formatPlainNumber(minTempo) + " to " + formatPlainNumber(maxTempo) +
                           ": played at " + formatPlainNumber(defaultTempo) + ".");
        }
    }

    const std::vector<BlockPlace> places = placesToPlay(doc, options);
    PerformanceWriter writer(doc, options, out);
    const int firstBar =
        places.empty()
            ? doc.timeSignature
            : doc.sectionList[places.front().section].timeSignature.value_or(doc.timeSignature);
    writer.countIn(options.countIn, firstBar);
    out.songTick = writer.tick();
    for (const BlockPlace& at : places) {
        writer.block(at);
    }
    out.endTick = writer.tick();
    std::sort(out.notes.begin(), out.notes.end(), [](const NoteEvent& a, const NoteEvent& b) {
        return std::tie(a.tick, a.channel, a.key) < std::tie(b.tick, b.channel, b.key);
    });
    return out;
}

double secondsAt(const Performance& performance, long tick) {
    return static_cast<double>(tick) / ticksPerQuarter * 60.0 / performance.bpm;
}

}  // namespace quillbar::play
