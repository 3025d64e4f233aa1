#pragma once

// The canvas that writes PDF, on cairo's PDF surface. Fonts are embedded as subsets. The PDF is
// collected in memory; finish() hands it over or writes it to a file atomically, so a failed
// render never leaves a partial file.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "layout/cairo_canvas.h"

using cairo_surface_t = struct _cairo_surface;

namespace quillbar::layout {

struct PdfMetadata {
    std::string title;
    std::string creator;
};

class PdfCanvas : public CairoCanvas {
  public:
    PdfCanvas(double pageWidth, double pageHeight, const PdfMetadata& metadata);
    // Writes the PDF to `out` as it is made instead of collecting it, so that a long document
    // never sits in memory whole; finish() then returns nothing. `out` stays open and must
    // outlive the canvas. A failed write makes the next check throw.
    PdfCanvas(double pageWidth, double pageHeight, const PdfMetadata& metadata, std::FILE* out);
    ~PdfCanvas() override;

    void showPage() override;

    // Adds a bookmark at the top level of the document's outline, leading to `page` (counted from
    // 1). Pages later than the current one may be named. Throws Error.
    void addOutline(const std::string& title, int page);

    // Ends the document and returns its bytes. Throws Error when cairo reports a failure.
    std::string finish();

  private:
    void start(const PdfMetadata& metadata);
    void check() const;

    struct SurfaceDeleter {
        void operator()(cairo_surface_t* surface) const;
    };
    std::string bytes_;
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface_;
};

}  // namespace quillbar::layout
