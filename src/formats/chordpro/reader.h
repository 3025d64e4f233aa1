#pragma once

// The ChordPro reader: songs written as directives in braces, chords in brackets inside lyrics,
// chord grids and chord definitions, imported into a document. A grid's repeat signs, endings and
// the form its margin text names are kept as the blocks' marks (see chordpro_grid.h).
//
// Strict where a song cannot be read as meant (an unclosed grid, a malformed chord definition, a
// time that is not beats/unit: Error naming the file and line), lenient elsewhere: what the
// document cannot hold is skipped and described in the import report, one plain sentence a point.

#include <string>
#include <string_view>

#include "common/report.h"
#include "document/document.h"

namespace quillbar {

// Reads a ChordPro song. `fileName` names it in messages ("songs/song.cho, line 12: …"). Notes the
// report already holds are kept; new ones are appended, each once. Throws Error.
Document readChordPro(std::string_view text, const std::string& fileName, Report& report);

}  // namespace quillbar
