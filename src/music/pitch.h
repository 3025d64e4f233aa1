#pragma once

// Notes as letters with accidentals. A note keeps its letter so that moving it keeps its degree in
// the key (B♭ in C is the flat seventh, and stays one); the pitch class is what the letter and
// accidental sound.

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

// Lower-case "b" as the flat sign and "#" as the sharp sign, everywhere in `text`: how names are
// kept once typed ("Bbm7" is kept as "B♭m7"). Idempotent.
std::string withSigns(std::string_view text);

}  // namespace quillbar::music
