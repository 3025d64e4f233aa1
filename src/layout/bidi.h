#pragma once

// Direction levels for one line of text and the order in which it is shown: a small bidi of our
// own, enough for charts that mix left-to-right text with Hebrew or Arabic.
//
// What it does: the base direction is that of the first strong character (left to right when
// there is none); a character is strong when its script has a direction (Latin, Greek, Hebrew,
// Arabic…). Marks, joiners and variation selectors take the direction of what they attach to.
// Digits after left-to-right text are left to right; elsewhere they form a left-to-right number
// inside the right-to-left text around it. Neutrals (spaces, punctuation, symbols) between two
// characters of one direction take it (a number counts as right to left there), otherwise the
// base direction; spaces at the end of the line take the base direction. Runs are then reversed
// level by level, from the highest to the lowest odd one.
//
// What it does not do: explicit embeddings, overrides and isolates (LRE, RLO, FSI…) and the
// marks LRM and RLM are treated as neutrals; Arabic-Indic digits count as European ones; there is
// no paragraph splitting (a line is one paragraph). Mirrored brackets are left to the shaper,
// which mirrors them in right-to-left runs.

#include <cstddef>
#include <string_view>
#include <vector>

namespace quillbar::layout {

struct BidiLine {
    unsigned char baseLevel = 0;        // 0: left to right; 1: right to left
    std::vector<unsigned char> levels;  // one a character; odd levels are right to left
};

BidiLine resolveBidi(std::u32string_view text);

// The indices 0..levels.size()-1 in the order they are shown from left to right.
std::vector<std::size_t> visualOrder(const std::vector<unsigned char>& levels);

}  // namespace quillbar::layout
