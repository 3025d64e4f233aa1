#include "music/pitch.h"

#include <array>
#include <cstdlib>

namespace quillbar::music {

namespace {

constexpr std::string_view sharpSign = "\u266F";
constexpr std::string_view flatSign = "\u266D";
constexpr std::array<int, 7> naturalPitch = {0, 2, 4, 5, 7, 9, 11};
// Where each natural stands on the circle of fifths, counted from C.
constexpr std::array<int, 7> fifthsOfLetter = {0, 2, 4, -1, 1, 3, 5};
constexpr std::string_view letters = "CDEFGAB";

int mod(int value, int modulus) {
    return (value % modulus + modulus) % modulus;
}

// The accidental that `letter` needs to sound `pitch`, from −6 to 5.
int accidentalFor(int letter, int pitch) {
    const int difference = mod(pitch - naturalPitch[static_cast<std::size_t>(letter)], 12);
    return difference > 5 ? difference - 12 : difference;
}

}  // namespace

int pitchClass(Note note) {
    return mod(naturalPitch[static_cast<std::size_t>(note.letter)] + note.accidental, 12);
}

Note noteOn(int letter, int pitch) {
    return {letter, accidentalFor(letter, pitch)};
}

std::optional<Note> readNote(std::string_view text, std::size_t* length) {
    if (text.empty() || letters.find(text.front()) == std::string_view::npos) {
        return std::nullopt;
    }
    Note note{static_cast<int>(letters.find(text.front())), 0};
    std::size_t at = 1;
    int direction = 0;
    while (std::abs(note.accidental) < 2) {
        const std::string_view rest = text.substr(at);
        int step = 0;
        std::size_t size = 0;
        if (rest.starts_with(sharpSign) || rest.starts_with('#')) {
            step = 1;
            size = rest.starts_with('#') ? 1 : sharpSign.size();
        } else if (rest.starts_with(flatSign) || rest.starts_with('b')) {
            step = -1;
            size = rest.starts_with('b') ? 1 : flatSign.size();
        }
        if (step == 0 || (direction != 0 && step != direction)) {
            break;
        }
        direction = step;
        note.accidental += step;
        at += size;
    }
    if (length != nullptr) {
        *length = at;
    }
    return note;
}

std::optional<Note> parseNote(std::string_view text) {
    std::size_t length = 0;
    const std::optional<Note> note = readNote(text, &length);
    if (!note || length != text.size()) {
        return std::nullopt;
    }
    return note;
}

std::string noteName(Note note) {
    std::string name(1, letters[static_cast<std::size_t>(note.letter)]);
    for (int i = 0; i < std::abs(note.accidental); ++i) {
        name += note.accidental > 0 ? sharpSign : flatSign;
    }
    return name;
}

Note plainSpelling(Note note) {
    if (std::abs(note.accidental) < 2) {
        return note;
    }
    const int pitch = pitchClass(note);
    for (int letter = 0; letter < 7; ++letter) {
        if (naturalPitch[static_cast<std::size_t>(letter)] == pitch) {
            return {letter, 0};
        }
    }
    // A black key: the letter below it takes a sharp, the one above a flat.
    const int sign = note.accidental > 0 ? 1 : -1;
    for (int letter = 0; letter < 7; ++letter) {
        if (accidentalFor(letter, pitch) == sign) {
            return {letter, sign};
        }
    }
    return note;
}

std::optional<Key> parseKey(std::string_view text) {
    std::size_t length = 0;
    const std::optional<Note> tonic = readNote(text, &length);
    if (!tonic) {
        return std::nullopt;
    }
    const std::string_view mode = text.substr(length);
    if (mode.empty()) {
        return Key{*tonic, false};
    }
    if (mode == "m") {
        return Key{*tonic, true};
    }
    return std::nullopt;
}

std::string keyName(const Key& key) {
    return noteName(key.tonic) + (key.minor ? "m" : "");
}

int signature(const Key& key) {
    return fifthsOfLetter[static_cast<std::size_t>(key.tonic.letter)] + 7 * key.tonic.accidental -
           (key.minor ? 3 : 0);
}

Key plainestKey(int pitch, bool minor, Spelling prefer, std::optional<Note> named) {
    std::optional<Key> best;
    for (int letter = 0; letter < 7; ++letter) {
        const int accidental = accidentalFor(letter, pitch);
        if (std::abs(accidental) > 1) {
            continue;
        }
        const Key candidate{{letter, accidental}, minor};
        if (!best) {
            best = candidate;
            continue;
        }
        const int size = std::abs(signature(candidate));
        const int bestSize = std::abs(signature(*best));
        bool better = size < bestSize;
        if (size == bestSize) {
            if (named && (candidate.tonic == *named || best->tonic == *named)) {
                better = candidate.tonic == *named;
            } else {
                better = (prefer == Spelling::Sharps) == (signature(candidate) > 0);
            }
        }
        if (better) {
            best = candidate;
        }
    }
    return *best;
}

}  // namespace quillbar::music
