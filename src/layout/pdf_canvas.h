#pragma once

// The canvas that writes PDF, on cairo's PDF surface. Fonts are embedded as subsets. The PDF is
// collected in memory; finish() hands it over or writes it to a file atomically, so a failed
// render never leaves a partial file.

#include <filesystem>
#include <memory>
#include <string>

#include "layout/canvas.h"

using cairo_surface_t = struct _cairo_surface;
using cairo_t = struct _cairo;

namespace quillbar::layout {

struct PdfMetadata {
    std::string title;
    std::string creator;
};

class PdfCanvas : public Canvas {
  public:
    PdfCanvas(double pageWidth, double pageHeight, const PdfMetadata& metadata);
    ~PdfCanvas() override;

    void drawString(double x, double y, std::string_view text) override;
    void line(double x1, double y1, double x2, double y2) override;
    void rect(double x, double y, double width, double height, bool stroke, bool fill) override;
    void circle(double x, double y, double radius, bool stroke, bool fill) override;
    void translate(double dx, double dy) override;
    void showPage() override;

    // Ends the document and returns its bytes. Throws Error when cairo reports a failure.
    std::string finish();

  protected:
    void stateSaved() override;
    void stateRestored() override;

  private:
    void check() const;
    void fillAndStroke(bool stroke, bool fill);

    struct SurfaceDeleter {
        void operator()(cairo_surface_t* surface) const;
    };
    struct ContextDeleter {
        void operator()(cairo_t* cr) const;
    };
    std::string bytes_;
    double pageHeight_;
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface_;
    std::unique_ptr<cairo_t, ContextDeleter> cr_;
};

}  // namespace quillbar::layout
