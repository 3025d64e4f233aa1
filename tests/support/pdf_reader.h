#pragma once

// Reads a PDF back with MuPDF: its pages, their sizes, and the lines of text with where they
// stand, in PDF coordinates (points, y up from the bottom of the page).

#include <string>
#include <vector>

namespace quillbar::test {

struct PdfLine {
    std::string text;
    double x = 0;         // left end of the first character's baseline
    double baseline = 0;  // y of the baseline
    double fontSize = 0;
    std::string fontName;
};

struct PdfPage {
    double width = 0;
    double height = 0;
    std::vector<PdfLine> lines;

    const PdfLine* find(const std::string& text) const;
    std::string allText() const;
};

struct PdfDocument {
    std::vector<PdfPage> pages;
    std::string title;  // from the document information
    std::string creator;
};

// Throws std::runtime_error when MuPDF cannot read the bytes.
PdfDocument readPdf(const std::string& bytes);

}  // namespace quillbar::test
