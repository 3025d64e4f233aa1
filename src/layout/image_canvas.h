#pragma once

// The canvas that draws pages as PNG pictures: each page on a cairo image surface at the
// resolution asked, white behind the drawing, with exactly the PDF canvas's drawing calls. A
// canvas may be asked for one page alone; the other pages are laid out but not drawn.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "layout/cairo_canvas.h"

namespace quillbar::layout {

class ImageCanvas : public CairoCanvas {
  public:
    // `dpi` is pixels per inch (72 points); the picture is the page's size at that resolution,
    // rounded to whole pixels. `onlyPage` (counted from 1) keeps that page alone; 0 keeps all.
    // Throws Error when cairo cannot make the surface (too large for memory).
    ImageCanvas(double pageWidth, double pageHeight, double dpi, int onlyPage = 0);
    ~ImageCanvas() override;

    void drawString(double x, double y, std::string_view text) override;
    void line(double x1, double y1, double x2, double y2) override;
    void rect(double x, double y, double width, double height, bool stroke, bool fill) override;
    void circle(double x, double y, double radius, bool stroke, bool fill) override;
    void figure(const Figure& figure, bool stroke, bool fill) override;
    void showPage() override;

    // Called with each page's number (from 1) once that page is finished.
    void onPageDone(std::function<void(int)> callback) { pageDone_ = std::move(callback); }

    // The pages laid out so far, the current one included.
    int pageCount() const { return page_; }
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }

    // Ends the last page and returns the PNG files of the pages kept, in order: all of them, or
    // the one page asked for (none when the chart has fewer pages). Throws Error.
    std::vector<std::string> finish();

  private:
    bool drawing() const { return onlyPage_ == 0 || onlyPage_ == page_; }
    void endPage();
    void check() const;

    struct SurfaceDeleter {
        void operator()(cairo_surface_t* surface) const;
    };
    int width_;
    int height_;
    int onlyPage_;
    int page_ = 1;
    std::vector<std::string> pngs_;
    std::function<void(int)> pageDone_;
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface_;
};

}  // namespace quillbar::layout
