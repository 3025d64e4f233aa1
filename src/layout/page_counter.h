#pragma once

#include "layout/canvas.h"

namespace quillbar::layout {

// A canvas that draws nothing and counts the pages the flow asks for: a first pass learns a
// chart's length from exactly the decisions that will draw it.
class PageCounter : public Canvas {
  public:
    void drawString(double, double, std::string_view) override {}
    void drawCentredString(double, double, std::string_view) override {}
    void line(double, double, double, double) override {}
    void rect(double, double, double, double, bool, bool) override {}
    void circle(double, double, double, bool, bool) override {}
    void figure(const Figure&, bool, bool) override {}
    void translate(double, double) override {}
    void showPage() override { ++pages_; }
    int pages() const { return pages_; }

  private:
    int pages_ = 1;
};

}  // namespace quillbar::layout
