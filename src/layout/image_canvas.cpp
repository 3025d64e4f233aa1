#include "layout/image_canvas.h"

#include <cairo.h>

#include <cmath>

#include "common/error.h"

namespace quillbar::layout {

namespace {

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

int pixels(double points, double dpi) {
    return static_cast<int>(std::lround(points * dpi / 72));
}

// The whole surface white, whatever the context's transformation.
void paintWhite(cairo_t* cr) {
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_reset_clip(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace

void ImageCanvas::SurfaceDeleter::operator()(cairo_surface_t* surface) const {
    cairo_surface_destroy(surface);
}

ImageCanvas::ImageCanvas(double pageWidth, double pageHeight, double dpi, int onlyPage)
    : CairoCanvas(pageHeight),
      width_(pixels(pageWidth, dpi)),
      height_(pixels(pageHeight, dpi)),
      onlyPage_(onlyPage) {
    if (!(dpi > 0) || width_ < 1 || height_ < 1) {
        throw Error("A picture of the page needs a resolution above 0.");
    }
    // One surface serves every page: it is painted white again after each one, so that the
    // drawing state carries over from page to page as it does in a PDF.
    surface_.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_));
    begin(surface_.get(), dpi / 72);
    check();
    paintWhite(context());
}

ImageCanvas::~ImageCanvas() {
    end();
}

void ImageCanvas::check() const {
    cairo_status_t status = cairo_surface_status(surface_.get());
    if (status == CAIRO_STATUS_SUCCESS && context() != nullptr) {
        status = cairo_status(context());
    }
    if (status != CAIRO_STATUS_SUCCESS) {
        throw Error("A picture of " + std::to_string(width_) + " by " + std::to_string(height_) +
                    " pixels failed: " + cairo_status_to_string(status));
    }
}

void ImageCanvas::drawString(double x, double y, std::string_view text) {
    if (drawing()) {
        CairoCanvas::drawString(x, y, text);
    }
}

void ImageCanvas::line(double x1, double y1, double x2, double y2) {
    if (drawing()) {
        CairoCanvas::line(x1, y1, x2, y2);
    }
}

void ImageCanvas::rect(double x, double y, double width, double height, bool stroke, bool fill) {
    if (drawing()) {
        CairoCanvas::rect(x, y, width, height, stroke, fill);
    }
}

void ImageCanvas::circle(double x, double y, double radius, bool stroke, bool fill) {
    if (drawing()) {
        CairoCanvas::circle(x, y, radius, stroke, fill);
    }
}

void ImageCanvas::figure(const Figure& figure, bool stroke, bool fill) {
    if (drawing()) {
        CairoCanvas::figure(figure, stroke, fill);
    }
}

void ImageCanvas::endPage() {
    check();
    if (drawing()) {
        cairo_surface_flush(surface_.get());
        std::string png;
        const cairo_status_t status =
            cairo_surface_write_to_png_stream(surface_.get(), appendBytes, &png);
        if (status != CAIRO_STATUS_SUCCESS) {
            throw Error(std::string("A picture of the page could not be made: ") +
                        cairo_status_to_string(status));
        }
        pngs_.push_back(std::move(png));
        paintWhite(context());
    }
    if (pageDone_) {
        pageDone_(page_);
    }
}

void ImageCanvas::showPage() {
    endPage();
    ++page_;
}

std::vector<std::string> ImageCanvas::finish() {
    if (context() == nullptr) {
        throw Error("The pictures were finished already.");
    }
    endPage();
    end();
    return std::move(pngs_);
}

}  // namespace quillbar::layout
