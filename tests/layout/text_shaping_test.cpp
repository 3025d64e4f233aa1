#include <gtest/gtest.h>

#include <algorithm>

#include "common/utf8.h"
#include "layout/bidi.h"
#include "layout/font_registry.h"
#include "layout/pdf_canvas.h"
#include "layout/shaper.h"
#include "support/pdf_reader.h"
#include "support/run.h"

namespace quillbar::layout {
namespace {

std::string toUtf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) {
        utf8::append(out, c);
    }
    return out;
}

std::u32string withoutSpaces(std::u32string text) {
    std::erase(text, U' ');
    return text;
}

// The characters of a line in the order they are shown, from left to right.
std::u32string shown(std::u32string_view text) {
    const BidiLine line = resolveBidi(text);
    std::u32string out;
    for (std::size_t i : visualOrder(line.levels)) {
        out.push_back(text[i]);
    }
    return out;
}

TEST(Bidi, OrdersMixedDirectionsForDisplay) {
    const struct {
        std::u32string text, shown;
        int base;
    } cases[] = {
        {U"", U"", 0},
        {U"Verse 2", U"Verse 2", 0},
        {U"1 2 3", U"1 2 3", 0},  // nothing strong: left to right
        {U"שלום", U"םולש", 1},
        {U"abc אבג def", U"abc גבא def", 0},
        // Digits stay left to right inside right-to-left text, in either base direction.
        {U"אבג 123 דה", U"הד 123 גבא", 1},
        {U"Hello שלום 42", U"Hello 42 םולש", 0},
        {U"مرحبا 2024", U"2024 ابحرم", 1},
        // Neutrals between two directions take the base's; the end of the line goes with it.
        {U"שלום, world!", U"!world ,םולש", 1},
        {U"(אב) ", U" )בא(", 1},
        // A mark stays with its letter.
        {U"e\u0301 שָׁ", U"e\u0301 \u05C1\u05B8ש", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toUtf8(shown(c.text)), toUtf8(c.shown)) << toUtf8(c.text);
        EXPECT_EQ(resolveBidi(c.text).baseLevel, c.base) << toUtf8(c.text);
    }
}

// Each text drawn on a page of its own and read back: the text layer holds exactly its
// characters, each drawn in a font that has it, shown in the right order, and the measured width
// is the width drawn.
TEST(TextShaping, ScriptsRoundTripThroughThePdf) {
    const struct {
        std::u32string text;
        std::u32string shown;  // left to right; empty when it is the text itself
        std::string font;      // the font drawing the letters
    } cases[] = {
        {U"Καλημέρα κόσμε", U"", "FreeSans"},
        {U"e\u0301te\u0301", U"\u00E9t\u00E9", "FreeSans"},  // the font composes e and acute
        {U"Привет, мир", U"", "FreeSans"},
        {U"Coffee shuffle", U"", "FreeSans"},  // ligatures
        {U"שלום עולם", U"םלועםולש", "FreeSans"},
        {U"مرحبا بالعالم", U"ملاعلابابحرم", "DejaVuSans"},
        {U"안녕하세요", U"", "NanumGothic"},
        {U"Verse 2 פזמון 12 bars", U"Verse212ןומזפbars", "FreeSans"},
    };
    const Font& font = FontRegistry::instance().get("FreeSans");
    PdfCanvas canvas(400, 200, {"", ""});
    canvas.setFont("FreeSans", 14);
    for (const auto& c : cases) {
        canvas.drawString(50, 100, toUtf8(c.text));
        canvas.showPage();
    }
    const test::PdfDocument pdf = test::readPdf(canvas.finish());
    ASSERT_EQ(pdf.pages.size(), std::size(cases));
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const auto& c = cases[k];
        SCOPED_TRACE(toUtf8(c.text));
        std::vector<test::PdfChar> chars;
        for (const test::PdfLine& line : pdf.pages[k].lines) {
            chars.insert(chars.end(), line.chars.begin(), line.chars.end());
        }
        std::erase_if(chars, [](const test::PdfChar& ch) { return ch.c == U' '; });
        std::stable_sort(chars.begin(), chars.end(),
                         [](const auto& a, const auto& b) { return a.x < b.x; });
        std::u32string read;
        double left = 1e9, right = -1e9;
        for (const test::PdfChar& ch : chars) {
            read.push_back(ch.c);
            left = std::min(left, ch.x);
            right = std::max(right, ch.right);
            EXPECT_NE(ch.fontName.find(c.font), std::string::npos)
                << toUtf8(std::u32string(1, ch.c)) << " in " << ch.fontName;
        }
        EXPECT_EQ(toUtf8(read), toUtf8(withoutSpaces(c.shown.empty() ? c.text : c.shown)));
        // The PDF keeps a font's widths in thousandths of an em, which DejaVu Sans's 2048 units
        // do not divide.
        EXPECT_NEAR(left, 50, 0.05);
        EXPECT_NEAR(right - left, font.width(toUtf8(c.text), 14), 0.05);
    }
}

TEST(TextShaping, RunsSplitByFontScriptAndDirection) {
    const Font& font = FontRegistry::instance().get("FreeSans");
    const ShapedText plain = shapeText(font, "Chorus");
    ASSERT_EQ(plain.runs.size(), 1u);
    EXPECT_EQ(plain.runs[0].font, &font);
    EXPECT_EQ(plain.runs[0].glyphs.size(), 6u);
    EXPECT_DOUBLE_EQ(plain.advance * 12, font.width("Chorus", 12));
    // Line breaks and bidi marks draw nothing: no reason to look for another font.
    const std::size_t queries = FontRegistry::instance().fallbackQueries();
    EXPECT_EQ(shapeText(font, "a\nb\u200Ec").runs.size(), 1u);
    EXPECT_EQ(FontRegistry::instance().fallbackQueries(), queries);

    // A mark and a variation selector stay in the run of their letter.
    const ShapedText mixed = shapeText(font, "Intro \xF0\x9F\x8E\xB8\xEF\xB8\x8F soft");
    ASSERT_EQ(mixed.runs.size(), 3u);
    EXPECT_EQ(mixed.runs[1].text, "\xF0\x9F\x8E\xB8\xEF\xB8\x8F");
    EXPECT_NE(mixed.runs[1].font->name().find("Symbola"), std::string::npos);

    // Right-to-left runs come out in the order shown, their glyphs left to right.
    const ShapedText hebrew = shapeText(font, "A אב B");
    ASSERT_GE(hebrew.runs.size(), 3u);
    EXPECT_EQ(hebrew.runs.front().text.front(), 'A');
    EXPECT_EQ(hebrew.runs.back().text.back(), 'B');
    const auto rtl = std::find_if(hebrew.runs.begin(), hebrew.runs.end(),
                                  [](const ShapedRun& run) { return run.rightToLeft; });
    ASSERT_NE(rtl, hebrew.runs.end());
    EXPECT_EQ(rtl->text, "אב");
    ASSERT_EQ(rtl->glyphs.size(), 2u);
    EXPECT_GT(rtl->glyphs[0].cluster, rtl->glyphs[1].cluster);
}

// A character that no installed font has is drawn as the missing glyph, and the PDF still says
// which character it is.
TEST(TextShaping, UnknownCharactersKeepTheirText) {
    const Font& font = FontRegistry::instance().get("FreeSans");
    EXPECT_EQ(FontRegistry::instance().fallbackFont(U'\u0378', ""), nullptr);
    const ShapedText shaped = shapeText(font, "a\u0378\u0379b");
    ASSERT_EQ(shaped.runs.size(), 1u);
    EXPECT_EQ(shaped.runs[0].glyphs[1].index, 0u);
    EXPECT_EQ(shaped.runs[0].glyphs[2].index, 0u);

    PdfCanvas canvas(200, 100, {"", ""});
    canvas.setFont("FreeSans", 12);
    canvas.drawString(10, 50, "a\u0378\u0379b");
    test::TempDir dir;
    test::writeText(dir / "in.pdf", canvas.finish());
    const auto expanded =
        test::run("/usr/bin/qpdf", {"--qdf", "--object-streams=disable", (dir / "in.pdf").string(),
                                    (dir / "out.pdf").string()});
    ASSERT_EQ(expanded.exitCode, 0) << expanded.err;
    // The same glyph cannot stand for two characters in the font's map to text, so the second
    // is spelled out where it is drawn.
    const std::string pdf = test::readText(dir / "out.pdf");
    EXPECT_NE(pdf.find("<0378>"), std::string::npos);
    EXPECT_NE(pdf.find("/ActualText <feff0379>"), std::string::npos);
}

}  // namespace
}  // namespace quillbar::layout
