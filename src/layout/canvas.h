#pragma once

// A small painter in PDF points, origin at the lower-left corner of the page, y up. Strokes are
// black and one point wide; fills are black or white. Fonts are named as registered.

#include <string>
#include <string_view>
#include <vector>

#include "layout/font_registry.h"

namespace quillbar::layout {

enum class Color { Black, White };

// Straight segments and circles drawn together: one stroke, or one fill, for them all. A drawing
// of many small pieces (a chord box's strings and frets, its dots) costs a PDF one path this way,
// where a line() a piece costs one each.
struct Figure {
    struct Segment {
        double x1, y1, x2, y2;
        friend bool operator==(const Segment&, const Segment&) = default;
    };
    struct Round {
        double x, y, radius;
        friend bool operator==(const Round&, const Round&) = default;
    };
    std::vector<Segment> segments;  // stroked, never filled
    std::vector<Round> circles;

    friend bool operator==(const Figure&, const Figure&) = default;
};

class Canvas {
  public:
    virtual ~Canvas() = default;

    // Throws Error when no font is registered under `name`.
    void setFont(std::string_view name, double size);
    const Font& font() const;  // throws Error before the first setFont
    double fontSize() const { return state_.size; }
    // The width of `text` in the current font and size.
    double stringWidth(std::string_view text) const { return font().width(text, state_.size); }

    virtual void drawString(double x, double y, std::string_view text) = 0;
    virtual void drawCentredString(double x, double y, std::string_view text) {
        drawString(x - stringWidth(text) / 2, y, text);
    }
    virtual void line(double x1, double y1, double x2, double y2) = 0;
    virtual void rect(double x, double y, double width, double height, bool stroke = true,
                      bool fill = false) = 0;
    virtual void circle(double x, double y, double radius, bool stroke = true,
                        bool fill = false) = 0;
    // Looks as line() for each segment, when `stroke`, and circle() for each circle would, where
    // no two pieces overlap.
    virtual void figure(const Figure& figure, bool stroke, bool fill);

    void setFillColor(Color color);
    Color fillColor() const { return state_.fill; }

    // Font, fill colour and translation are saved and restored together.
    void saveState();
    void restoreState();
    virtual void translate(double dx, double dy) = 0;

    // Ends the current page and starts the next one.
    virtual void showPage() = 0;
    // False once the canvas has every page it was made for: the flow stops there, leaving the
    // rest of the items unplaced (a canvas that draws the first pages of a long chart, or one
    // whose drawing was given up).
    virtual bool wantsMore() const { return true; }

  protected:
    virtual void fontChanged() {}
    virtual void fillColorChanged() {}
    virtual void stateSaved() {}
    virtual void stateRestored() {}

  private:
    struct State {
        const Font* font = nullptr;
        double size = 0;
        Color fill = Color::Black;
    };
    State state_;
    std::vector<State> saved_;
};

}  // namespace quillbar::layout
