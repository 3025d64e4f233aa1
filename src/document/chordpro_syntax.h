#pragma once

// The line-level syntax of ChordPro files: logical lines, directives and their attributes, and
// the pieces of a grid line (shapes, bar lines, cells). The reader builds a document from these.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// A bar line: [:]…|…[.][:][ending]. Anything else in a grid is a cell.
struct BarLine {
    bool endRepeat = false;
    bool startRepeat = false;
    int ending = 0;
};

// The lines of the text with CR LF and CR line ends read as LF; a line ending in a backslash goes
// on with the next line, whose leading white space is dropped.
std::vector<SourceLine> sourceLines(std::string_view text);

std::string lowerAscii(std::string_view text);
// N.C. or NC, in any letter case: a block without a chord.
bool isNoChord(std::string_view token);

// The directive a line holds, or nullopt when it holds none.
std::optional<Directive> parseDirective(std::string_view line);
// name="value" pairs (or 'value', or a bare value); nullopt when the text is not in that form.
std::optional<std::map<std::string, std::string>> parseAttributes(std::string_view text);

// A grid shape: [left+]cells or [left+]measuresxbeats[+right].
bool isShape(std::string_view text);
// A bar line: [:]…|…[.][:][ending]; nullopt for anything else, which in a grid is a cell.
std::optional<BarLine> parseBarLine(std::string_view token);

using Cell = std::vector<std::string>;  // the parts of one beat, divided by ~

struct Bar {
    std::vector<Cell> cells;
    int repeatsBefore = 0;  // 1 for %, 2 for %%: the bar stands for the bars before it
    bool startRepeat = false;
    bool endRepeat = false;
    int ending = 0;

    bool empty() const { return cells.empty() && repeatsBefore == 0; }
};

}  // namespace quillbar::chordpro
