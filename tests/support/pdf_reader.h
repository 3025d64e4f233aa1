#pragma once

// Reads a PDF back with MuPDF: its pages, their sizes, and the lines of text with where they
// stand, in PDF coordinates (points, y up from the bottom of the page).

#include <string>
#include <vector>

namespace quillbar::test {

struct PdfChar {
    char32_t c = 0;
    double x = 0;      // origin of its glyph
    double right = 0;  // right edge of its box: the glyph's origin plus its advance
    std::string fontName;
};

struct PdfLine {
    std::string text;
    double x = 0;         // left end of the first character's baseline
    double baseline = 0;  // y of the baseline
    double fontSize = 0;
    std::string fontName;        // of the first character
    std::vector<PdfChar> chars;  // in the order MuPDF reads them
};

struct PdfPage {
    double width = 0;
    double height = 0;
    std::vector<PdfLine> lines;

    const PdfLine* find(const std::string& text) const;
    std::string allText() const;
};

// A bookmark of the document's outline, and the page it leads to, counted from 1.
struct PdfOutlineEntry {
    std::string title;
    int page = 0;
    int depth = 0;  // 0 at the top level
};

struct PdfDocument {
    std::vector<PdfPage> pages;
    std::vector<PdfOutlineEntry> outline;  // in reading order, children after their parent
    std::string title;                     // from the document information
    std::string creator;

    // Every page's text, a blank line after each page.
    std::string allText() const;
};

// Throws std::runtime_error when MuPDF cannot read the bytes.
PdfDocument readPdf(const std::string& bytes);

}  // namespace quillbar::test
