#pragma once

// How the verbs read their INPUT and write their OUTPUT: files as the editor reads them, "-" for
// the standard streams.

#include <CLI/CLI.hpp>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/report.h"
#include "document/document.h"
#include "formats/formats.h"

namespace quillbar::cli {

// Where a document comes from: a path, or "-" for standard input.
struct Input {
    std::string path;
    bool macro = false;         // read as a macro file whatever the path
    bool chordPro = false;      // read as a ChordPro song whatever the path
    bool fillVoicings = false;  // give chords without voicings the built-in table's
    std::string song;           // --song: the one song of a playlist, by number or title
    bool skipBad = false;       // --skip-bad: a playlist's songs that cannot be read left out
};

// An INPUT that is an iReal Pro link itself (irealb:// or irealbook://), not a file's path.
bool isLink(const std::string& path);

// The formats that `wanted` picks, for a help text: "Quillbar ML files (.xml or .qbml), Quillbar
// Macro files (.qbma) or ChordPro files (.cho, .chopro, .chordpro, .crd or .pro)".
std::string formatList(bool (*wanted)(const Format&));

// Adds the INPUT argument, the --macro and --chordpro flags, and the --song and --skip-bad
// options of a playlist to a verb.
void addInput(CLI::App& verb, Input& input);

// Adds the --fill-voicings flag to a verb that reads INPUT.
void addFillVoicings(CLI::App& verb, Input& input);

// Adds the OUTPUT argument to a verb; `what` says what is written there.
void addOutput(CLI::App& verb, std::string& output, const std::string& what);

// How messages name the input: its path as given, "standard input", or "the link".
std::string inputName(const Input& input);

// One song of INPUT and how messages name it: the input's name for a song file or a playlist of
// one song, else "<input>, song N".
struct InputSong {
    std::string name;
    Document document;
    std::size_t notes = 0;  // what the reader could not keep, counted
};

struct InputSongs {
    std::string playlist;  // the playlist's name, when INPUT names one
    std::vector<InputSong> songs;
};

// The songs of INPUT: one for a song file, every song of a playlist, or the one --song picks.
// What the reader could not keep goes to standard error, each note after the song's name, when
// `tellReport`; so do the songs --skip-bad leaves out. With --fill-voicings, chords without
// voicings get the table's. Throws Error, and UsageError for a --song the playlist does not have.
InputSongs readSongs(const Input& input, bool tellReport = true);

// The one song of INPUT: a playlist of several songs needs --song, else UsageError says so, and
// offers `alternative` too when one is given ("or give a folder as OUTPUT").
InputSong readSong(const Input& input, bool tellReport = true, const std::string& alternative = {});

// Reads a document as the editor opens it: in the format its extension names (or --macro,
// --chordpro), anything else as XML. Standard input is XML unless --macro or --chordpro is given.
// What the reader could not keep goes to standard error, a line a note, when `tellReport`. With
// --fill-voicings, chords without voicings get the table's. A playlist of several songs needs
// --song: without it, UsageError says so. Throws Error.
Document readDocument(const Input& input, bool tellReport = true);

// Prints the notes of a reader's or writer's report on standard error, each after `name`.
void printReport(const std::string& name, const Report& report);

// Writes bytes to a file, atomically, or to standard output for "-". Throws Error.
void writeOutput(const std::string& output, std::string_view bytes);

// Refuses, before anything is read or rendered, an output that would replace the input itself:
// the same file however it is spelt (another path, a hard or symbolic link).
void refuseOverwritingInput(const Input& input, const std::string& output);

}  // namespace quillbar::cli
