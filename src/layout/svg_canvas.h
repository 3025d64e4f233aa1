#pragma once

// The canvas that writes each page as an SVG picture. Text stays text: one <text> element for
// each shaped run, at the pen position the PDF canvas uses, in the run's font, so that the
// chart's words can be selected and searched. Each font used is embedded in the file (whole,
// base64) so that the picture looks the same where the font is not installed. Sizes are in
// points, origin at the top left as SVG has it.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "layout/canvas.h"

namespace quillbar::layout {

class SvgCanvas : public Canvas {
  public:
    // `title` becomes each picture's <title>. `onlyPage` (counted from 1) keeps that page
    // alone; 0 keeps all.
    SvgCanvas(double pageWidth, double pageHeight, std::string title, int onlyPage = 0);

    void drawString(double x, double y, std::string_view text) override;
    void line(double x1, double y1, double x2, double y2) override;
    void rect(double x, double y, double width, double height, bool stroke, bool fill) override;
    void circle(double x, double y, double radius, bool stroke, bool fill) override;
    void translate(double dx, double dy) override;
    void showPage() override;

    // Called with each page's number (from 1) once that page is finished.
    void onPageDone(std::function<void(int)> callback) { pageDone_ = std::move(callback); }

    int pageCount() const { return page_; }

    // Ends the last page and returns the SVG files of the pages kept, in order: all of them, or
    // the one page asked for (none when the chart has fewer pages). Throws Error when a font
    // file cannot be read.
    std::vector<std::string> finish();

  protected:
    void stateSaved() override;
    void stateRestored() override;

  private:
    bool drawing() const { return onlyPage_ == 0 || onlyPage_ == page_; }
    // The font-family attribute value for a font, noting the text it draws for embedding.
    std::string familyOf(const Font& font, std::string_view text);
    void endPage();

    struct Offset {
        double x = 0;
        double y = 0;
    };
    double pageWidth_;
    double pageHeight_;
    std::string title_;
    int onlyPage_;
    int page_ = 1;
    Offset offset_;
    std::vector<Offset> savedOffsets_;
    std::string body_;  // the current page's drawing
    // A font as the pictures embed it.
    struct FontFace {
        std::string family;  // the font-family the text names
        std::string format;  // "truetype" or "opentype"; empty when not embedded
        std::string bytes;   // the font file, read once
    };
    // The characters each font draws on the current page, by file.
    std::map<std::filesystem::path, std::u32string> pageFonts_;
    // Every font seen so far, by file.
    std::map<std::filesystem::path, FontFace> fontFaces_;
    std::vector<std::string> svgs_;
    std::function<void(int)> pageDone_;
};

}  // namespace quillbar::layout
