#pragma once

// Where a render drew each block of the song: the boxes of the beat grid by (section, block), so
// that a view of the pages can point at the block being played. Recording them changes nothing
// in the drawing.

#include <cstddef>
#include <vector>

#include "layout/canvas.h"

namespace quillbar {

// One box of a block on a page, in PDF points from the page's lower-left corner, y up. A block
// that runs over a line end has a box on each line it takes.
struct BlockBox {
    std::size_t section = 0;  // place in the document's section list
    std::size_t block = 0;    // place in the section's block list
    int page = 0;             // from 0
    double x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const BlockBox&, const BlockBox&) = default;
};
using BlockMap = std::vector<BlockBox>;

// A canvas that draws on another one and knows the page it is on and the origin of its
// translations, so that an item can say where on the page it drew. Items find it by asking
// whether the canvas they were given is one.
class PlacingCanvas : public layout::Canvas {
  public:
    PlacingCanvas(layout::Canvas& target, BlockMap& boxes) : target_(target), boxes_(boxes) {}

    void drawString(double x, double y, std::string_view text) override;
    void drawCentredString(double x, double y, std::string_view text) override;
    void line(double x1, double y1, double x2, double y2) override;
    void rect(double x, double y, double width, double height, bool stroke, bool fill) override;
    void circle(double x, double y, double radius, bool stroke, bool fill) override;
    void figure(const layout::Figure& figure, bool stroke, bool fill) override;
    void translate(double dx, double dy) override;
    void showPage() override;
    bool wantsMore() const override { return target_.wantsMore(); }

    // Records a box of a block, in the coordinates of the current translation.
    void placeBlock(std::size_t section, std::size_t block, double x, double y, double width,
                    double height);

  protected:
    void fontChanged() override;
    void fillColorChanged() override;
    void stateSaved() override;
    void stateRestored() override;

  private:
    layout::Canvas& target_;
    BlockMap& boxes_;
    int page_ = 0;
    double originX_ = 0, originY_ = 0;
    std::vector<std::pair<double, double>> savedOrigins_;
};

}  // namespace quillbar
