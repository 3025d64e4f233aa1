#include "music/transpose.h"

#include <algorithm>
#include <map>
#include <set>

namespace quillbar::music {

namespace {

constexpr int highestFret = 24;

int mod(int value, int modulus) {
    return (value % modulus + modulus) % modulus;
}

bool isMuted(const std::string& mark) {
    return mark == "x" || mark == "X";
}

// The fret a mark stands for, or nothing when it is not a fret.
std::optional<int> fretOf(const std::string& mark) {
    if (mark.empty() || mark.size() > 2 ||
        !std::all_of(mark.begin(), mark.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const int fret = std::stoi(mark);
    return fret <= highestFret ? std::optional<int>(fret) : std::nullopt;
}

bool isLowerAscii(char c) {
    return c >= 'a' && c <= 'z';
}

// Whether what follows a root reads as a chord's quality rather than the rest of a word: a quality
// starts with a sign or digit, or with its own words ("maj7", "madd9", "sus4"), never with other
// small letters ("Bridge", "Dreamy", "Coda" are no chords).
bool readsAsQuality(std::string_view rest) {
    static constexpr std::string_view words[] = {"maj", "min", "mi",  "m",  "M",    "sus", "add",
                                                 "aug", "dim", "alt", "no", "omit", "o"};
    bool matched = true;
    while (matched) {
        matched = false;
        for (const std::string_view word : words) {
            if (rest.starts_with(word)) {
                rest.remove_prefix(word.size());
                matched = true;
                break;
            }
        }
    }
    return rest.empty() || !isLowerAscii(rest.front());
}

}  // namespace

std::optional<ChordName> parseChordName(std::string_view name) {
    std::size_t length = 0;
    const std::optional<Note> root = readNote(name, &length);
    if (!root || !readsAsQuality(name.substr(length))) {
        return std::nullopt;
    }
    ChordName chord{*root, std::string(name.substr(length)), std::nullopt};
    if (const std::size_t slash = chord.quality.rfind('/'); slash != std::string::npos) {
        // "C6/9" has no bass: what follows its slash is no note.
        if (const std::optional<Note> bass =
                parseNote(std::string_view(chord.quality).substr(slash + 1))) {
            chord.bass = bass;
            chord.quality.erase(slash);
        }
    }
    return chord;
}

std::string chordNameText(const ChordName& chord) {
    return noteName(chord.root) + chord.quality + (chord.bass ? "/" + noteName(*chord.bass) : "");
}

Key keyOfChord(const ChordName& chord) {
    const bool minor = chord.quality.starts_with('m') && !chord.quality.starts_with("maj");
    return {chord.root, minor};
}

std::optional<Key> detectKey(const Document& document) {
    for (const Section& section : document.sectionList) {
        for (const Block& block : section.blockList) {
            if (block.chord) {
                if (const std::optional<ChordName> chord = parseChordName(block.chord->name)) {
                    return keyOfChord(*chord);
                }
            }
        }
    }
    for (const ChordPtr& listed : document.chordList) {
        if (const std::optional<ChordName> chord = parseChordName(listed->name)) {
            return keyOfChord(*chord);
        }
    }
    return std::nullopt;
}

Transposition::Transposition(const Key& from, int semitones, Spelling prefer)
    : Transposition(from,
                    plainestKey(mod(pitchClass(from.tonic) + semitones, 12), from.minor, prefer),
                    prefer) {}

Transposition::Transposition(const Key& from, const Key& to, Spelling prefer) : from_(from) {
    if (from.minor != to.minor) {
        throw KeyModeError("The key " + keyName(to) + " is " + (to.minor ? "minor" : "major") +
                           ", but the song's key, " + keyName(from) + ", is " +
                           (from.minor ? "minor" : "major") + ".");
    }
    to_ = plainestKey(pitchClass(to.tonic), to.minor, prefer, to.tonic);
    semitones_ = mod(pitchClass(to_.tonic) - pitchClass(from_.tonic), 12);
    letterSteps_ = mod(to_.tonic.letter - from_.tonic.letter, 7);
}

Note Transposition::apply(Note note) const {
    return plainSpelling(
        noteOn(mod(note.letter + letterSteps_, 7), mod(pitchClass(note) + semitones_, 12)));
}

std::optional<std::string> Transposition::name(std::string_view chordName) const {
    std::optional<ChordName> chord = parseChordName(chordName);
    if (!chord) {
        return std::nullopt;
    }
    chord->root = apply(chord->root);
    if (chord->bass) {
        chord->bass = apply(*chord->bass);
    }
    return chordNameText(*chord);
}

std::optional<VoicingList> Transposition::piano(const VoicingList& notes) const {
    VoicingList moved;
    moved.reserve(notes.size());
    for (const std::string& written : notes) {
        const std::optional<Note> note = parseNote(written);
        if (!note) {
            return std::nullopt;
        }
        moved.push_back(noteName(apply(*note)));
    }
    return moved;
}

std::optional<VoicingList> Transposition::guitar(const VoicingList& marks) const {
    std::vector<std::optional<int>> frets;
    for (const std::string& mark : marks) {
        if (isMuted(mark)) {
            frets.emplace_back();
        } else if (const std::optional<int> fret = fretOf(mark)) {
            frets.push_back(fret);
        } else {
            return std::nullopt;
        }
    }
    std::optional<int> bestShift;
    int bestTop = 0;
    for (const int shift : {semitones_, semitones_ - 12, semitones_ + 12}) {
        int low = highestFret;
        int top = 0;
        for (const std::optional<int>& fret : frets) {
            if (fret) {
                low = std::min(low, *fret + shift);
                top = std::max(top, *fret + shift);
            }
        }
        if (low >= 0 && top <= highestFret && (!bestShift || top < bestTop)) {
            bestShift = shift;
            bestTop = top;
        }
    }
    if (!bestShift) {
        return std::nullopt;
    }
    VoicingList moved;
    moved.reserve(marks.size());
    for (std::size_t i = 0; i < marks.size(); ++i) {
        moved.push_back(frets[i] ? std::to_string(*frets[i] + *bestShift) : marks[i]);
    }
    return moved;
}

Transposition transpositionFor(const Document& document, const TransposeRequest& request) {
    const Key from = request.from.value_or(detectKey(document).value_or(Key{}));
    if (request.to) {
        return Transposition(from, *request.to, request.prefer);
    }
    return Transposition(from, request.semitones.value_or(0), request.prefer);
}

TransposeResult transpose(Document& document, const TransposeRequest& request) {
    const Transposition transposition = transpositionFor(document, request);
    TransposeResult result{transposition.from(), transposition.to(), {}};

    // Every chord once, those of the chord list first: a block may hold a copy of its own.
    std::vector<Chord*> chords;
    std::set<const Chord*> seen;
    const auto collect = [&](const ChordPtr& chord) {
        if (chord && seen.insert(chord.get()).second) {
            chords.push_back(chord.get());
        }
    };
    std::for_each(document.chordList.begin(), document.chordList.end(), collect);
    for (const Section& section : document.sectionList) {
        for (const Block& block : section.blockList) {
            collect(block.chord);
        }
    }

    const auto leave = [&](const std::string& chord, const std::string& what) {
        const LeftAsItWas entry{chord, what};
        if (std::find(result.leftAsItWas.begin(), result.leftAsItWas.end(), entry) ==
            result.leftAsItWas.end()) {
            result.leftAsItWas.push_back(entry);
        }
    };
    std::vector<Chord> moved;
    moved.reserve(chords.size());
    std::map<std::string, std::string> formerName;  // new name to the first name that gave it
    for (const Chord* chord : chords) {
        Chord next(transposition.name(chord->name).value_or(chord->name));
        if (next.name == chord->name && !parseChordName(chord->name)) {
            leave(chord->name, "name");
        }
        const auto [at, added] = formerName.emplace(next.name, chord->name);
        if (!added && at->second != chord->name) {
            throw TranspositionError("The chords " + at->second + " and " + chord->name +
                                     " would both be named " + next.name +
                                     ": nothing was transposed.");
        }
        for (const auto& [instrument, list] : chord->voicings) {
            std::optional<VoicingList> voicing;
            if (instrument == "piano") {
                voicing = transposition.piano(list);
            } else if (instrument == "guitar") {
                voicing = transposition.guitar(list);
            }
            if (!voicing) {
                // Named as the chord is called now.
                leave(next.name, instrument);
            }
            next.voicings.set(instrument, voicing.value_or(list));
        }
        moved.push_back(std::move(next));
    }
    for (std::size_t i = 0; i < chords.size(); ++i) {
        *chords[i] = std::move(moved[i]);
    }
    return result;
}

std::string describe(const TransposeResult& result) {
    std::string line = "Transposed from " + keyName(result.from) + " to " + keyName(result.to);
    if (result.leftAsItWas.empty()) {
        return line + ".";
    }
    line += "; left as it was: ";
    for (std::size_t i = 0; i < result.leftAsItWas.size(); ++i) {
        const LeftAsItWas& item = result.leftAsItWas[i];
        line += i == 0 ? "" : ", ";
        line += item.what == "name" ? "the name \"" + item.chord + "\""
                                    : "the " + item.what + " voicing of " + item.chord;
    }
    return line + ".";
}

}  // namespace quillbar::music
