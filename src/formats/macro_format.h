#pragma once

// The read-only macro format: statements introduced by backslashes that set the song's metadata
// and define its chords and sections.

#include <string>
#include <string_view>

#include "document/document.h"

namespace quillbar {

// Reads macro text over a copy of `base`: the chord and section lists start empty, every other
// field keeps the value of `base` unless a statement sets it. Throws Error, whose message starts
// with `sourceName` (when given) and the line: "song.qbma, line 3: Command bogus not understood."
Document parseMacro(std::string_view text, const Document& base,
                    const std::string& sourceName = std::string());

}  // namespace quillbar
