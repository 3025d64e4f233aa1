#pragma once

// Voicings for chords that have none: a built-in table of six-string guitar shapes and ordered
// piano voicings for the common chord qualities, and the spelling of chord tones from a root that
// it (and the ChordPro format, which gives piano voicings as semitones from the root) needs.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "music/pitch.h"

namespace quillbar::music {

// The note `semitones` above (or below, when negative) a root, spelled from it as an interval
// would be (a minor third of D is F, of B it is D), in the names the piano chart draws: a spelling
// it has no key for (E♯, C♭, double sharps and flats) gives way to the plain sharp or flat name.
std::string noteAbove(Note root, int semitones);

// The table's voicings for a chord name, or nullopt when it is no chord's name (see
// parseChordSymbol) or its quality is not one the table knows (major, m, 7, maj7, m7, dim, dim7,
// m7♭5, aug, sus2, sus4, 6, m6, 9, add9, with their usual other spellings). Guitar: six marks,
// lowest string first, an open shape where a common one exists, else a barre shape on the root on
// the E or A string, whichever lies lower on the neck; slash chords get none. Piano: the notes in
// root position from the lowest up, with a slash bass below.
std::optional<std::vector<std::string>> suggestGuitarVoicing(std::string_view chordName);
std::optional<std::vector<std::string>> suggestPianoVoicing(std::string_view chordName);

}  // namespace quillbar::music
