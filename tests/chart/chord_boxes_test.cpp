#include "chart/chord_boxes.h"

#include <gtest/gtest.h>

#include "chart/guitar_chords.h"
#include "common/error.h"
#include "layout/flow.h"
#include "layout/paragraph.h"
#include "layout/recording_canvas.h"

namespace quillbar {
namespace {

using layout::DrawOp;
using layout::Figure;
using layout::RecordingCanvas;

using test::guitarChord;
using test::guitarChords;

// The one figure of each kind a chart draws: the stroked one and the filled one.
struct Figures {
    Figure strokes;
    Figure dots;
};

Figures figures(const RecordingCanvas& canvas) {
    Figures found;
    for (const DrawOp& op : canvas.ops(DrawOp::Kind::Figure)) {
        (op.fill ? found.dots : found.strokes) = *op.figure;
        EXPECT_NE(op.fill, op.stroke);
    }
    return found;
}

bool hasSegment(const Figure& figure, double x1, double y1, double x2, double y2) {
    for (const Figure::Segment& s : figure.segments) {
        if (std::abs(s.x1 - x1) < 1e-9 && std::abs(s.y1 - y1) < 1e-9 &&
            std::abs(s.x2 - x2) < 1e-9 && std::abs(s.y2 - y2) < 1e-9) {
            return true;
        }
    }
    return false;
}

TEST(ChordBoxes, DrawsABoxWithItsDotsOpenAndMutedStringsAndName) {
    const Style style;
    // Am, lowest string first: E muted, A open, D and G at the second fret, B at the first, e open.
    ChordBoxes chart(style, {guitarChord("Am", {"x", "0", "2", "2", "1", "0"})});
    const layout::Size size = chart.wrap(190 * mm, 0);
    const double rowHeight = 12 * 1.2 + 3.2 * mm + 4 * 3.5 * mm;
    EXPECT_NEAR(size.width, 23 * mm, 1e-9);
    EXPECT_NEAR(size.height, rowHeight, 1e-9);
    RecordingCanvas canvas;
    chart.draw(canvas);

    const double left = 2 * mm;
    const double right = left + 15 * mm;
    const double nut = size.height - 12 * 1.2 - 3.2 * mm;
    const double bottom = nut - 4 * 3.5 * mm;
    const double marks = nut + 1.6 * mm;
    const auto stringX = [&](int string) { return left + string * 3 * mm; };
    const Figures drawn = figures(canvas);

    // The grid: six strings from the nut down, five frets across; and the cross over the low E.
    ASSERT_EQ(drawn.strokes.segments.size(), 6u + 5u + 2u);
    for (int string = 0; string < 6; ++string) {
        EXPECT_TRUE(hasSegment(drawn.strokes, stringX(string), nut, stringX(string), bottom));
    }
    for (int fret = 0; fret <= 4; ++fret) {
        const double y = nut - fret * 3.5 * mm;
        EXPECT_TRUE(hasSegment(drawn.strokes, left, y, right, y)) << fret;
    }
    const double h = 0.9 * mm;
    EXPECT_TRUE(hasSegment(drawn.strokes, left - h, marks - h, left + h, marks + h));
    EXPECT_TRUE(hasSegment(drawn.strokes, left - h, marks + h, left + h, marks - h));
    // Rings over the open A and e strings.
    // Near, not equal: compilers may round the last bit of a string's place differently.
    ASSERT_EQ(drawn.strokes.circles.size(), 2u);
    const int open[] = {1, 5};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(drawn.strokes.circles[i].x, stringX(open[i]), 1e-9);
        EXPECT_NEAR(drawn.strokes.circles[i].y, marks, 1e-9);
        EXPECT_NEAR(drawn.strokes.circles[i].radius, 1 * mm, 1e-9);
    }
    // A dot in the middle of each fretted space: D and G at the second fret, B at the first.
    const auto dotY = [&](int fret) { return nut - (fret - 0.5) * 3.5 * mm; };
    ASSERT_EQ(drawn.dots.circles.size(), 3u);
    const std::pair<int, int> fretted[] = {{2, 2}, {3, 2}, {4, 1}};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto [string, fret] = fretted[i];
        EXPECT_NEAR(drawn.dots.circles[i].x, stringX(string), 1e-9);
        EXPECT_NEAR(drawn.dots.circles[i].y, dotY(fret), 1e-9);
        EXPECT_NEAR(drawn.dots.circles[i].radius, 1.2 * mm, 1e-9);
    }
    // From the first fret: the nut drawn thick, no fret number.
    const auto rects = canvas.ops(DrawOp::Kind::Rect);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_NEAR(rects[0].a, left, 1e-9);
    EXPECT_NEAR(rects[0].b, nut, 1e-9);
    EXPECT_NEAR(rects[0].c, 15 * mm, 1e-9);
    EXPECT_TRUE(rects[0].fill);
    // The name on top, centred over the box.
    const auto texts = canvas.ops(DrawOp::Kind::String);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Am");
    const double wide = layout::FontRegistry::instance().get("FreeSans").width("Am", 12);
    EXPECT_NEAR(texts[0].a + wide / 2, left + 7.5 * mm, 1e-9);
    EXPECT_NEAR(texts[0].b, size.height - 0.75 * 12 * 1.2, 1e-9);
    EXPECT_GT(texts[0].b - 0.25 * 12, nut + 3.2 * mm - 1e-9);  // clear of the open strings' marks
}

TEST(ChordBoxes, StartsAHighChordAtItsFretAndGivesEveryBoxTheWidestStretch) {
    const Style style;
    // Dm up the neck (x,5,7,7,6,5) and a stretch over six frets; marks that are no frets are
    // written above their strings.
    ChordBoxes chart(style, {guitarChord("Dm", {"x", "5", "7", "7", "6", "5"}),
                             guitarChord("Odd", {"1", "", "33", "6", "x", "0"})});
    EXPECT_EQ(chart.frets, 6);
    const layout::Size size = chart.wrap(190 * mm, 0);
    EXPECT_NEAR(size.height, 12 * 1.2 + 3.2 * mm + 6 * 3.5 * mm, 1e-9);
    RecordingCanvas canvas;
    chart.draw(canvas);
    const double nut = size.height - 12 * 1.2 - 3.2 * mm;

    // From the nut when the highest fret is among those shown, else from the lowest fret.
    EXPECT_EQ(ChordBoxes::diagramOf({"x", "5", "7", "7", "6", "5"}, 7).baseFret, 1);
    EXPECT_EQ(ChordBoxes::diagramOf({"x", "5", "7", "7", "6", "5"}, 6).baseFret, 5);
    EXPECT_EQ(ChordBoxes::diagramOf({"x", "x", "0", "x", "0", "0"}, 4).baseFret, 1);

    ChordBoxes fourFrets(style, {guitarChord("Dm", {"x", "5", "7", "7", "6", "5"})});
    const layout::Size four = fourFrets.wrap(190 * mm, 0);
    RecordingCanvas high;
    fourFrets.draw(high);
    const double highNut = four.height - 12 * 1.2 - 3.2 * mm;
    EXPECT_TRUE(high.ops(DrawOp::Kind::Rect).empty());  // no nut
    const auto label = high.ops(DrawOp::Kind::String).back();
    EXPECT_EQ(label.text, "5fr");
    EXPECT_NEAR(label.a, 2 * mm + 15 * mm + 2 * mm, 1e-9);  // beside the first row
    EXPECT_LT(label.b, highNut);
    EXPECT_GT(label.b, highNut - 3.5 * mm);
    const Figure dots = figures(high).dots;
    ASSERT_EQ(dots.circles.size(), 5u);
    EXPECT_NEAR(dots.circles[0].y, highNut - 0.5 * 3.5 * mm, 1e-9);  // fret 5: the first row
    EXPECT_NEAR(dots.circles[1].y, highNut - 2.5 * 3.5 * mm, 1e-9);  // fret 7: the third

    // The odd voicing: 1 and 6 as dots, "33" written over the G string, nothing for the empty
    // mark, a cross and a ring.
    const Figures drawn = figures(canvas);
    EXPECT_EQ(drawn.dots.circles.size(), 5u + 2u);
    EXPECT_EQ(drawn.strokes.segments.size(), 2 * (6u + 7u) + 2 * 2u);
    EXPECT_EQ(drawn.strokes.circles.size(), 1u);
    const auto centred = canvas.ops(DrawOp::Kind::CentredString);
    ASSERT_EQ(centred.size(), 1u);
    EXPECT_EQ(centred[0].text, "33");
    EXPECT_NEAR(centred[0].a, 23 * mm + 2 * mm + 2 * 3 * mm, 1e-9);
    EXPECT_GT(centred[0].b, nut);
}

TEST(ChordBoxes, NamesTheShapeWithTheSoundingNameBesideIt) {
    const Style style;
    ChordBoxes chart(style,
                     {guitarChord("D", {"x", "x", "0", "2", "3", "2"}),
                      guitarChord("A", {"x", "0", "2", "2", "2", "0"}),
                      guitarChord("F♯m7♭5/C", {"x", "3", "4", "2", "1", "x"})},
                     {"F", "A", "Am7♭5/E♭"});
    chart.wrap(190 * mm, 0);
    RecordingCanvas canvas;
    chart.draw(canvas);
    std::vector<std::pair<std::string, double>> texts;
    double size = 0;
    for (const DrawOp& op : canvas.ops()) {
        if (op.kind == DrawOp::Kind::SetFont) {
            size = op.a;
        } else if (op.kind == DrawOp::Kind::String) {
            texts.emplace_back(op.text, size);
        }
    }
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0], (std::pair<std::string, double>{"D", 12}));
    EXPECT_EQ(texts[1], (std::pair<std::string, double>{" (F)", 8}));
    EXPECT_EQ(texts[2], (std::pair<std::string, double>{"A", 12}));  // sounds as its name
    // Too long for the cell: both shrink alike to fit 19 mm.
    EXPECT_EQ(texts[3].first, "F♯m7♭5/C");
    EXPECT_EQ(texts[4].first, " (Am7♭5/E♭)");
    EXPECT_LT(texts[3].second, 12);
    EXPECT_NEAR(texts[4].second / texts[3].second, 8.0 / 12, 1e-9);
    const layout::Font& font = layout::FontRegistry::instance().get("FreeSans");
    EXPECT_NEAR(
        font.width(texts[3].first, texts[3].second) + font.width(texts[4].first, texts[4].second),
        19 * mm, 1e-9);
}

TEST(ChordBoxes, FlowsInRowsAcrossTheFrameAndOntoTheNextPage) {
    const Style style;
    const double row = 12 * 1.2 + 3.2 * mm + 4 * 3.5 * mm;
    // Columns: as many 23 mm cells as the frame holds.
    const std::pair<double, int> widths[] = {{190 * mm, 8}, {128 * mm, 5}, {23 * mm, 1}};
    for (const auto& [frame, columns] : widths) {
        ChordBoxes chart(style, guitarChords(1));
        chart.wrap(frame, 0);
        EXPECT_EQ(chart.columns, columns) << frame;
    }
    ChordBoxes narrow(style, guitarChords(1));
    EXPECT_THROW(narrow.wrap(22.9 * mm, 0), Error);

    ChordBoxes chart(style, guitarChords(20));
    const layout::Size size = chart.wrap(190 * mm, 0);
    EXPECT_NEAR(size.width, 8 * 23 * mm, 1e-9);
    EXPECT_NEAR(size.height, 3 * row + 2 * 4 * mm, 1e-9);
    EXPECT_NEAR(chart.minimumHeight(), row, 1e-9);
    EXPECT_NEAR(chart.cellLeft(9), 23 * mm, 1e-9);
    EXPECT_NEAR(chart.rowTop(9), size.height - row - 4 * mm, 1e-9);

    // Two rows fit: sixteen boxes here, the four left on the next page.
    layout::ItemList parts = chart.split(190 * mm, 2 * row + 4 * mm);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(dynamic_cast<ChordBoxes&>(*parts[0]).chords.size(), 16u);
    EXPECT_NE(dynamic_cast<layout::PageBreak*>(parts[1].get()), nullptr);
    EXPECT_EQ(dynamic_cast<ChordBoxes&>(*parts[2]).chords.size(), 4u);
    EXPECT_EQ(dynamic_cast<ChordBoxes&>(*parts[2]).chords.front(), chart.chords[16]);
    EXPECT_TRUE(chart.split(190 * mm, row - 0.1).empty());

    // Laid out on pages two rows high: the boxes go on over two pages, a row never cut.
    layout::ItemList items;
    items.push_back(std::make_unique<ChordBoxes>(style, guitarChords(20)));
    RecordingCanvas canvas;
    layout::PageTemplate page{
        "AllPages", 200 * mm, 100 * mm, {5 * mm, 5 * mm, 190 * mm, 2 * row + 4 * mm + 1}};
    layout::buildDocument(std::move(items), page, canvas);
    const auto figureOps = canvas.ops(DrawOp::Kind::Figure);
    ASSERT_EQ(figureOps.size(), 4u);
    EXPECT_EQ(canvas.ops(DrawOp::Kind::ShowPage).size(), 1u);
    EXPECT_EQ(figureOps[1].figure->circles.size(), 16u * 3);  // C's three dots
    EXPECT_EQ(figureOps[3].figure->circles.size(), 4u * 3);
}

}  // namespace
}  // namespace quillbar
