#pragma once

// One chord grid of a ChordPro song read into blocks: a cell a beat, the bar repeats (% and %%)
// written out, and the repeat signs and endings of the bar lines kept as the blocks' marks.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"

namespace quillbar::chordpro {

class GridReader {
  public:
    // Adds a sentence to the import report.
    using Report = std::function<void(std::string)>;
    // The chord a cell names; null for N.C.
    using ChordFor = std::function<ChordPtr(std::string_view)>;

    GridReader(long startLine, Report report) : startLine_(startLine), report_(std::move(report)) {}

    // A line of the grid: the cells and bar lines from its first bar line to its last; the text
    // around them is margin text, which may give the form where the line starts and ends (see
    // parseLeftMargin and parseRightMargin).
    void line(std::string_view text);

    // Appends the grid's blocks to the section. A repeat end sends the player back to the repeat
    // start, else to the block after the repeat end before it, else to the section's start; it is
    // played twice, or once more than the ending it closes numbers, unless its margin text gives
    // the times. Throws Error for a block longer than a document holds.
    void finish(Section& section, const ChordFor& chordFor);

  private:
    using Cell = std::vector<std::string>;  // the parts of one beat, divided by ~

    struct Bar {
        std::vector<Cell> cells;
        int repeatsBefore = 0;  // 1 for %, 2 for %%: the bar stands for the bars before it
        bool startRepeat = false;
        std::vector<int> ending;
        bool endRepeat = false;
        std::optional<int> times;  // of the repeat it ends, as its margin text gives them
        music::Marks margin;  // segno and coda at its start, "To Coda", fine and jump at its end

        bool empty() const { return cells.empty() && repeatsBefore == 0; }
    };

    void barLine(bool endRepeat, bool startRepeat, const std::vector<int>& ending);
    void cell(std::string_view token);
    std::vector<Bar> resolveBarRepeats();
    std::vector<int> endingNumbers(const std::vector<int>& written);
    int repeatTimes(const Bar& bar, const std::vector<int>& ending);
    // "the grid at line 12", for the report.
    std::string where() const { return "the grid at line " + std::to_string(startLine_); }

    long startLine_;
    Report report_;
    std::vector<Bar> bars_;
    Bar current_;
    bool barRepeats_ = false;
};

}  // namespace quillbar::chordpro
