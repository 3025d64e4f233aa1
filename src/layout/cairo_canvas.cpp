#include "layout/cairo_canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "layout/shaper.h"

namespace quillbar::layout {

namespace {

// cairo checks that each cluster's bytes are whole characters counting from the start of the
// text, even for backward clusters, which take their bytes from the end. Where a run mixes
// characters of different lengths (a space among Hebrew letters) the two readings disagree and
// cairo refuses the clusters.
bool backwardClustersAccepted(const std::string& text,
                              const std::vector<cairo_text_cluster_t>& clusters) {
    std::size_t offset = 0;
    for (const cairo_text_cluster_t& cluster : clusters) {
        offset += static_cast<std::size_t>(cluster.num_bytes);
        if (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) {
            return false;
        }
    }
    return true;
}

void setColor(cairo_t* cr, Color color) {
    const double level = color == Color::White ? 1.0 : 0.0;
    cairo_set_source_rgb(cr, level, level, level);
}

}  // namespace

void CairoCanvas::ContextDeleter::operator()(cairo_t* cr) const {
    cairo_destroy(cr);
}

CairoCanvas::~CairoCanvas() = default;

void CairoCanvas::begin(cairo_surface_t* surface, double scaleX, double scaleY) {
    cr_.reset(cairo_create(surface));
    cairo_t* cr = cr_.get();
    if (scaleX != 1 || scaleY != 1) {
        cairo_scale(cr, scaleX, scaleY);
    }
    // Canvas coordinates have y up from the bottom of the page.
    cairo_translate(cr, 0, pageHeight_);
    cairo_set_line_width(cr, 1.0);
    // Glyphs are placed by their unhinted advances, exactly as widths are measured.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

void CairoCanvas::drawString(double x, double y, std::string_view text) {
    const Font& current = font();
    const double size = fontSize();
    const ShapedText shaped = shapeText(current, text);
    cairo_t* cr = cr_.get();
    cairo_set_font_size(cr, size);
    setColor(cr, fillColor());
    double pen = x;
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    for (const ShapedRun& run : shaped.runs) {
        glyphs.clear();
        clusters.clear();
        for (const ShapedGlyph& glyph : run.glyphs) {
            glyphs.push_back(
                {glyph.index, pen + glyph.xOffset * size, -(y + glyph.yOffset * size)});
            pen += glyph.advance * size;
        }
        // Each cluster maps its glyphs to the characters they draw, a ligature or a joined form
        // to all of its characters, so that the PDF's text extracts as what was drawn. A
        // right-to-left run's glyphs go left to right, so its clusters run backwards through
        // the text.
        const std::size_t count = run.glyphs.size();
        const auto textLength = static_cast<unsigned>(run.text.size());
        for (std::size_t g = 0; g < count;) {
            std::size_t next = g + 1;
            while (next < count && run.glyphs[next].cluster == run.glyphs[g].cluster) {
                ++next;
            }
            unsigned begin = run.glyphs[g].cluster;
            unsigned end = textLength;
            if (run.rightToLeft) {
                end = g == 0 ? textLength : run.glyphs[g - 1].cluster;
                begin = next == count ? 0 : begin;
            } else {
                end = next == count ? textLength : run.glyphs[next].cluster;
                begin = g == 0 ? 0 : begin;
            }
            clusters.push_back({static_cast<int>(end - begin), static_cast<int>(next - g)});
            g = next;
        }
        auto flags =
            run.rightToLeft ? CAIRO_TEXT_CLUSTER_FLAG_BACKWARD : cairo_text_cluster_flags_t(0);
        if (run.rightToLeft && !backwardClustersAccepted(run.text, clusters)) {
            // The same mapping, glyphs and clusters in the text's own order; the glyphs keep
            // their places on the page.
            std::reverse(glyphs.begin(), glyphs.end());
            std::reverse(clusters.begin(), clusters.end());
            flags = cairo_text_cluster_flags_t(0);
        }
        cairo_set_font_face(cr, run.font->cairoFace());
        cairo_show_text_glyphs(cr, run.text.data(), static_cast<int>(run.text.size()),
                               glyphs.data(), static_cast<int>(glyphs.size()), clusters.data(),
                               static_cast<int>(clusters.size()), flags);
    }
}

void CairoCanvas::line(double x1, double y1, double x2, double y2) {
    cairo_t* cr = cr_.get();
    cairo_move_to(cr, x1, -y1);
    cairo_line_to(cr, x2, -y2);
    setColor(cr, Color::Black);
    cairo_stroke(cr);
}

void CairoCanvas::fillAndStroke(bool stroke, bool fill) {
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

void CairoCanvas::rect(double x, double y, double width, double height, bool stroke, bool fill) {
    cairo_rectangle(cr_.get(), x, -y - height, width, height);
    fillAndStroke(stroke, fill);
}

void CairoCanvas::circle(double x, double y, double radius, bool stroke, bool fill) {
    cairo_new_sub_path(cr_.get());
    cairo_arc(cr_.get(), x, -y, radius, 0, 2 * M_PI);
    fillAndStroke(stroke, fill);
}

void CairoCanvas::figure(const Figure& figure, bool stroke, bool fill) {
    cairo_t* cr = cr_.get();
    // The circles first: a fill covers them alone, the segments being added for the stroke.
    for (const Figure::Round& round : figure.circles) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, round.x, -round.y, round.radius, 0, 2 * M_PI);
    }
    if (fill && !figure.circles.empty()) {
        setColor(cr, fillColor());
        cairo_fill_preserve(cr);
    }
    if (stroke) {
        for (const Figure::Segment& segment : figure.segments) {
            cairo_move_to(cr, segment.x1, -segment.y1);
            cairo_line_to(cr, segment.x2, -segment.y2);
        }
        setColor(cr, Color::Black);
        cairo_stroke_preserve(cr);
    }
    cairo_new_path(cr);
}

void CairoCanvas::translate(double dx, double dy) {
    cairo_translate(cr_.get(), dx, -dy);
}

void CairoCanvas::stateSaved() {
    cairo_save(cr_.get());
}

void CairoCanvas::stateRestored() {
    cairo_restore(cr_.get());
}

}  // namespace quillbar::layout
