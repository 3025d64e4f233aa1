#include "layout/pdf_canvas.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdio>

#include "common/error.h"

namespace quillbar::layout {

namespace {

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t writeBytes(void* closure, const unsigned char* data, unsigned int length) {
    return std::fwrite(data, 1, length, static_cast<std::FILE*>(closure)) == length
               ? CAIRO_STATUS_SUCCESS
               : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

void PdfCanvas::SurfaceDeleter::operator()(cairo_surface_t* surface) const {
    cairo_surface_destroy(surface);
}

PdfCanvas::PdfCanvas(double pageWidth, double pageHeight, const PdfMetadata& metadata)
    : CairoCanvas(pageHeight),
      surface_(cairo_pdf_surface_create_for_stream(appendBytes, &bytes_, pageWidth, pageHeight)) {
    start(metadata);
}

PdfCanvas::PdfCanvas(double pageWidth, double pageHeight, const PdfMetadata& metadata,
                     std::FILE* out)
    : CairoCanvas(pageHeight),
      surface_(cairo_pdf_surface_create_for_stream(writeBytes, out, pageWidth, pageHeight)) {
    start(metadata);
}

void PdfCanvas::start(const PdfMetadata& metadata) {
    cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_TITLE,
                                   metadata.title.c_str());
    cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_CREATOR,
                                   metadata.creator.c_str());
    begin(surface_.get());
    try {
        check();
    } catch (...) {
        // The surface must not outlive bytes_ in the context's hands.
        end();
        throw;
    }
}

PdfCanvas::~PdfCanvas() {
    // The surface writes its last bytes into bytes_ when the context lets go of it.
    end();
}

void PdfCanvas::check() const {
    cairo_status_t status = cairo_surface_status(surface_.get());
    if (status == CAIRO_STATUS_SUCCESS && context() != nullptr) {
        status = cairo_status(context());
    }
    if (status != CAIRO_STATUS_SUCCESS) {
        throw Error(std::string("PDF output failed: ") + cairo_status_to_string(status));
    }
}

void PdfCanvas::showPage() {
    cairo_show_page(context());
    check();
}

void PdfCanvas::addOutline(const std::string& title, int page) {
    const std::string link = "page=" + std::to_string(page);
    cairo_pdf_surface_add_outline(surface_.get(), CAIRO_PDF_OUTLINE_ROOT, title.c_str(),
                                  link.c_str(), cairo_pdf_outline_flags_t(0));
    check();
}

std::string PdfCanvas::finish() {
    check();
    end();
    cairo_surface_finish(surface_.get());
    check();
    return std::move(bytes_);
}

}  // namespace quillbar::layout
