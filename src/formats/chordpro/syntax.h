#pragma once

// The line-level syntax of ChordPro files: logical lines, directives and their attributes, and
// the pieces of a grid line (shapes, bar lines, cells). The reader builds a document from these.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "music/form.h"

namespace quillbar::chordpro {

struct SourceLine {
    std::string text;
    long number;  // of the line it starts on, from 1
};

struct Directive {
    std::string name;      // lower case, without a selector
    std::string selector;  // what followed a dash in the name, if anything
    std::string argument;  // trimmed, without the colon
    std::string written;   // the whole directive as quoted in the report
};

// A bar line: [:]…|…[.][:][ending][>], or { and } for a repeat's start and end. Anything else
// in a grid is a cell.
struct BarLine {
    bool endRepeat = false;
    bool startRepeat = false;
    std::vector<int> ending;  // the numbers of the ending (volta) it starts, as written
};

// The lines of the text with CR LF and CR line ends read as LF; a line ending in a backslash goes
// on with the next line, whose leading white space is dropped.
std::vector<SourceLine> sourceLines(std::string_view text);

// N.C. or NC, in any letter case: a block without a chord.
bool isNoChord(std::string_view token);

// The directive a line holds, or nullopt when it holds none.
std::optional<Directive> parseDirective(std::string_view line);
// name="value" pairs (or 'value', or a bare value); nullopt when the text is not in that form.
std::optional<std::map<std::string, std::string>> parseAttributes(std::string_view text);

// A grid shape: [left+]cells or [left+]measuresxbeats[+right].
bool isShape(std::string_view text);
// The beats to the bar a shape gives ([left+]measuresxbeats[+right]); nullopt for other text.
std::optional<int> shapeBeats(std::string_view text);
// A bar line: [:]…|…[.][:][ending][>] with an ending "1", "2." or "1,2", or { or }; nullopt for
// anything else, which in a grid is a cell.
std::optional<BarLine> parseBarLine(std::string_view token);

// The form a grid line's margin text gives: before its first bar line "Segno" and "Coda" (or the
// signs 𝄋 𝄌) for the first bar; after its last "To Coda", "Fine", a jump ("D.S. al Coda") and the
// times of a repeat ending there ("x3"), in any order and letter case. Nullopt for text that is
// not all form, which is a margin note.
std::optional<music::Marks> parseLeftMargin(std::string_view text);
struct EndMarks {
    music::Marks marks;  // toCoda, fine, jump
    std::optional<int> times;
};
std::optional<EndMarks> parseRightMargin(std::string_view text);

// The times a repeat is played as margin text after its end gives them: "x3", "3x", "×3",
// "3 times", "repeat 4 times"; nullopt for any other text.
std::optional<int> parseRepeatTimes(std::string_view text);

}  // namespace quillbar::chordpro
