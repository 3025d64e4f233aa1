#include "layout/pdf_canvas.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <vector>

#include "common/error.h"
#include "common/utf8.h"

namespace quillbar::layout {

namespace {

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void setColor(cairo_t* cr, Color color) {
    const double level = color == Color::White ? 1.0 : 0.0;
    cairo_set_source_rgb(cr, level, level, level);
}

}  // namespace

void PdfCanvas::SurfaceDeleter::operator()(cairo_surface_t* surface) const {
    cairo_surface_destroy(surface);
}
void PdfCanvas::ContextDeleter::operator()(cairo_t* cr) const {
    cairo_destroy(cr);
}

PdfCanvas::PdfCanvas(double pageWidth, double pageHeight, const PdfMetadata& metadata)
    : pageHeight_(pageHeight),
      surface_(cairo_pdf_surface_create_for_stream(appendBytes, &bytes_, pageWidth, pageHeight)) {
    cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_TITLE,
                                   metadata.title.c_str());
    cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_CREATOR,
                                   metadata.creator.c_str());
    cr_.reset(cairo_create(surface_.get()));
    check();
    // Canvas coordinates have y up from the bottom of the page.
    cairo_translate(cr_.get(), 0, pageHeight_);
    cairo_set_line_width(cr_.get(), 1.0);
    // Glyphs are placed by their unhinted advances, exactly as widths are measured.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr_.get(), options);
    cairo_font_options_destroy(options);
}

PdfCanvas::~PdfCanvas() = default;

void PdfCanvas::check() const {
    cairo_status_t status = cairo_surface_status(surface_.get());
    if (status == CAIRO_STATUS_SUCCESS && cr_) {
        status = cairo_status(cr_.get());
    }
    if (status != CAIRO_STATUS_SUCCESS) {
        throw Error(std::string("PDF output failed: ") + cairo_status_to_string(status));
    }
}

void PdfCanvas::drawString(double x, double y, std::string_view text) {
    const Font& current = font();
    const double size = fontSize();
    const std::u32string codePoints = decodeForDrawing(text);
    if (codePoints.empty()) {
        return;
    }
    // One glyph a character, each cluster mapping it to its own bytes, so that the PDF's text
    // extracts as what was drawn.
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    std::string utf8;
    glyphs.reserve(codePoints.size());
    clusters.reserve(codePoints.size());
    double pen = x;
    for (char32_t c : codePoints) {
        const Font::Glyph glyph = current.glyph(c);
        glyphs.push_back({glyph.index, pen, -y});
        pen += glyph.advance * size;
        const std::size_t before = utf8.size();
        utf8::append(utf8, c);
        clusters.push_back({static_cast<int>(utf8.size() - before), 1});
    }
    cairo_t* cr = cr_.get();
    cairo_set_font_face(cr, current.cairoFace());
    cairo_set_font_size(cr, size);
    setColor(cr, fillColor());
    cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                           static_cast<int>(glyphs.size()), clusters.data(),
                           static_cast<int>(clusters.size()), cairo_text_cluster_flags_t(0));
}

void PdfCanvas::line(double x1, double y1, double x2, double y2) {
    cairo_t* cr = cr_.get();
    cairo_move_to(cr, x1, -y1);
    cairo_line_to(cr, x2, -y2);
    setColor(cr, Color::Black);
    cairo_stroke(cr);
}

void PdfCanvas::fillAndStroke(bool stroke, bool fill) {
    cairo_t* cr = cr_.get();
    if (fill) {
        setColor(cr, fillColor());
        cairo_fill_preserve(cr);
    }
    if (stroke) {
        setColor(cr, Color::Black);
        cairo_stroke_preserve(cr);
    }
    cairo_new_path(cr);
}

void PdfCanvas::rect(double x, double y, double width, double height, bool stroke, bool fill) {
    cairo_rectangle(cr_.get(), x, -y - height, width, height);
    fillAndStroke(stroke, fill);
}

void PdfCanvas::circle(double x, double y, double radius, bool stroke, bool fill) {
    cairo_new_sub_path(cr_.get());
    cairo_arc(cr_.get(), x, -y, radius, 0, 2 * M_PI);
    fillAndStroke(stroke, fill);
}

void PdfCanvas::translate(double dx, double dy) {
    cairo_translate(cr_.get(), dx, -dy);
}

void PdfCanvas::stateSaved() {
    cairo_save(cr_.get());
}

void PdfCanvas::stateRestored() {
    cairo_restore(cr_.get());
}

void PdfCanvas::showPage() {
    cairo_show_page(cr_.get());
    check();
}

std::string PdfCanvas::finish() {
    check();
    cr_.reset();
    cairo_surface_finish(surface_.get());
    check();
    return std::move(bytes_);
}

}  // namespace quillbar::layout
