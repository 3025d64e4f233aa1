#pragma once

// One line of text made ready to draw: split into runs of one font, one script and one
// direction, shaped by HarfBuzz, and put in the order they are shown. Characters the chosen font
// lacks are drawn by an installed font that has them (see FontRegistry::fallbackFont); marks,
// joiners and variation selectors stay with the character they attach to. Every measurement and
// every drawing of text goes through here, so measured and drawn widths are the same numbers.

#include <string>
#include <string_view>
#include <vector>

namespace quillbar::layout {

class Font;

struct ShapedGlyph {
    unsigned index;        // glyph index in the run's font
    double advance;        // in ems
    double xOffset = 0;    // in ems, from the pen position
    double yOffset = 0;    // in ems, up
    unsigned cluster = 0;  // byte offset in the run's text of the first character it draws
};

struct ShapedRun {
    const Font* font = nullptr;
    bool rightToLeft = false;
    std::string text;                 // the run's characters, in logical order, UTF-8
    std::vector<ShapedGlyph> glyphs;  // from left to right
};

struct ShapedText {
    std::vector<ShapedRun> runs;  // from left to right
    double advance = 0;           // in ems: the sum of the glyphs' advances
};

// `utf8` is decoded leniently: a malformed byte stands for U+FFFD.
ShapedText shapeText(const Font& font, std::string_view utf8);

}  // namespace quillbar::layout
