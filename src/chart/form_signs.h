#pragma once

// The song's form drawn over a beat grid: repeat bar lines (a thick and a thin line with two
// dots) on the box edges, "×3" where a repeat is played more than twice, volta brackets with
// their numbers over the blocks of an ending, the segno and coda signs, and the "To Coda", fine
// and jump texts at the end of their block. The segno is a character (U+1D10B, which the
// fallback fonts hold); the coda is drawn as a circle and a cross. A grid whose blocks carry no
// marks draws nothing here.

#include <cstddef>
#include <vector>

#include "chart/style.h"
#include "document/document.h"
#include "layout/canvas.h"

namespace quillbar {

// The marks of one piece of a block cut into pieces: those at the block's start go with its first
// piece, those at its end with its last.
music::Marks pieceMarks(const music::Marks& marks, bool first, bool last);

// Where the boxes of a grid lie: a piece `beat` beats into line `line` (0 is the top line) has its
// left edge at left + beat × beatWidth and its top at top − line × unitHeight.
struct GridGeometry {
    double left;
    double top;
    double beatWidth;
    double unitHeight;
};

// One piece of a block as placed on the grid.
struct PlacedPiece {
    const Block* block;
    int line;
    double beat;
};

// An ending's bracket over pieces `first` to `last` of a grid. `opens`: it starts there, with its
// hook and number (else it runs on from the grid's previous part). `ends`: it ends there (else it
// runs on into the grid's next part). `closes`: its last block sends the player back, so the
// bracket ends in a hook.
struct EndingSpan {
    std::size_t first;
    std::size_t last;
    std::vector<int> numbers;
    bool opens;
    bool ends;
    bool closes;
};

// How an ending crosses the cuts of a grid split across pages: `from` holds the numbers of an
// ending that runs on into the grid's first piece (empty: none); `into`, that the ending over its
// last piece runs on into the next part.
struct EndingCut {
    std::vector<int> from;
    bool into = false;
    friend bool operator==(const EndingCut&, const EndingCut&) = default;
};

// The endings over a grid's pieces, in order, each spanning as far as the playing order plays it.
std::vector<EndingSpan> endingSpans(const std::vector<Block>& pieces, const EndingCut& cut = {});

// The numbers of the ending that runs on past the last of `first` into `rest`, when a grid whose
// first piece an ending `from` runs on into is cut there; empty when none does.
std::vector<int> endingRunningOn(const std::vector<Block>& first, const std::vector<Block>& rest,
                                 const std::vector<int>& from);

// Sizes of the signs, in points.
struct FormSignSizes {
    static constexpr double thickBar = 3;   // width of a repeat sign's thick line
    static constexpr double thinGap = 2.5;  // from the thick line to the thin one
    static constexpr double dotGap = 4;     // from the thin line to the dots' centres
    static constexpr double dotRadius = 1.5;
    static constexpr double dotSpread = 0.125;  // dots above and below the middle, in box heights
    static constexpr double inset = 3;          // texts and bracket hooks from the box edges
    static constexpr double voltaDrop = 8;      // the bracket below the box's top
    static constexpr double hookLength = 12;
    static constexpr double segno = 1.4;        // the segno's size, in chord name sizes
    static constexpr double codaRadius = 0.25;  // the coda's circle, in chord name sizes
    static constexpr double codaArm = 1.6;      // its cross, in radii from the centre
    static constexpr double textGap = 1;        // texts below the bracket's line
    // Room a repeat sign takes inside its box.
    static constexpr double repeatSign = thickBar + thinGap + dotGap + dotRadius;
};

// Draws the form of the placed pieces (in order). Draws nothing when no piece carries a mark and
// no ending runs on into them.
void drawForm(layout::Canvas& canvas, const Style& style, const GridGeometry& grid,
              const std::vector<PlacedPiece>& pieces, const EndingCut& cut);

}  // namespace quillbar
