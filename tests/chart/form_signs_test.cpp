#include "chart/form_signs.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "chart/chord_progression.h"
#include "chart/renderer.h"
#include "document/playing_order.h"
#include "layout/paragraph.h"
#include "layout/recording_canvas.h"
#include "support/pdf_reader.h"

namespace quillbar {
namespace {

using layout::DrawOp;
using layout::RecordingCanvas;
using Sizes = FormSignSizes;

constexpr double frameA4 = 190 * mm;
const double b = 10 * mm;  // the default beat width
const double unit = 20 * mm;
const double left = 0.7 * mm;

Block marked(double length, music::Marks marks, const char* name = nullptr) {
    Block block(length, name ? std::make_shared<Chord>(name) : nullptr);
    block.marks = std::move(marks);
    return block;
}

music::Marks repeatStart() {
    music::Marks m;
    m.repeatStart = true;
    return m;
}
music::Marks repeatEnd(int times) {
    music::Marks m;
    m.repeatEnd = times;
    return m;
}
music::Marks ending(std::vector<int> numbers) {
    music::Marks m;
    m.ending = std::move(numbers);
    return m;
}

struct Drawing {
    RecordingCanvas canvas;
    double y0 = 0;  // the top of the first line of boxes
};

void draw(ChordProgression& progression, Drawing& drawing) {
    const layout::Size size = progression.wrap(frameA4, 1e6);
    drawing.y0 = size.height - 5 * mm;
    progression.draw(drawing.canvas);
}

// The horizontal lines drawn below the tops of the boxes: the volta brackets.
std::vector<DrawOp> brackets(const Drawing& drawing) {
    std::vector<DrawOp> out;
    for (const DrawOp& op : drawing.canvas.ops(DrawOp::Kind::Line)) {
        if (op.b == op.d && op.b < drawing.y0) {
            out.push_back(op);
        }
    }
    return out;
}

// Vertical lines shorter than a box: the brackets' hooks.
std::vector<DrawOp> hooks(const Drawing& drawing) {
    std::vector<DrawOp> out;
    for (const DrawOp& op : drawing.canvas.ops(DrawOp::Kind::Line)) {
        if (op.a == op.c && op.b < drawing.y0 && std::abs(op.d - op.b) < unit - 1) {
            out.push_back(op);
        }
    }
    return out;
}

const DrawOp* text(const Drawing& drawing, const std::string& wanted) {
    for (const DrawOp& op : drawing.canvas.ops()) {
        if ((op.kind == DrawOp::Kind::String || op.kind == DrawOp::Kind::CentredString) &&
            op.text == wanted) {
            return &op;
        }
    }
    return nullptr;
}

TEST(FormSigns, RepeatBarLinesSitOnTheBoxEdgesWithTheirDots) {
    const Style style;
    // |: C | G :| ×3 on one line, then a repeat end on a block cut across the line end.
    ChordProgression progression(style,
                                 {marked(4, repeatStart(), "C"), marked(4, repeatEnd(3), "G"),
                                  Block(4), Block(2), marked(8, repeatEnd(2))},
                                 4);
    Drawing drawing;
    draw(progression, drawing);
    const double bottom = drawing.y0 - unit;
    const double middle = bottom + unit / 2;
    const double spread = unit / 8;

    // Thick lines: filled, stroked not, against the edge on the inside of the repeated part.
    std::vector<DrawOp> thick;
    for (const DrawOp& op : drawing.canvas.ops(DrawOp::Kind::Rect)) {
        if (op.fill) {
            EXPECT_FALSE(op.stroke);
            thick.push_back(op);
        }
    }
    ASSERT_EQ(thick.size(), 3u);
    const double start = left, end = left + 8 * b;
    EXPECT_DOUBLE_EQ(thick[0].a, start);
    EXPECT_DOUBLE_EQ(thick[1].a, end - 3);
    for (const DrawOp& op : {thick[0], thick[1]}) {
        EXPECT_DOUBLE_EQ(op.b, bottom);
        EXPECT_DOUBLE_EQ(op.c, 3);
        EXPECT_DOUBLE_EQ(op.d, unit);
    }
    // The last block's repeat end is on its second piece, at the end of the second line.
    EXPECT_DOUBLE_EQ(thick[2].a, left + 6 * b - 3);
    EXPECT_DOUBLE_EQ(thick[2].b, bottom - unit);

    const auto dots = drawing.canvas.ops(DrawOp::Kind::Circle);
    ASSERT_EQ(dots.size(), 6u);
    const double dotX[] = {start + 9.5, end - 9.5};
    for (int sign = 0; sign < 2; ++sign) {
        EXPECT_DOUBLE_EQ(dots[2 * sign].a, dotX[sign]);
        EXPECT_DOUBLE_EQ(dots[2 * sign].b, middle + spread);
        EXPECT_DOUBLE_EQ(dots[2 * sign + 1].a, dotX[sign]);
        EXPECT_DOUBLE_EQ(dots[2 * sign + 1].b, middle - spread);
        EXPECT_DOUBLE_EQ(dots[2 * sign].c, 1.5);
        EXPECT_TRUE(dots[2 * sign].fill);
    }
    // The thin lines run the box's height, 2.5 pt beyond the thick ones.
    int thin = 0;
    for (const DrawOp& op : drawing.canvas.ops(DrawOp::Kind::Line)) {
        if (op.b == bottom && op.d == bottom + unit && (op.a == start + 5.5 || op.a == end - 5.5)) {
            ++thin;
        }
    }
    EXPECT_EQ(thin, 2);

    // "×3" ends left of the repeat sign at the top of the box; a repeat played twice says nothing.
    const DrawOp* times = text(drawing, "\u00D73");
    ASSERT_TRUE(times);
    drawing.canvas.setFont(style.font, style.notesFontSize);
    EXPECT_NEAR(times->a + drawing.canvas.stringWidth("\u00D73"), end - 3 - Sizes::repeatSign,
                1e-9);
    EXPECT_NEAR(times->b, drawing.y0 - 8 - 1 - 0.75 * 12 * 1.15, 1e-9);
    EXPECT_FALSE(text(drawing, "\u00D72"));
}

TEST(FormSigns, VoltaBracketsSpanTheirEndingAcrossLines) {
    const Style style;
    // Lines of 16 beats. Ending 1 starts at beat 12 and runs over the line end to the repeat end;
    // ending 2 runs to the section's end.
    ChordProgression progression(style,
                                 {marked(4, repeatStart()), Block(8), marked(8, ending({1})),
                                  marked(4, repeatEnd(2)), marked(4, ending({2})), Block(4)},
                                 4);
    Drawing drawing;
    draw(progression, drawing);
    const double y1 = drawing.y0 - 8, y2 = drawing.y0 - unit - 8;
    const auto lines = brackets(drawing);
    ASSERT_EQ(lines.size(), 3u);
    // Ending 1 on the first line: from its hook to the line's end, open there.
    EXPECT_DOUBLE_EQ(lines[0].a, left + 12 * b + 3);
    EXPECT_DOUBLE_EQ(lines[0].c, left + 16 * b);
    EXPECT_DOUBLE_EQ(lines[0].b, y1);
    // On the second line from the line's start to the end of the repeat, closed by a hook.
    EXPECT_DOUBLE_EQ(lines[1].a, left);
    EXPECT_DOUBLE_EQ(lines[1].c, left + 8 * b - 3);
    EXPECT_DOUBLE_EQ(lines[1].b, y2);
    // Ending 2 to the end of the section, open.
    EXPECT_DOUBLE_EQ(lines[2].a, left + 8 * b + 3);
    EXPECT_DOUBLE_EQ(lines[2].c, left + 16 * b - 3);

    const auto down = hooks(drawing);
    ASSERT_EQ(down.size(), 3u);
    EXPECT_DOUBLE_EQ(down[0].a, left + 12 * b + 3);  // ending 1 opens
    EXPECT_DOUBLE_EQ(down[0].b, y1);
    EXPECT_DOUBLE_EQ(down[0].d, y1 - 12);
    EXPECT_DOUBLE_EQ(down[1].a, left + 8 * b - 3);  // and closes
    EXPECT_DOUBLE_EQ(down[2].a, left + 8 * b + 3);  // ending 2 opens

    const DrawOp* one = text(drawing, "1.");
    const DrawOp* two = text(drawing, "2.");
    ASSERT_TRUE(one && two);
    EXPECT_DOUBLE_EQ(one->a, left + 12 * b + 6);
    EXPECT_NEAR(one->b, y1 - 1 - 10.35, 1e-9);
    EXPECT_DOUBLE_EQ(two->a, left + 8 * b + 6);
    EXPECT_EQ(drawing.canvas.ops(DrawOp::Kind::String).size(), 2u);  // no number on line two
}

TEST(FormSigns, EndingsSpanAsThePlayingOrderPlaysThem) {
    // An ending with no repeat end stops before the next repeat start; the playing order plays
    // the same blocks as that ending.
    const std::vector<Block> blocks = {marked(4, repeatStart()),
                                       marked(4, ending({1})),
                                       marked(4, repeatEnd(2)),
                                       marked(4, ending({2})),
                                       Block(4),
                                       marked(4, repeatStart()),
                                       marked(4, repeatEnd(2))};
    const auto spans = endingSpans(blocks);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].first, 1u);
    EXPECT_EQ(spans[0].last, 2u);
    EXPECT_TRUE(spans[0].closes);
    EXPECT_EQ(spans[1].first, 3u);
    EXPECT_EQ(spans[1].last, 4u);
    EXPECT_FALSE(spans[1].closes);
    Document doc({}, {Section(blocks, "A")});
    std::vector<std::size_t> played;
    for (const BlockPlace& at : playingOrder(doc)) {
        played.push_back(at.block);
    }
    EXPECT_EQ(played, (std::vector<std::size_t>{0, 1, 2, 0, 3, 4, 5, 6, 5, 6}));
}

TEST(FormSigns, AnEndingSplitAcrossPagesRunsOnWithoutANewNumber) {
    const Style style;
    // 12 full lines, then an ending of three lines: the page holds 13 lines.
    std::vector<Block> blocks(12, Block(16));
    blocks.push_back(marked(32, ending({1, 2})));
    blocks.push_back(marked(16, repeatEnd(3)));
    ChordProgression progression(style, blocks, 4);
    const double page = 5 * mm + 13 * unit + 1;
    progression.wrap(frameA4, page);
    const layout::ItemList parts = progression.split(frameA4, page);
    ASSERT_EQ(parts.size(), 3u);
    auto* first = dynamic_cast<ChordProgression*>(parts[0].get());
    auto* second = dynamic_cast<ChordProgression*>(parts[2].get());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->endingCut, (EndingCut{{}, true}));
    EXPECT_EQ(second->endingCut, (EndingCut{{1, 2}, false}));
    // The block's end marks went with its last piece, on the second page.
    EXPECT_TRUE(first->blockList.back().marks.ending == std::vector<int>({1, 2}));
    EXPECT_EQ(first->blockList.back().marks.repeatEnd, 0);

    Drawing top, rest;
    draw(*first, top);
    draw(*second, rest);
    EXPECT_TRUE(text(top, "1, 2."));
    EXPECT_EQ(hooks(top).size(), 1u);  // it opens on the first page
    ASSERT_EQ(brackets(top).size(), 1u);
    EXPECT_DOUBLE_EQ(brackets(top)[0].c, left + 16 * b);

    EXPECT_FALSE(text(rest, "1, 2."));
    const auto lines = brackets(rest);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_DOUBLE_EQ(lines[0].a, left);  // no hook, no number: it runs on
    EXPECT_DOUBLE_EQ(lines[1].c, left + 16 * b - 3);
    ASSERT_EQ(hooks(rest).size(), 1u);  // only its closing hook
    EXPECT_DOUBLE_EQ(hooks(rest)[0].a, left + 16 * b - 3);
    EXPECT_TRUE(text(rest, "\u00D73"));
}

TEST(FormSigns, SignsAndJumpTexts) {
    const Style style;
    music::Marks segnoCoda;
    segnoCoda.segno = true;
    segnoCoda.repeatStart = true;
    music::Marks coda;
    coda.coda = true;
    music::Marks jump;
    jump.jump = music::Jump::DalSegnoAlCoda;
    jump.toCoda = true;
    music::Marks fine;
    fine.fine = true;
    ChordProgression progression(
        style, {marked(4, segnoCoda), marked(4, coda), marked(8, jump), marked(2, fine)}, 4);
    Drawing drawing;
    draw(progression, drawing);

    // The segno, a character of a fallback font, past the repeat sign at the box's top left.
    const DrawOp* segno = text(drawing, "\U0001D10B");
    ASSERT_TRUE(segno);
    EXPECT_DOUBLE_EQ(segno->a, left + 3 + Sizes::repeatSign);
    EXPECT_NEAR(segno->b, drawing.y0 - 1 - 0.75 * 1.4 * 18 * 1.15, 1e-9);

    // The coda: a circle and its cross, at the top left of the second box.
    const double radius = 0.25 * 18, arm = 1.6 * radius;
    std::vector<DrawOp> circles;
    for (const DrawOp& op : drawing.canvas.ops(DrawOp::Kind::Circle)) {
        if (!op.fill) {
            circles.push_back(op);
        }
    }
    ASSERT_EQ(circles.size(), 2u);  // the coda and the one after "To Coda"
    EXPECT_DOUBLE_EQ(circles[0].a, left + 4 * b + 3 + arm);
    EXPECT_DOUBLE_EQ(circles[0].b, drawing.y0 - 8 - arm);
    EXPECT_DOUBLE_EQ(circles[0].c, radius);

    // Jump texts end at the end of their block, "To Coda" last with its sign after it.
    drawing.canvas.setFont(style.font, style.notesFontSize);
    const DrawOp* jumpText = text(drawing, "D.S. al Coda  To Coda");
    ASSERT_TRUE(jumpText);
    const double small = 0.25 * 12, smallArm = 1.6 * small;
    const double end = left + 16 * b - 3;
    EXPECT_NEAR(jumpText->a + drawing.canvas.stringWidth(jumpText->text), end - 2 * smallArm - 3,
                1e-9);
    EXPECT_DOUBLE_EQ(circles[1].a, end - smallArm);
    EXPECT_DOUBLE_EQ(circles[1].c, small);
    // "Fine" on the next line, in a box of two beats.
    const DrawOp* fineText = text(drawing, "Fine");
    ASSERT_TRUE(fineText);
    EXPECT_NEAR(fineText->a + drawing.canvas.stringWidth("Fine"), left + 2 * b - 3, 1e-9);
    EXPECT_NEAR(fineText->b, drawing.y0 - unit - 9 - 10.35, 1e-9);
}

TEST(FormSigns, ATextTooWideForItsBoxShrinks) {
    const Style style;
    music::Marks jump;
    jump.jump = music::Jump::DaCapoAlFine;
    ChordProgression progression(style, {marked(1, jump)}, 4);
    Drawing drawing;
    draw(progression, drawing);
    const DrawOp* jumpText = text(drawing, "D.C. al Fine");
    ASSERT_TRUE(jumpText);
    // One beat less the insets: 22.35 pt of room.
    double size = 0;
    for (const DrawOp& op : drawing.canvas.ops(DrawOp::Kind::SetFont)) {
        size = op.a;  // the last font set is the text's
    }
    EXPECT_LT(size, 12);
    EXPECT_GE(size, 6);

    // Beside an ending's number in a box of two beats there is no room even at half the size:
    // the text goes to the box's bottom, right-aligned left of the repeat sign.
    music::Marks crowded = ending({1, 2});
    crowded.repeatEnd = 4;
    crowded.jump = music::Jump::DaCapoAlFine;
    ChordProgression narrow(style, {marked(2, crowded)}, 4);
    Drawing second;
    draw(narrow, second);
    const DrawOp* low = text(second, "\u00D74  D.C. al Fine");
    ASSERT_TRUE(low);
    const DrawOp* number = text(second, "1, 2.");
    ASSERT_TRUE(number);
    const double bottom = second.y0 - unit;
    EXPECT_LT(low->b, bottom + 6);
    EXPECT_GT(low->b, bottom);
    EXPECT_LT(low->b, number->b - 20);
}

TEST(FormSigns, ACutBlockKeepsItsStartMarksFirstAndItsEndMarksLast) {
    music::Marks both = repeatStart();
    both.segno = true;
    both.repeatEnd = 4;
    both.jump = music::Jump::DaCapo;
    const auto pieces = ChordProgression::wrapBlocks({Block(8), marked(40, both)}, 16);
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_TRUE(pieces[1].marks.repeatStart && pieces[1].marks.segno);
    EXPECT_EQ(pieces[1].marks.repeatEnd, 0);
    EXPECT_TRUE(pieces[2].marks.empty());
    EXPECT_FALSE(pieces[3].marks.repeatStart);
    EXPECT_EQ(pieces[3].marks.repeatEnd, 4);
    EXPECT_EQ(pieces[3].marks.jump, music::Jump::DaCapo);
}

TEST(FormSigns, AChartWithoutMarksDrawsNoSigns) {
    const Style style;
    ChordProgression progression(style, {Block(4), Block(20)}, 4);
    Drawing drawing;
    draw(progression, drawing);
    for (const DrawOp& op : drawing.canvas.ops()) {
        EXPECT_NE(op.kind, DrawOp::Kind::Circle);
        EXPECT_NE(op.kind, DrawOp::Kind::Save);
        EXPECT_FALSE(op.fill);
    }
}

TEST(FormSigns, ASectionsOwnTimeSignatureSetsItsGridAndHeading) {
    const Style style;
    Document doc({}, {Section({Block(24)}, "Bridge"), Section({Block(8)}, "Verse"),
                      Section({Block(8)}, "Same"), Section({Block(6)})});
    doc.sectionList[0].timeSignature = 3;
    doc.sectionList[2].timeSignature = 4;
    doc.sectionList[3].timeSignature = 6;
    std::vector<std::string> headings;
    std::vector<int> beats;
    for (const auto& item : Renderer(doc, style).items()) {
        if (auto* p = dynamic_cast<const layout::Paragraph*>(item.get())) {
            headings.push_back(p->text());
        } else if (auto* grid = dynamic_cast<ChordProgression*>(item.get())) {
            beats.push_back(grid->timeSignature);
            grid->wrap(frameA4, 1e6);
        }
    }
    EXPECT_EQ(headings, (std::vector<std::string>{"Bridge (3/4)", "Verse", "Same", "6/4"}));
    EXPECT_EQ(beats, (std::vector<int>{3, 4, 4, 6}));
    // Lines of whole bar pairs of the section's own bars: 18 beats of 3/4 on A4.
    ChordProgression bridge(style, doc.sectionList[0].blockList, 3);
    EXPECT_DOUBLE_EQ(bridge.wrap(frameA4, 1e6).width, 18 * b);
    // A section whose bars are too wide for the page is refused by name.
    doc.sectionList[1].timeSignature = 12;
    try {
        Renderer(doc, style).stream();
        ADD_FAILURE();
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(),
                     "Section Verse is in bars of 12 beats: two of them do not fit across the "
                     "page: make the beat width or the margins smaller.");
    }
}

TEST(FormSigns, TheRenderedPdfHoldsTheSignsAndTexts) {
    const Style style;
    music::Marks jump;
    jump.jump = music::Jump::DalSegno;
    music::Marks segno;
    segno.segno = true;
    Document doc({}, {Section({marked(4, segno), marked(4, ending({1})), marked(4, repeatEnd(5)),
                               marked(4, jump)},
                              "A")});
    const test::PdfDocument pdf = test::readPdf(Renderer(doc, style).stream());
    ASSERT_EQ(pdf.pages.size(), 1u);
    const std::string all = pdf.pages[0].allText();
    for (const char* wanted : {"\U0001D10B", "1.", "\u00D75", "D.S."}) {
        EXPECT_NE(all.find(wanted), std::string::npos) << wanted << " in " << all;
    }
}

}  // namespace
}  // namespace quillbar
