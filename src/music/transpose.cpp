#include "music/transpose.h"

#include <algorithm>

#include "music/chord_symbol.h"

namespace quillbar::music {

namespace {

int mod(int value, int modulus) {
    return (value % modulus + modulus) % modulus;
}

bool isMuted(const std::string& mark) {
    return mark == "x" || mark == "X";
}

}  // namespace

std::optional<int> fretOf(const std::string& mark) {
    if (mark.empty() || mark.size() > 2 ||
        !std::all_of(mark.begin(), mark.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const int fret = std::stoi(mark);
    return fret <= highestFret ? std::optional<int>(fret) : std::nullopt;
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
    std::optional<ChordSymbol> chord = parseChordSymbol(chordName);
    if (!chord) {
        return std::nullopt;
    }
    chord->root = apply(chord->root);
    if (chord->bass) {
        chord->bass = apply(*chord->bass);
    }
    return chordSymbolText(*chord);
}

std::optional<std::vector<std::string>> Transposition::piano(
    const std::vector<std::string>& notes) const {
    std::vector<std::string> moved;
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

std::optional<std::vector<std::string>> Transposition::guitar(
    const std::vector<std::string>& marks) const {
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
    std::vector<std::string> moved;
    moved.reserve(marks.size());
    for (std::size_t i = 0; i < marks.size(); ++i) {
        moved.push_back(frets[i] ? std::to_string(*frets[i] + *bestShift) : marks[i]);
    }
    return moved;
}

Transposition capoShapes(const Key& sounding, int capo) {
    return Transposition(sounding, -capo, Spelling::Sharps);
}

std::optional<std::vector<std::string>> underCapo(const std::vector<std::string>& marks, int capo) {
    std::vector<std::string> moved;
    moved.reserve(marks.size());
    for (const std::string& mark : marks) {
        if (isMuted(mark)) {
            moved.push_back(mark);
            continue;
        }
        const std::optional<int> fret = fretOf(mark);
        if (!fret || *fret < capo) {
            return std::nullopt;
        }
        moved.push_back(std::to_string(*fret - capo));
    }
    return moved;
}

Transposition transpositionFor(const TransposeRequest& request, std::optional<Key> songKey) {
    const Key from = request.from.value_or(songKey.value_or(Key{}));
    if (request.to) {
        return Transposition(from, *request.to, request.prefer);
    }
    return Transposition(from, request.semitones.value_or(0), request.prefer);
}

}  // namespace quillbar::music
