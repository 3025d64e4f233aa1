#pragma once

// The drawing of the canvases that draw with cairo, whatever the surface: a PDF document or a
// picture. A subclass makes the surface and hands it to begin(); from there every canvas draws
// with the very same calls, so a picture of a page shows what the PDF shows.

#include <memory>

#include "layout/canvas.h"

using cairo_surface_t = struct _cairo_surface;
using cairo_t = struct _cairo;

namespace quillbar::layout {

class CairoCanvas : public Canvas {
  public:
    ~CairoCanvas() override;

    void drawString(double x, double y, std::string_view text) override;
    void line(double x1, double y1, double x2, double y2) override;
    void rect(double x, double y, double width, double height, bool stroke, bool fill) override;
    void circle(double x, double y, double radius, bool stroke, bool fill) override;
    void figure(const Figure& figure, bool stroke, bool fill) override;
    void translate(double dx, double dy) override;

  protected:
    explicit CairoCanvas(double pageHeight) : pageHeight_(pageHeight) {}

    // Starts drawing on `surface`, in points with y up from the bottom of the page; `scale` is
    // the surface's units per point. Glyphs go where their unhinted advances put them, exactly
    // as widths are measured. The caller checks the context's status.
    void begin(cairo_surface_t* surface, double scale = 1) { begin(surface, scale, scale); }
    // The same with units per point of their own across and down, for a page stretched to fill
    // a surface of whole pixels.
    void begin(cairo_surface_t* surface, double scaleX, double scaleY);
    cairo_t* context() const { return cr_.get(); }
    // Lets go of the context, and with it the context's hold on the surface.
    void end() { cr_.reset(); }

    void stateSaved() override;
    void stateRestored() override;

  private:
    void fillAndStroke(bool stroke, bool fill);

    struct ContextDeleter {
        void operator()(cairo_t* cr) const;
    };
    double pageHeight_;
    std::unique_ptr<cairo_t, ContextDeleter> cr_;
};

}  // namespace quillbar::layout
