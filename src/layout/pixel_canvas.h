#pragma once

// The canvas that draws chosen pages straight into pixels its caller holds, for a screen: each
// chosen page stretched to fill its own buffer of 32-bit rows (cairo's RGB24, the byte order of a
// QImage's RGB32), white behind the drawing, with exactly the PDF canvas's drawing calls. The
// other pages are laid out but not drawn. Made to stop early, it wants no more pages once the last
// chosen one is finished, so that the flow lays out no further than the pages asked for.

#include <functional>
#include <memory>
#include <vector>

#include "layout/cairo_canvas.h"

namespace quillbar::layout {

class PixelCanvas : public CairoCanvas {
  public:
    struct Target {
        int page = 1;   // counted from 1
        int width = 0;  // pixels
        int height = 0;
        unsigned char* pixels = nullptr;  // height rows of `stride` bytes, kept by the caller
        int stride = 0;
    };

    // Throws Error when a target has no pixels or is smaller than its size says.
    PixelCanvas(double pageWidth, double pageHeight, std::vector<Target> targets,
                bool stopAfterLast);
    ~PixelCanvas() override;

    void drawString(double x, double y, std::string_view text) override;
    void line(double x1, double y1, double x2, double y2) override;
    void rect(double x, double y, double width, double height, bool stroke, bool fill) override;
    void circle(double x, double y, double radius, bool stroke, bool fill) override;
    void figure(const Figure& figure, bool stroke, bool fill) override;
    void translate(double dx, double dy) override;
    void showPage() override;
    bool wantsMore() const override;

    // Called with each chosen page's number (from 1) once it is drawn.
    void onPageDone(std::function<void(int)> callback) { pageDone_ = std::move(callback); }

    // The pages begun so far, the current one included: after a whole chart, its length.
    int pageCount() const { return page_; }
    // Ends the page being drawn. Throws Error when cairo failed on any page.
    void finish();

  protected:
    void stateSaved() override;
    void stateRestored() override;

  private:
    void beginPage();
    void endPage();

    struct SurfaceDeleter {
        void operator()(cairo_surface_t* surface) const;
    };
    double pageWidth_;
    double pageHeight_;
    std::vector<Target> targets_;
    bool stopAfterLast_;
    int lastPage_ = 0;
    int page_ = 1;
    int saved_ = 0;  // states saved on this page and not yet restored
    const Target* current_ = nullptr;
    std::function<void(int)> pageDone_;
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface_;
};

}  // namespace quillbar::layout
