#pragma once

// How the verbs read their INPUT and write their OUTPUT: files as the editor reads them, "-" for
// the standard streams.

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"

namespace quillbar::cli {

// Where a document comes from: a path, or "-" for standard input.
struct Input {
    std::string path;
    bool macro = false;         // read as a macro file whatever the path
    bool chordPro = false;      // read as a ChordPro song whatever the path
    bool fillVoicings = false;  // give chords without voicings the built-in table's
};

// Adds the INPUT argument and the --macro and --chordpro flags to a verb.
void addInput(CLI::App& verb, Input& input);

// Adds the --fill-voicings flag to a verb that reads INPUT.
void addFillVoicings(CLI::App& verb, Input& input);

// Adds the OUTPUT argument to a verb; `what` says what is written there.
void addOutput(CLI::App& verb, std::string& output, const std::string& what);

// Reads a document as the editor opens it: macro and ChordPro files by their extensions (or
// --macro), anything else as XML. Standard input is XML unless --macro or --chordpro is given. What
// a ChordPro import could not keep goes to standard error, a line a point. With --fill-voicings,
// chords without voicings get the table's. Throws Error.
Document readDocument(const Input& input);

// Prints the points of an import or export report on standard error, each after `name`.
void printReport(const std::string& name, const std::vector<std::string>& points);

// Writes bytes to a file, atomically, or to standard output for "-". Throws Error.
void writeOutput(const std::string& output, std::string_view bytes);

// Refuses, before anything is read or rendered, an output that would replace the input itself:
// the same file however it is spelt (another path, a hard or symbolic link).
void refuseOverwritingInput(const Input& input, const std::string& output);

}  // namespace quillbar::cli
