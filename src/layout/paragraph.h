#pragma once

// Paragraphs, spacers and page breaks.

#include <string>

#include "layout/layout_item.h"

namespace quillbar::layout {

enum class Alignment { Left, Centre };

struct ParagraphStyle {
    std::string name;
    std::string parent;  // the style it takes its font from; empty for none
    std::string fontName;
    double fontSize = 10;
    double leading = 12;  // from baseline to baseline
    Alignment alignment = Alignment::Left;
    double spaceAfter = 0;
    bool keepWithNext = false;
};

// Text broken at blanks into lines that fit the frame, aligned by its style, one leading apart.
// A line's baseline lies three quarters of the leading below the line's top. A word wider than
// the frame stands on a line of its own.
class Paragraph : public LayoutItem {
  public:
    Paragraph(std::string text, ParagraphStyle style);

    Size wrap(double availWidth, double availHeight) override;
    void draw(Canvas& canvas) override;
    double spaceAfter() const override { return style_.spaceAfter; }
    bool keepWithNext() const override { return style_.keepWithNext; }
    double minimumHeight() const override { return size_.height; }
    std::string describe() const override;

    const std::string& text() const { return text_; }
    const ParagraphStyle& style() const { return style_; }
    const std::vector<std::string>& lines() const { return lines_; }

  private:
    std::string text_;
    ParagraphStyle style_;
    std::vector<std::string> lines_;
    std::vector<double> lineWidths_;
    Size size_;
};

class Spacer : public LayoutItem {
  public:
    explicit Spacer(double height) : height_(height) {}
    Size wrap(double, double) override { return {0, height_}; }
    void draw(Canvas&) override {}
    double minimumHeight() const override { return height_; }
    std::string describe() const override { return "a spacer"; }
    double height() const { return height_; }

  private:
    double height_;
};

// What follows starts at the top of the next page.
class PageBreak : public LayoutItem {
  public:
    Size wrap(double, double) override { return {0, 0}; }
    void draw(Canvas&) override {}
    double minimumHeight() const override { return 0; }
    std::string describe() const override { return "a page break"; }
};

}  // namespace quillbar::layout
