#include "layout/svg_canvas.h"

#include <hb-subset.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>

#include "common/error.h"
#include "common/utf8.h"
#include "layout/shaper.h"

namespace quillbar::layout {

namespace {

// A coordinate or length: three decimals at most, no trailing zeros, never "-0", whatever the
// locale.
std::string number(double value) {
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') {
            text.pop_back();
        }
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    return text == "-0" || text.empty() ? "0" : text;
}

// Text for element content and attribute values. Characters XML does not allow are left out; a
// malformed byte stands for U+FFFD, as it does when drawn.
std::string escaped(std::string_view text) {
    std::string out;
    for (const char32_t c : decodeForDrawing(text)) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE ||
                    c == 0xFFFF) {
                    break;
                }
                utf8::append(out, c);
        }
    }
    return out;
}

std::string base64(const std::string& bytes) {
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned n = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += digits[n >> 18];
        out += digits[(n >> 12) & 63];
        out += digits[(n >> 6) & 63];
        out += digits[n & 63];
    }
    if (i < bytes.size()) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) {
            n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        out += digits[n >> 18];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string readFontFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in || bytes.str().empty()) {
        throw Error("Cannot read font " + file.string() + " to embed it in the picture.");
    }
    return bytes.str();
}

// The font cut down to the glyphs of the characters (and what its layout tables reach from
// them), without hinting: a page's picture then carries some kilobytes of font rather than the
// whole file. Empty when the font cannot be cut, and the whole file is embedded instead.
std::string subsetFont(const std::string& bytes, const std::u32string& characters) {
    hb_blob_t* blob = hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    std::string subset;
    if (hb_subset_input_t* input = hb_subset_input_create_or_fail()) {
        hb_set_t* unicodes = hb_subset_input_unicode_set(input);
        for (const char32_t c : characters) {
            hb_set_add(unicodes, c);
        }
        hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_NO_HINTING);
        if (hb_face_t* cut = hb_subset_or_fail(face, input)) {
            hb_blob_t* result = hb_face_reference_blob(cut);
            unsigned length = 0;
            const char* data = hb_blob_get_data(result, &length);
            subset.assign(data, length);
            hb_blob_destroy(result);
            hb_face_destroy(cut);
        }
        hb_subset_input_destroy(input);
    }
    hb_face_destroy(face);
    return subset;
}

// A family name that needs no quoting inside a quoted CSS string or XML attribute.
std::string plainName(std::string_view name) {
    std::string out;
    for (const char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == ' ' || c == '-' || c == '_' || c == '.') {
            out += c;
        }
    }
    return out.empty() ? "Font" : out;
}

const char* colour(Color color) {
    return color == Color::White ? "#fff" : "#000";
}

}  // namespace

SvgCanvas::SvgCanvas(double pageWidth, double pageHeight, std::string title, int onlyPage)
    : pageWidth_(pageWidth),
      pageHeight_(pageHeight),
      title_(std::move(title)),
      onlyPage_(onlyPage) {}

std::string SvgCanvas::familyOf(const Font& font, std::string_view text) {
    auto known = fontFaces_.find(font.file());
    if (known == fontFaces_.end()) {
        std::string extension = font.file().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        FontFace face;
        if (extension == ".ttc" || extension == ".otc") {
            // A collection holds several fonts and pictures cannot say which: the font is
            // named by its family, for the viewer to find.
            face.family = plainName(font.name());
        } else {
            // Named by the file, so that the embedded font and no installed namesake is used.
            const std::string stem = plainName(font.file().stem().string());
            face.family = stem;
            for (int n = 2;
                 std::any_of(fontFaces_.begin(), fontFaces_.end(),
                             [&](const auto& seen) { return seen.second.family == face.family; });
                 ++n) {
                face.family = stem + "-" + std::to_string(n);
            }
            face.format = extension == ".otf" ? "opentype" : "truetype";
            face.bytes = readFontFile(font.file());
        }
        known = fontFaces_.emplace(font.file(), std::move(face)).first;
    }
    pageFonts_[font.file()] += decodeForDrawing(text);
    return "'" + known->second.family + "', sans-serif";
}

void SvgCanvas::drawString(double x, double y, std::string_view text) {
    if (!drawing()) {
        return;
    }
    const double size = fontSize();
    const ShapedText shaped = shapeText(font(), text);
    double pen = offset_.x + x;
    const double baseline = pageHeight_ - (offset_.y + y);
    for (const ShapedRun& run : shaped.runs) {
        double width = 0;
        for (const ShapedGlyph& glyph : run.glyphs) {
            width += glyph.advance * size;
        }
        if (!run.text.empty()) {
            // A right-to-left run starts at its right edge.
            body_ += "<text x=\"" + number(run.rightToLeft ? pen + width : pen) + "\" y=\"" +
                     number(baseline) + "\" font-family=\"" + familyOf(*run.font, run.text) +
                     "\" font-size=\"" + number(size) + "\"";
            if (fillColor() != Color::Black) {
                body_ += std::string(" fill=\"") + colour(fillColor()) + "\"";
            }
            if (run.rightToLeft) {
                body_ += " direction=\"rtl\" unicode-bidi=\"embed\"";
            }
            body_ += ">" + escaped(run.text) + "</text>\n";
        }
        pen += width;
    }
}

void SvgCanvas::line(double x1, double y1, double x2, double y2) {
    if (!drawing()) {
        return;
    }
    body_ += "<line x1=\"" + number(offset_.x + x1) + "\" y1=\"" +
             number(pageHeight_ - (offset_.y + y1)) + "\" x2=\"" + number(offset_.x + x2) +
             "\" y2=\"" + number(pageHeight_ - (offset_.y + y2)) +
             "\" stroke=\"#000\" stroke-width=\"1\"/>\n";
}

namespace {

std::string paint(bool stroke, bool fill, Color fillColor) {
    return std::string(" fill=\"") + (fill ? colour(fillColor) : "none") + "\" stroke=\"" +
           (stroke ? "#000\" stroke-width=\"1\"" : "none\"");
}

}  // namespace

void SvgCanvas::rect(double x, double y, double width, double height, bool stroke, bool fill) {
    if (!drawing() || !(stroke || fill)) {
        return;
    }
    // SVG refuses negative sizes; the PDF draws the same rectangle from its other corner.
    if (width < 0) {
        x += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        height = -height;
    }
    body_ += "<rect x=\"" + number(offset_.x + x) + "\" y=\"" +
             number(pageHeight_ - (offset_.y + y + height)) + "\" width=\"" + number(width) +
             "\" height=\"" + number(height) + "\"" + paint(stroke, fill, fillColor()) + "/>\n";
}

void SvgCanvas::circle(double x, double y, double radius, bool stroke, bool fill) {
    if (!drawing() || !(stroke || fill)) {
        return;
    }
    body_ += "<circle cx=\"" + number(offset_.x + x) + "\" cy=\"" +
             number(pageHeight_ - (offset_.y + y)) + "\" r=\"" + number(std::abs(radius)) + "\"" +
             paint(stroke, fill, fillColor()) + "/>\n";
}

void SvgCanvas::translate(double dx, double dy) {
    offset_.x += dx;
    offset_.y += dy;
}

void SvgCanvas::stateSaved() {
    savedOffsets_.push_back(offset_);
}

void SvgCanvas::stateRestored() {
    offset_ = savedOffsets_.back();
    savedOffsets_.pop_back();
}

void SvgCanvas::endPage() {
    if (drawing()) {
        const std::string width = number(pageWidth_);
        const std::string height = number(pageHeight_);
        std::string svg =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
            width + "pt\" height=\"" + height + "pt\" viewBox=\"0 0 " + width + " " + height +
            "\" xml:space=\"preserve\">\n<title>" + escaped(title_) + "</title>\n";
        std::string rules;
        for (const auto& [file, characters] : pageFonts_) {
            const FontFace& face = fontFaces_.at(file);
            if (face.format.empty()) {
                continue;
            }
            const std::string subset = subsetFont(face.bytes, characters);
            rules += "@font-face{font-family:'" + face.family + "';src:url(data:font/" +
                     (face.format == "opentype" ? "otf" : "ttf") + ";base64," +
                     base64(subset.empty() ? face.bytes : subset) + ") format('" + face.format +
                     "');}\n";
        }
        if (!rules.empty()) {
            svg += "<style>\n" + rules + "</style>\n";
        }
        svg += "<rect width=\"" + width + "\" height=\"" + height + "\" fill=\"#fff\"/>\n";
        svg += body_;
        svg += "</svg>\n";
        svgs_.push_back(std::move(svg));
    }
    body_.clear();
    pageFonts_.clear();
    if (pageDone_) {
        pageDone_(page_);
    }
}

void SvgCanvas::showPage() {
    endPage();
    ++page_;
}

std::vector<std::string> SvgCanvas::finish() {
    endPage();
    return std::move(svgs_);
}

}  // namespace quillbar::layout
