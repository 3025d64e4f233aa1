#pragma once

// The documents the benchmarks work on, built the same way every run.

#include <string>

#include "document/document.h"

namespace quillbar::bench {

// `sections` sections of `blocks` blocks, cycling through `chords` chords with both voicings.
Document makeDocument(int sections, int blocks, int chords, double beats = 4);

// The same document written in the macro format.
std::string macroText(const Document& document);

}  // namespace quillbar::bench
