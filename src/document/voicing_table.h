#pragma once

// Voicings for chords that have none: a built-in table of six-string guitar shapes and ordered
// piano voicings for the common chord qualities, and the small amount of chord-name analysis it
// (and the ChordPro format, which gives piano voicings as semitones from the root) needs.

#include <optional>
#include <string>
#include <string_view>

#include "document.h"

namespace quillbar {

// A chord name taken apart: "B♭m7/F" is root B♭ (pitch class 10), quality "m7", bass F.
// Pitch classes count semitones from C.
struct ChordSymbol {
    std::string
        root;  // as written, with "♯"/"♭" (or "#"/"b", which parseName would turn into them)
    int rootPitch = 0;
    std::string quality;
    std::optional<std::string> bass;
    int bassPitch = 0;
};

// The root, quality and slash bass of a chord name; nullopt when it does not start with a note
// name (A to G with at most one sharp or flat), or when what follows a slash is not a note name.
// The quality is not checked.
std::optional<ChordSymbol> analyseChordName(std::string_view name);

// The pitch class of a note name ("C", "F♯", "B♭", "Bb"), or nullopt.
std::optional<int> notePitch(std::string_view note);

// The note `semitones` above (or below, when negative) a root, spelled from it as an interval
// would be (a minor third of D is F, of B it is D), in the names the piano chart draws: a spelling
// it has no key for (E♯, C♭, double sharps and flats) gives way to the plain sharp or flat name.
std::string noteAbove(const std::string& root, int rootPitch, int semitones);

// The table's voicings for a chord name, or nullopt when its quality is not one the table knows
// (major, m, 7, maj7, m7, dim, dim7, m7♭5, aug, sus2, sus4, 6, m6, 9, add9, with their usual other
// spellings). Guitar: six marks, lowest string first, an open shape where a common one exists,
// else a barre shape on the root on the E or A string, whichever lies lower on the neck; slash
// chords get none. Piano: the notes in root position from the lowest up, with a slash bass below.
std::optional<VoicingList> suggestGuitarVoicing(std::string_view chordName);
std::optional<VoicingList> suggestPianoVoicing(std::string_view chordName);

// Gives each chord of the list that has no voicings at all the table's guitar and piano voicings
// (those the table has). Returns how many chords got voicings.
int fillVoicings(Document& document);

}  // namespace quillbar
