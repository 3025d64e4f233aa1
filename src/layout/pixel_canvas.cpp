#include "layout/pixel_canvas.h"

#include <cairo.h>

#include <algorithm>
#include <string>

#include "common/error.h"

namespace quillbar::layout {

void PixelCanvas::SurfaceDeleter::operator()(cairo_surface_t* surface) const {
    cairo_surface_destroy(surface);
}

PixelCanvas::PixelCanvas(double pageWidth, double pageHeight, std::vector<Target> targets,
                         bool stopAfterLast)
    : CairoCanvas(pageHeight),
      pageWidth_(pageWidth),
      pageHeight_(pageHeight),
      targets_(std::move(targets)),
      stopAfterLast_(stopAfterLast) {
    if (!(pageWidth > 0) || !(pageHeight > 0)) {
        throw Error("A page to draw needs a width and a height.");
    }
    for (const Target& target : targets_) {
        if (target.pixels == nullptr || target.width < 1 || target.height < 1 ||
            target.stride < cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, target.width)) {
            throw Error("Page " + std::to_string(target.page) + " has no room to be drawn.");
        }
        lastPage_ = std::max(lastPage_, target.page);
    }
    beginPage();
}

PixelCanvas::~PixelCanvas() {
    end();
}

bool PixelCanvas::wantsMore() const {
    return !stopAfterLast_ || page_ <= lastPage_;
}

// Cairo's state lives with the page's own context, so the flow must end a page outside any
// state it saved: it does, as it saves and restores around each item.
void PixelCanvas::beginPage() {
    current_ = nullptr;
    for (const Target& target : targets_) {
        if (target.page == page_) {
            current_ = &target;
        }
    }
    if (current_ == nullptr) {
        return;
    }
    surface_.reset(cairo_image_surface_create_for_data(
        current_->pixels, CAIRO_FORMAT_RGB24, current_->width, current_->height, current_->stride));
    begin(surface_.get(), current_->width / pageWidth_, current_->height / pageHeight_);
    cairo_t* cr = context();
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_restore(cr);
}

void PixelCanvas::endPage() {
    if (current_ == nullptr) {
        return;
    }
    cairo_status_t status = cairo_status(context());
    end();
    cairo_surface_flush(surface_.get());
    if (status == CAIRO_STATUS_SUCCESS) {
        status = cairo_surface_status(surface_.get());
    }
    surface_.reset();
    current_ = nullptr;
    if (status != CAIRO_STATUS_SUCCESS) {
        throw Error("Page " + std::to_string(page_) +
                    " could not be drawn: " + cairo_status_to_string(status));
    }
    if (pageDone_) {
        pageDone_(page_);
    }
}

void PixelCanvas::showPage() {
    if (saved_ != 0) {
        throw Error("A page ended inside a saved drawing state.");
    }
    endPage();
    ++page_;
    beginPage();
}

void PixelCanvas::finish() {
    endPage();
}

void PixelCanvas::drawString(double x, double y, std::string_view text) {
    if (current_ != nullptr) {
        CairoCanvas::drawString(x, y, text);
    }
}

void PixelCanvas::line(double x1, double y1, double x2, double y2) {
    if (current_ != nullptr) {
        CairoCanvas::line(x1, y1, x2, y2);
    }
}

void PixelCanvas::rect(double x, double y, double width, double height, bool stroke, bool fill) {
    if (current_ != nullptr) {
        CairoCanvas::rect(x, y, width, height, stroke, fill);
    }
}

void PixelCanvas::circle(double x, double y, double radius, bool stroke, bool fill) {
    if (current_ != nullptr) {
        CairoCanvas::circle(x, y, radius, stroke, fill);
    }
}

void PixelCanvas::figure(const Figure& figure, bool stroke, bool fill) {
    if (current_ != nullptr) {
        CairoCanvas::figure(figure, stroke, fill);
    }
}

void PixelCanvas::translate(double dx, double dy) {
    if (current_ != nullptr) {
        CairoCanvas::translate(dx, dy);
    }
}

void PixelCanvas::stateSaved() {
    ++saved_;
    if (current_ != nullptr) {
        CairoCanvas::stateSaved();
    }
}

void PixelCanvas::stateRestored() {
    --saved_;
    if (current_ != nullptr) {
        CairoCanvas::stateRestored();
    }
}

}  // namespace quillbar::layout
