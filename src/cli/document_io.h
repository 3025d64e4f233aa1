#pragma once

// How the verbs read their INPUT and write their OUTPUT: files as the editor reads them, "-" for
// the standard streams.

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "document/formats.h"
#include "document/report.h"

namespace quillbar::cli {

// Where a document comes from: a path, or "-" for standard input.
struct Input {
    std::string path;
    bool macro = false;         // read as a macro file whatever the path
    bool chordPro = false;      // read as a ChordPro song whatever the path
    bool fillVoicings = false;  // give chords without voicings the built-in table's
};

// The formats that `wanted` picks, for a help text: "Quillbar ML files (.xml or .qbml), Quillbar
// Macro files (.qbma) or ChordPro files (.cho, .chopro, .chordpro, .crd or .pro)".
std::string formatList(bool (*wanted)(const Format&));

// Adds the INPUT argument and the --macro and --chordpro flags to a verb.
void addInput(CLI::App& verb, Input& input);

// Adds the --fill-voicings flag to a verb that reads INPUT.
void addFillVoicings(CLI::App& verb, Input& input);

// Adds the OUTPUT argument to a verb; `what` says what is written there.
void addOutput(CLI::App& verb, std::string& output, const std::string& what);

// How messages name the input: its path as given, or "standard input".
std::string inputName(const Input& input);

// Reads a document as the editor opens it: in the format its extension names (or --macro,
// --chordpro), anything else as XML. Standard input is XML unless --macro or --chordpro is given.
// What the reader could not keep goes to standard error, a line a note, when `tellReport`. With
// --fill-voicings, chords without voicings get the table's. Throws Error.
Document readDocument(const Input& input, bool tellReport = true);

// Prints the notes of a reader's or writer's report on standard error, each after `name`.
void printReport(const std::string& name, const Report& report);

// Writes bytes to a file, atomically, or to standard output for "-". Throws Error.
void writeOutput(const std::string& output, std::string_view bytes);

// Refuses, before anything is read or rendered, an output that would replace the input itself:
// the same file however it is spelt (another path, a hard or symbolic link).
void refuseOverwritingInput(const Input& input, const std::string& output);

}  // namespace quillbar::cli
