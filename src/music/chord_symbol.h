#pragma once

// Chord names taken apart: the one reader of chord names that every part of the program uses
// (the voicing table, transposition, the song's key, the ChordPro keys).
//
// A chord name is a root note, the quality as written, and an optional slash bass: "B♭m7/F" is
// root B♭, quality "m7", bass F. The quality stays text, as the user wrote it, so that a name
// comes back as it was written; what a part of the program needs to know of it (whether the third
// is minor, which voicings it takes) is read from that text where it is needed.
//
// How names read:
//   "C", "Bb", "B♭m7/F", "Cmaj7#11", "D7(♭9)", "C6/9"   chords; "Bb" is root B♭, as typed
//   "F##", "C♭♭"                                       roots with a double sharp or flat
//   "Bridge", "Coda", "Amazing", "N.C.", "H7", ""      no chords: a word, no root, or a root
//                                                      the program does not name (H)

#include <optional>
#include <string>
#include <string_view>

#include "music/pitch.h"

namespace quillbar::music {

struct ChordSymbol {
    Note root;
    std::string quality;  // as written, "" for a major triad: "m7", "maj7#11", "sus4", "6/9"
    std::optional<Note> bass;

    friend bool operator==(const ChordSymbol&, const ChordSymbol&) = default;
};

// The chord a name stands for, or nothing when it is no chord's name.
// - The root is a capital A–G with up to two sharps or flats of one kind ("♯"/"#", "♭"/"b").
// - The quality is what follows the root; it must not read as the rest of a word: it starts with
//   a sign, a digit, a bracket, or one of a chord's own words ("maj", "m", "sus", "add", "dim",
//   …), never with another small letter ("Bridge", "Coda", "Dreamy" are no chords). Beyond its
//   start the quality is not checked.
// - A bass is a note name that makes up all that follows the last slash; otherwise the slash
//   belongs to the quality ("C6/9").
std::optional<ChordSymbol> parseChordSymbol(std::string_view name);

// The name again, with the root and bass in sharp and flat signs: "B♭m7/F" for "Bbm7/F".
std::string chordSymbolText(const ChordSymbol& chord);

// Whether the quality is written as a minor chord's: "m", "mi", "min", "m7", "madd9" and "-7" are;
// "maj7", "ma7", "M7", "sus4", the major triad and the diminished chords ("dim", "°", "ø") are not.
bool isMinor(const ChordSymbol& chord);

}  // namespace quillbar::music
