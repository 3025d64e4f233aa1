#pragma once

// One section's blocks on a beat grid: a beat ruler, then lines of boxes of whole bar pairs. A
// block that runs past a line end is drawn as pieces, one a line, each with the chord name and
// notes. A progression taller than the room left splits after the last whole line that fits.
// The song's form is drawn over the boxes (see form_signs.h).

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chart/form_signs.h"
#include "chart/style.h"
#include "document/document.h"
#include "layout/layout_item.h"

namespace quillbar {

// Which blocks of the document a progression draws, for the block map (see block_map.h): the
// section's place, where each of its blocks starts in beats, and the beat the progression's first
// block starts at (a progression split across pages starts within its section).
struct BlockOrigin {
    std::size_t section = 0;
    std::shared_ptr<const std::vector<double>> starts;  // none: the boxes are not recorded
    double firstBeat = 0;
};

class ChordProgression : public layout::LayoutItem {
  public:
    // `label` names the progression in messages, e.g. "the chord progression of section Verse".
    // `endingCut`: how an ending's bracket crosses the cuts of a progression split across pages.
    ChordProgression(const Style& style, std::vector<Block> blockList, int timeSignature,
                     std::string label = "the chord progression", EndingCut endingCut = {},
                     BlockOrigin origin = {});

    layout::Size wrap(double availWidth, double availHeight) override;
    layout::ItemList split(double availWidth, double availHeight) override;
    void draw(layout::Canvas& canvas) override;
    double spaceAfter() const override { return spaceAfter_; }
    double minimumHeight() const override;
    std::string describe() const override { return label_; }

    // Error when the blocks or the time signature cannot be drawn on a beat grid: a length that is
    // negative or not finite, or fewer than one beat to the bar. `owner` names the blocks.
    static void checkDrawable(const std::vector<Block>& blockList, int timeSignature,
                              const std::string& owner);

    // Replaces every block that runs past a multiple of `maxWidth` beats by its pieces; the marks
    // at the block's start go with its first piece, those at its end with its last.
    static std::vector<Block> wrapBlocks(const std::vector<Block>& blockList, double maxWidth);
    // The first `length` beats of the blocks, cut where needed, and the rest. Throws Error when
    // the lengths cannot be made to add up to exactly `length`.
    std::pair<std::vector<Block>, std::vector<Block>> splitBlockList(
        const std::vector<Block>& blockList, double length) const;

    // Lines of grid a progression may need before it is refused.
    static constexpr double maxLines = 10000;

    const Style& style;
    const std::vector<Block> blockList;
    const int timeSignature;
    const EndingCut endingCut;
    const BlockOrigin origin;
    const double chartMargin = 0.7 * mm;
    const double unitHeight = 20 * mm;
    const double beatsHeight = 5 * mm;

    double widthInBeats = 0;
    double width = 0;
    double height = 0;

  private:
    double beatWidth() const { return style.unitWidth * style.unit; }
    // A block's chord name, centred on the block: at the style's size when it fits the box, else
    // smaller (to two fifths of that size at least), a capo name on two lines when that is larger.
    // Two lines stay above `floor`: the box's bottom, or the top of the block's notes.
    void writeChordName(layout::Canvas& canvas, const std::string& name, double centre,
                        double middle, double boxWidth, double floor) const;

    // Room kept free on each side of a chord name, and how far a name may shrink to fit.
    static constexpr double namePadding = 2;
    static constexpr double smallestNameScale = 0.4;

    std::string label_;
    double spaceAfter_;
};

}  // namespace quillbar
