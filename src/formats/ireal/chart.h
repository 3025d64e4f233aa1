#pragma once

// Inside the iReal Pro reader: the chart's token grammar and its chord names. See ireal.h.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/report.h"
#include "document/document.h"

namespace quillbar::ireal::detail {

// The format's chord qualities, as written in a chart ("^7", "-7b5", "7alt", ...).
std::span<const std::string_view> qualities();

// The name a chart's chord takes here, "Bbh7/F" as "B♭m7♭5/F", read from `text` at `at` (a root,
// the longest quality the format has, then a slash bass if one follows); `at` moves past it.
// Nothing, with `at` unchanged, when no chord starts there.
std::optional<std::string> readChord(std::string_view text, std::size_t& at);

// A note as the format writes it ("Bb", "F#"), from `at`, in this program's signs ("B♭", "F♯").
std::optional<std::string> readNote(std::string_view text, std::size_t& at);

// A chord of a bar as the chart writes it: the cells it spans (its own and the empty ones after
// it) and whether it is written small.
struct Cell {
    int cells = 1;
    bool small = false;
};

// The beats of each chord of a bar of `beats` beats: small chords one beat each, the others
// sharing the rest in proportion to the cells they span, each at least one, what the whole beats
// leave over to the largest fractions, earliest first. Nothing when the bar has more chords than
// beats.
std::optional<std::vector<double>> fittedBeats(const std::vector<Cell>& chords, int beats);

// The chart of a song (its music string, unscrambled) as the document's sections, blocks and
// chords, and the time signature of its first bar. What the document cannot hold goes to
// `report`. Throws Error("character 57: ...") for a chart that cannot be read.
void readChart(std::string_view chart, Document& document, Report& report);

}  // namespace quillbar::ireal::detail
