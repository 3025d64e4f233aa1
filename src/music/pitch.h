#pragma once

// Notes as letters with accidentals, keys, and how a key is spelled. A note keeps its letter so
// that moving it keeps its degree in the key (B♭ in C is the flat seventh, and stays one); the
// pitch class is what the letter and accidental sound.

#include <optional>
#include <string>
#include <string_view>

namespace quillbar::music {

// A written note: a letter (0 = C … 6 = B) and its accidental in semitones (−1 flat, +1 sharp).
struct Note {
    int letter = 0;
    int accidental = 0;

    friend bool operator==(const Note&, const Note&) = default;
};

// 0 to 11, C = 0.
int pitchClass(Note note);

// The note at the start of `text`: a capital A–G, then up to two sharps or flats ("♯"/"#",
// "♭"/"b", all of one kind). `length` receives the bytes it took. Nothing when `text` does not
// start with a letter A–G.
std::optional<Note> readNote(std::string_view text, std::size_t* length = nullptr);
// Only a whole note name, such as "E♭" or "F#".
std::optional<Note> parseNote(std::string_view text);
// "E♭", "F♯", "C"; a double accidental is written twice ("B♭♭").
std::string noteName(Note note);
// The note with letter `letter` that sounds `pitchClass`; its accidental is from −6 to 5.
Note noteOn(int letter, int pitchClass);
// A note with a double sharp or flat as its plain enharmonic name: the natural when there is one,
// else the single accidental of the same direction (F𝄪 is G, C♭♭ is B♭). Other notes as they are.
Note plainSpelling(Note note);

// How to spell a key whose two spellings are equally plain (F♯ or G♭ major, D♯ or E♭ minor).
enum class Spelling { Flats, Sharps };

struct Key {
    Note tonic;
    bool minor = false;

    friend bool operator==(const Key&, const Key&) = default;
};

// A key as the user names it: a note and "m" for minor ("E♭", "Eb", "C#m").
std::optional<Key> parseKey(std::string_view text);
// "E♭", "C♯m".
std::string keyName(const Key& key);
// The key signature: sharps above 0, flats below (G major 1, E♭ major −3, A minor 0).
int signature(const Key& key);

// The plainest spelling of the key on `pitchClass`: the one with the fewest sharps or flats; a tie
// goes to `named` when it is one of the two, else to `prefer`.
Key plainestKey(int pitchClass, bool minor, Spelling prefer,
                std::optional<Note> named = std::nullopt);

}  // namespace quillbar::music
