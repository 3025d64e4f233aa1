#include <gtest/gtest.h>

#include "chart/renderer.h"
#include "layout/font_registry.h"
#include "support/pdf_reader.h"

namespace quillbar {
namespace {

const test::PdfLine* lineWith(const test::PdfDocument& pdf, const std::string& text) {
    for (const test::PdfPage& page : pdf.pages) {
        if (const test::PdfLine* line = page.find(text)) {
            return line;
        }
    }
    return nullptr;
}

std::string fontOf(const test::PdfLine& line, char32_t c) {
    for (const test::PdfChar& ch : line.chars) {
        if (ch.c == c) {
            return ch.fontName;
        }
    }
    return "(not drawn)";
}

// A chart in Japanese with an emoji in a note: its text reads back exactly as written, each
// character drawn by a font that has it, and fontconfig is asked only for what the chart font
// lacks, once.
TEST(ChartScripts, TextInAnyScriptReadsBackAsWritten) {
    auto& registry = layout::FontRegistry::instance();
    const Style style;
    const Document latin({}, {Section({Block(4, nullptr, "Intro soft")}, "Verse")}, "Night Train");
    const std::size_t before = registry.fallbackQueries();
    test::readPdf(Renderer(latin, style).stream());
    EXPECT_EQ(registry.fallbackQueries(), before);

    const Document song({}, {Section({Block(4, nullptr, "Intro 🎸 soft")}, "Verse")}, "日本語の歌");
    const test::PdfDocument pdf = test::readPdf(Renderer(song, style).stream());
    EXPECT_EQ(pdf.title, "日本語の歌");
    const test::PdfLine* title = lineWith(pdf, "日本語の歌");
    ASSERT_NE(title, nullptr) << pdf.pages[0].allText();
    for (char32_t c : {U'日', U'本', U'語', U'の', U'歌'}) {
        EXPECT_NE(fontOf(*title, c).find("DroidSansFallback"), std::string::npos)
            << fontOf(*title, c);
    }
    const test::PdfLine* note = lineWith(pdf, "Intro 🎸 soft");
    ASSERT_NE(note, nullptr) << pdf.pages[0].allText();
    EXPECT_NE(fontOf(*note, U'🎸').find("Symbola"), std::string::npos) << fontOf(*note, U'🎸');
    for (char32_t c : {U'I', U's'}) {
        EXPECT_NE(fontOf(*note, c).find("FreeSans"), std::string::npos) << fontOf(*note, c);
    }
    // Five kanji and kana and an emoji: a few lookups, and none when the chart is drawn again.
    const std::size_t asked = registry.fallbackQueries() - before;
    EXPECT_GE(asked, 1u);
    EXPECT_LE(asked, 6u);
    Renderer(song, style).stream();
    EXPECT_EQ(registry.fallbackQueries() - before, asked);
}

}  // namespace
}  // namespace quillbar
