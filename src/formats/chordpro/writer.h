#pragma once

// The ChordPro writer: a document as metadata directives, one chord definition per chord with
// voicings, and each section as a chord grid of one cell a beat, its shape of the section's beats
// to the bar. The form goes into the grid: repeat starts and ends and endings as bar lines ("|:",
// ":|", ":|:", "|1,2", ":|2"); segno and coda as margin text where a line starts ("Segno |: C"); a
// repeat's times other than a grid implies ("x3"), "To Coda", "Fine" and the jumps ("D.S. al
// Coda") as margin text where a line ends. A mark falls between beats, so one half-way through a
// beat is reported and left out.

#include <string>

#include "common/report.h"
#include "document/document.h"

namespace quillbar {

// The ChordPro text of a document. What the format cannot hold (a length that is not a multiple of
// half a beat, a block's notes, a chord without voicings that no block plays, a voicing that would
// not read back as it is, …) is written as near as it can be, or left out, and described in
// `report`, one note a point, appended to what it holds. When nothing is reported, reading the
// text back gives a document equal to `document`. Never throws for a document's content.
std::string writeChordPro(const Document& document, Report& report);

}  // namespace quillbar
