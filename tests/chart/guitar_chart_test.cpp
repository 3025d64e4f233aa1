#include "chart/guitar_chart.h"

#include <gtest/gtest.h>

#include "chart/guitar_chords.h"
#include "common/error.h"
#include "layout/recording_canvas.h"

namespace quillbar {
namespace {

using layout::DrawOp;
using layout::RecordingCanvas;

using test::guitarChord;
using test::guitarChords;

double width12(const std::string& text) {
    return layout::FontRegistry::instance().get("FreeSans").width(text, 12);
}

TEST(GuitarChart, FitsColumnsAcrossTheFrame) {
    const Style style;
    const std::pair<double, int> cases[] = {
        {190 * mm, 8}, {128 * mm, 5}, {612 - 20 * mm, 9}, {35.01 * mm, 1}};
    for (const auto& [availWidth, columns] : cases) {
        GuitarChart chart(style, guitarChords(1));
        chart.wrap(availWidth, 0);
        EXPECT_EQ(chart.nChords, columns) << availWidth;
    }
    GuitarChart narrow(style, guitarChords(1));
    EXPECT_THROW(narrow.wrap(34.9 * mm, 0), Error);
}

TEST(GuitarChart, StacksGroupsOfColumns) {
    const Style style;
    const std::pair<int, double> cases[] = {{1, 35}, {8, 35}, {9, 75}, {16, 80}, {17, 115}};
    for (const auto& [n, heightMm] : cases) {
        // Chords without a guitar voicing are left out.
        std::vector<ChordPtr> list = guitarChords(n);
        list.push_back(std::make_shared<Chord>("P", VoicingMap{{"piano", {"C"}}}));
        GuitarChart chart(style, list);
        const layout::Size size = chart.wrap(190 * mm, 0);
        EXPECT_EQ(chart.guitarChordList.size(), static_cast<std::size_t>(n));
        EXPECT_NEAR(size.height, heightMm * mm, 1e-9) << n;
        EXPECT_NEAR(size.width, (15 + 20 * std::min(n, 8)) * mm, 1e-9) << n;
        EXPECT_NEAR(chart.oneHeight, 35 * mm, 1e-9);
    }
    EXPECT_EQ(GuitarChart::splitChordList(guitarChords(17), 8).back().size(), 1u);
    EXPECT_EQ(GuitarChart::splitChordList(guitarChords(16), 8).size(), 2u);
}

TEST(GuitarChart, DrawsOneChordAsTheEdgeCasesSay) {
    const Style style;
    // Low E first: the first mark belongs on the bottom string row, the sixth on the top one.
    GuitarChart chart(style, {guitarChord("Am", {"1", "", "33", "4", "5", "6"})});
    const layout::Size size = chart.wrap(190 * mm, 0);
    EXPECT_NEAR(size.width, 35 * mm, 1e-9);
    RecordingCanvas canvas;
    chart.draw(canvas);

    const char* labels[] = {"e", "B", "G", "D", "A", "E", "Name"};
    const char* texts[] = {"6", "5", "4", "33", "", "1", "Am"};
    const auto strings = canvas.ops(DrawOp::Kind::String);
    const auto centred = canvas.ops(DrawOp::Kind::CentredString);
    const auto lines = canvas.ops(DrawOp::Kind::Line);
    ASSERT_EQ(strings.size(), 7u);
    ASSERT_EQ(centred.size(), 7u);
    ASSERT_EQ(lines.size(), 14u);
    for (int i = 0; i < 7; ++i) {
        const double rowTop = size.height - i * 5 * mm;
        EXPECT_EQ(strings[i].text, labels[i]);
        EXPECT_NEAR(strings[i].a, 13 * mm - width12(labels[i]), 1e-9);
        EXPECT_NEAR(strings[i].b, rowTop - 10.35, 1e-9);
        EXPECT_EQ(centred[i].text, texts[i]);
        EXPECT_NEAR(centred[i].a, 23 * mm, 1e-9);
        const double w = width12(texts[i]);
        const DrawOp& before = lines[2 * i];
        const DrawOp& after = lines[2 * i + 1];
        EXPECT_NEAR(before.a, 15 * mm, 1e-9);
        EXPECT_NEAR(before.c, 21 * mm - w / 2, 1e-9) << texts[i];
        EXPECT_NEAR(after.a, 25 * mm + w / 2, 1e-9);
        EXPECT_NEAR(after.c, 33 * mm, 1e-9);
        EXPECT_NEAR(before.b, rowTop - 2.5 * mm, 1e-9);
        EXPECT_DOUBLE_EQ(before.b, before.d);
    }
    // An empty mark: the segments stop 2 mm short of the column's centre.
    EXPECT_NEAR(lines[8].c, 21 * mm, 1e-9);
    EXPECT_NEAR(lines[9].a, 25 * mm, 1e-9);
}

TEST(GuitarChart, DrawsGroupsWithSegmentsBetweenColumns) {
    Style style;
    style.lineSpacing = 2;
    GuitarChart chart(style, guitarChords(10));
    const layout::Size size = chart.wrap(190 * mm, 0);
    ASSERT_NEAR(size.height, 75 * mm, 1e-9);
    RecordingCanvas canvas;
    chart.draw(canvas);
    const auto lines = canvas.ops(DrawOp::Kind::Line);
    // Group one: 7 rows of 8 + 1 segments; group two: 7 rows of 2 + 1.
    ASSERT_EQ(lines.size(), 7u * 9 + 7u * 3);
    // Between the first two columns of the top row, which shows the sixth mark, 0.
    const double zero = width12("0");
    EXPECT_NEAR(lines[1].a, 23 * mm + zero / 2 + 2 * mm, 1e-9);
    EXPECT_NEAR(lines[1].c, 43 * mm - zero / 2 - 2 * mm, 1e-9);
    // The second group's top lies 40 mm below the item's top; its rows end at 13 + 20 × 2 mm.
    const DrawOp& secondGroupFirstRow = lines[7 * 9 + 2];
    EXPECT_NEAR(secondGroupFirstRow.b, size.height - 40 * mm - 2.5 * mm, 1e-9);
    EXPECT_NEAR(secondGroupFirstRow.c, 53 * mm, 1e-9);
    // At line spacing 2 the texts sit 18 pt below their rows' tops; the segments stay put.
    const auto labels = canvas.ops(DrawOp::Kind::String);
    EXPECT_NEAR(labels[0].b, size.height - 18, 1e-9);
    EXPECT_NEAR(lines[0].b, size.height - 2.5 * mm, 1e-9);
}

}  // namespace
}  // namespace quillbar
