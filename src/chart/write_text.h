#pragma once

#include <optional>
#include <string_view>

#include "chart/style.h"
#include "layout/canvas.h"

namespace quillbar {

enum class Align { Centre, Left, Right };

// Draws one line of text in the style's font at `size` points. `vpos` is the top of a line
// size × lineSpacing high; the baseline lies three quarters of the way down it. The text is
// centred on, starts at, or ends at `hpos`, which defaults to width/2, 0 and width. Returns the
// line's height.
double writeText(layout::Canvas& canvas, const Style& style, std::string_view text, double size,
                 double vpos, double width, Align align = Align::Centre,
                 std::optional<double> hpos = std::nullopt);

}  // namespace quillbar
