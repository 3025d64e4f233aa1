#include "layout/paragraph.h"

#include <gtest/gtest.h>

#include "layout/recording_canvas.h"

namespace quillbar::layout {
namespace {

ParagraphStyle style(Alignment alignment) {
    return {.name = "Test",
            .parent = "",
            .fontName = "FreeSans",
            .fontSize = 20,
            .leading = 24,
            .alignment = alignment};
}

TEST(Paragraph, BreaksTextIntoLinesThatFit) {
    const Font& font = FontRegistry::instance().get("FreeSans");
    const double oneTwo = font.width("one two", 20);
    Paragraph paragraph("one  two\nthree", style(Alignment::Left));
    // Room for "one two" but not for "one two three".
    const Size size = paragraph.wrap(oneTwo + 1, 1000);
    EXPECT_EQ(paragraph.lines(), (std::vector<std::string>{"one two", "three"}));
    EXPECT_DOUBLE_EQ(size.width, oneTwo + 1);
    EXPECT_DOUBLE_EQ(size.height, 48);

    // A word wider than the frame stands alone; an empty text has no lines.
    paragraph.wrap(1, 1000);
    EXPECT_EQ(paragraph.lines(), (std::vector<std::string>{"one", "two", "three"}));
    Paragraph empty("  ", style(Alignment::Left));
    EXPECT_DOUBLE_EQ(empty.wrap(100, 100).height, 0);
}

TEST(Paragraph, DrawsLinesAlignedAndOneLeadingApart) {
    const Font& font = FontRegistry::instance().get("FreeSans");
    for (Alignment alignment : {Alignment::Left, Alignment::Centre}) {
        Paragraph paragraph("alpha beta", style(alignment));
        paragraph.wrap(font.width("alpha", 20) + 5, 1000);
        RecordingCanvas canvas;
        paragraph.draw(canvas);
        const auto strings = canvas.ops(DrawOp::Kind::String);
        ASSERT_EQ(strings.size(), 2u);
        const double width = font.width("alpha", 20) + 5;
        // Baselines three quarters of a leading below the top of each line.
        EXPECT_DOUBLE_EQ(strings[0].b, 48 - 18);
        EXPECT_DOUBLE_EQ(strings[1].b, 24 - 18);
        if (alignment == Alignment::Left) {
            EXPECT_DOUBLE_EQ(strings[0].a, 0);
            EXPECT_DOUBLE_EQ(strings[1].a, 0);
        } else {
            EXPECT_DOUBLE_EQ(strings[0].a, 2.5);
            EXPECT_DOUBLE_EQ(strings[1].a, (width - font.width("beta", 20)) / 2);
        }
    }
}

}  // namespace
}  // namespace quillbar::layout
