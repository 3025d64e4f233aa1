#pragma once

// The verbs of quillbar-cli. Each adds its subcommand to the command line: its arguments and
// options, with their checks, and the work it does once the whole command line has been accepted.
// A new verb is one such function, listed in main.cpp.

#include <CLI/CLI.hpp>
#include <string>

#include "chart/style.h"
#include "document_io.h"
#include "music/transpose.h"

namespace quillbar::cli {

// render INPUT OUTPUT [style options]: the chart as PDF.
void addRender(CLI::App& app);
// convert INPUT OUTPUT: the document in the XML format.
void addConvert(CLI::App& app);
// check INPUT: reads the document and prints a one-line summary.
void addCheck(CLI::App& app);
// transpose INPUT OUTPUT (--semitones N | --to KEY) [--from KEY] [--prefer sharps|flats]: the
// document moved to another key, in the XML format.
void addTranspose(CLI::App& app);

// book OUTPUT SONG... [--title TEXT] [--list FILE] [--skip-bad] [page options]: many songs in one
// PDF, with contents, page numbers and bookmarks.
void addBook(CLI::App& app);

// The page settings of render and book (--page-size, --unit, --beat-width, --margins,
// --line-spacing, --font), written into `style`, which must outlive the verb.
void addPageOptions(CLI::App& verb, Style& style);
// How render and book show chord names (--names, --capo-names), written into `view`, which must
// outlive the verb.
void addNameOptions(CLI::App& verb, ChartView& view);
// Registers the chart fonts and the style's font, which may name any installed family.
void registerStyleFont(const Style& style);

// The options that ask for a transposition, on transpose and render: `semitones` names the one
// that takes a number of semitones; --to, --from and --prefer.
void addTranspositionOptions(CLI::App& verb, music::TransposeRequest& request,
                             const std::string& semitones);
bool asksForTransposition(const music::TransposeRequest& request);
// Transposes a document read from `input` and returns the line that says what was done. A
// target key of the other mode than the song's is a usage error (UsageError); two
// chords that would end with one name throw Error naming the input.
std::string transposeForVerb(Document& document, const music::TransposeRequest& request,
                             const Input& input);

}  // namespace quillbar::cli
