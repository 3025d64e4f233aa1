#pragma once

// How chord names are shown: as written, in jazz symbols, as Nashville numbers or as Roman
// numerals. A way of showing names, never a change of them: every place that draws a chord's name
// asks shownName for it.
//
//   written        jazz        Nashville (key G)   Roman (key G)
//   Cmaj7          C△7         4maj⁷               IVmaj7
//   Em7            E–7         6m⁷                 vi7
//   Bm7♭5          Bø7         3ø⁷                 iiiø7
//   C/E            C/E         4/6                 IV/vi
//   B♭             B♭          ♭3                  ♭III
//   N.C.           N.C.        N.C.                N.C.       (no chord: as written)

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "music/key.h"

namespace quillbar::music {

enum class NameStyle { Written, Jazz, Nashville, Roman };

struct NameStyleEntry {
    NameStyle style;
    std::string_view id;     // "written", "jazz", "nashville", "roman": the command line's word
    std::string_view label;  // "As Written", "Jazz Symbols", ...: the menu's words
};

// Every style, in the order above.
const std::vector<NameStyleEntry>& nameStyles();
const NameStyleEntry& nameStyleEntry(NameStyle style);
std::optional<NameStyle> parseNameStyle(std::string_view id);

// Whether names in the style are read against a key (numbers and numerals are).
bool needsKey(NameStyle style);

// The name `written` as the style shows it.
// - A name that is no chord's (see parseChordSymbol) is shown as written, in every style.
// - Written: the name exactly as it is.
// - Jazz: the root and bass as written (in sharp and flat signs), the quality in the usual
//   symbols: maj7 → △7, m → –, m7♭5 → ø7, dim → o, aug → +; the rest of the quality as written.
// - Nashville: the root's degree in `key` (1–7), ♭ or ♯ before it for a note off the tonic's major
//   scale ("♭3", also in a minor key, where the third is ♭3), then m, o, ø or + for the triad and
//   the rest of the quality with its digits raised ("5⁷", "6m⁷"); a bass as its degree ("4/6").
// - Roman: the degree as a numeral, upper case for a major or augmented triad and lower case for a
//   minor or diminished one, with the quality as written after the triad's mark ("V7", "vi7",
//   "vii°7"); a bass as a numeral cased as the triad on its degree in the key ("IV/vi").
// Numbers and numerals without a key are shown as written.
std::string shownName(std::string_view written, NameStyle style, const std::optional<Key>& key);

}  // namespace quillbar::music
