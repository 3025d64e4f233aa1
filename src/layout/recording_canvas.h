#pragma once

// A canvas that records every call with its coordinates, for exact geometry tests and for
// replaying a drawing onto another canvas. Widths come from the real registered fonts.

#include <memory>
#include <string>
#include <vector>

#include "layout/canvas.h"

namespace quillbar::layout {

struct DrawOp {
    enum class Kind {
        SetFont,
        String,
        CentredString,
        Line,
        Rect,
        Circle,
        Figure,
        FillColor,
        Save,
        Restore,
        Translate,
        ShowPage
    };
    Kind kind;
    // String: x, y; Line: x1, y1, x2, y2; Rect: x, y, width, height; Circle: x, y, radius;
    // Translate: dx, dy; SetFont: size in a; Figure: its pieces in `figure`.
    double a = 0, b = 0, c = 0, d = 0;
    bool stroke = false, fill = false;
    std::shared_ptr<const Figure> figure;
    std::string text;  // drawn text, or the font name for SetFont
    Color color = Color::Black;
    // The origin in page coordinates when the call was made (the sum of the translations).
    double originX = 0, originY = 0;
};

class RecordingCanvas : public Canvas {
  public:
    void drawString(double x, double y, std::string_view text) override;
    void drawCentredString(double x, double y, std::string_view text) override;
    void line(double x1, double y1, double x2, double y2) override;
    void rect(double x, double y, double width, double height, bool stroke, bool fill) override;
    void circle(double x, double y, double radius, bool stroke, bool fill) override;
    void figure(const Figure& figure, bool stroke, bool fill) override;
    void translate(double dx, double dy) override;
    void showPage() override;

    const std::vector<DrawOp>& ops() const { return ops_; }
    std::vector<DrawOp> ops(DrawOp::Kind kind) const;
    int pages() const { return pageCount_; }

    // Draws everything recorded onto another canvas, in order.
    void replay(Canvas& target) const;

  protected:
    void fontChanged() override;
    void fillColorChanged() override;
    void stateSaved() override;
    void stateRestored() override;

  private:
    DrawOp& add(DrawOp::Kind kind);

    std::vector<DrawOp> ops_;
    std::vector<std::pair<double, double>> savedOrigins_;
    double originX_ = 0, originY_ = 0;
    int pageCount_ = 1;
};

}  // namespace quillbar::layout
