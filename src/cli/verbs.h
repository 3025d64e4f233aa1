#pragma once

// The verbs of quillbar-cli. Each adds its subcommand to the command line: its arguments and
// options, with their checks, and the work it does once the whole command line has been accepted.
// A new verb is one such function, listed in main.cpp.

#include <CLI/CLI.hpp>

namespace quillbar::cli {

// render INPUT OUTPUT [style options]: the chart as PDF.
void addRender(CLI::App& app);
// convert INPUT OUTPUT: the document in the XML format.
void addConvert(CLI::App& app);
// check INPUT: reads the document and prints a one-line summary.
void addCheck(CLI::App& app);

}  // namespace quillbar::cli
