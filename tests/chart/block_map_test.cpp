#include "chart/block_map.h"

#include <gtest/gtest.h>

#include "chart/renderer.h"
#include "layout/recording_canvas.h"

namespace quillbar {
namespace {

using layout::DrawOp;

ChordPtr chord(const std::string& name) {
    return std::make_shared<Chord>(name, VoicingMap{});
}

Section section(std::string name, std::vector<double> lengths) {
    Section result;
    result.name = std::move(name);
    for (double length : lengths) {
        result.blockList.emplace_back(length, chord("C"));
    }
    return result;
}

std::vector<DrawOp> recorded(const Document& doc, BlockMap* blocks) {
    const Style style;
    layout::RecordingCanvas canvas;
    Renderer(doc, style).draw(canvas, blocks);
    return canvas.ops();
}

// The boxes of a block's pieces are the grid's boxes as drawn, in page coordinates.
std::vector<std::pair<int, std::array<double, 4>>> gridBoxes(const std::vector<DrawOp>& ops) {
    std::vector<std::pair<int, std::array<double, 4>>> boxes;
    int page = 0;
    for (const DrawOp& op : ops) {
        if (op.kind == DrawOp::Kind::ShowPage) {
            ++page;
        } else if (op.kind == DrawOp::Kind::Rect && op.stroke && !op.fill && op.d > 50 &&
                   op.c > 0) {
            boxes.push_back({page, {op.originX + op.a, op.originY + op.b, op.c, op.d}});
        }
    }
    return boxes;
}

TEST(BlockMap, RecordsEveryBlockWhereTheGridDrewItAndChangesNoDrawing) {
    // A block of 12 beats runs over a line end (8 beats to the line at the default beat width)
    // and has two boxes; a block of no length has none.
    Document doc({}, {section("A", {4, 4, 12, 0, 4}), section("B", {8, 8})});
    BlockMap blocks;
    const std::vector<DrawOp> withMap = recorded(doc, &blocks);
    const std::vector<DrawOp> without = recorded(doc, nullptr);
    ASSERT_EQ(withMap.size(), without.size());
    for (std::size_t i = 0; i < withMap.size(); ++i) {
        EXPECT_EQ(withMap[i].kind, without[i].kind) << i;
        EXPECT_EQ(withMap[i].a, without[i].a) << i;
        EXPECT_EQ(withMap[i].b, without[i].b) << i;
        EXPECT_EQ(withMap[i].text, without[i].text) << i;
    }

    std::vector<std::pair<std::size_t, std::size_t>> order;
    for (const BlockBox& box : blocks) {
        order.emplace_back(box.section, box.block);
    }
    using Places = std::vector<std::pair<std::size_t, std::size_t>>;
    EXPECT_EQ(order, (Places{{0, 0}, {0, 1}, {0, 2}, {0, 2}, {0, 4}, {1, 0}, {1, 1}}));

    const auto drawn = gridBoxes(without);
    ASSERT_EQ(drawn.size(), blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].page, drawn[i].first) << i;
        EXPECT_NEAR(blocks[i].x, drawn[i].second[0], 1e-9) << i;
        EXPECT_NEAR(blocks[i].y, drawn[i].second[1], 1e-9) << i;
        EXPECT_NEAR(blocks[i].width, drawn[i].second[2], 1e-9) << i;
        EXPECT_NEAR(blocks[i].height, drawn[i].second[3], 1e-9) << i;
    }
}

TEST(BlockMap, FollowsASectionAcrossPages) {
    // 60 lines of two bars: the grid splits over pages, and the blocks keep their places.
    std::vector<double> lengths(120, 4);
    Document doc({}, {section("Long", lengths)});
    BlockMap blocks;
    const std::vector<DrawOp> ops = recorded(doc, &blocks);
    ASSERT_EQ(blocks.size(), 120u);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].block, i);
    }
    EXPECT_EQ(blocks.front().page, 0);
    EXPECT_GE(blocks.back().page, 2);
    const auto drawn = gridBoxes(ops);
    ASSERT_EQ(drawn.size(), blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].page, drawn[i].first) << i;
        EXPECT_NEAR(blocks[i].y, drawn[i].second[1], 1e-9) << i;
    }
}

}  // namespace
}  // namespace quillbar
