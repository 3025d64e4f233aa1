#include "music/pitch.h"

#include <array>
#include <cstdlib>

namespace quillbar::music {

namespace {

constexpr std::string_view sharpSign = "\u266F";
constexpr std::string_view flatSign = "\u266D";
constexpr std::array<int, 7> naturalPitch = {0, 2, 4, 5, 7, 9, 11};
constexpr std::string_view letters = "CDEFGAB";

int mod(int value, int modulus) {
    return (value % modulus + modulus) % modulus;
}

}  // namespace

int pitchClass(Note note) {
    return mod(naturalPitch[static_cast<std::size_t>(note.letter)] + note.accidental, 12);
}

Note noteOn(int letter, int pitch) {
    const int difference = mod(pitch - naturalPitch[static_cast<std::size_t>(letter)], 12);
    return {letter, difference > 5 ? difference - 12 : difference};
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
        if (noteOn(letter, pitch).accidental == sign) {
            return {letter, sign};
        }
    }
    return note;
}

std::string withSigns(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        if (c == 'b') {
            out += flatSign;
        } else if (c == '#') {
            out += sharpSign;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace quillbar::music
