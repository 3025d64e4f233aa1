#include "chart/chord_progression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "chart/renderer.h"
#include "common/error.h"
#include "layout/paragraph.h"
#include "layout/recording_canvas.h"

namespace quillbar {
namespace {

using layout::DrawOp;
using layout::RecordingCanvas;

constexpr double frameA4 = 190 * mm;
const double b = 10 * mm;  // the default beat width

ChordPtr chord(const std::string& name) {
    return std::make_shared<Chord>(name);
}

std::vector<double> lengths(const std::vector<Block>& blocks) {
    std::vector<double> out;
    for (const Block& block : blocks) {
        out.push_back(block.length);
    }
    return out;
}

TEST(ChordProgression, WrapsWholeBarPairsAcrossTheFrame) {
    const Style style;
    struct Case {
        double availWidth;
        int ts;
        double beats;
    };
    const Case cases[] = {{frameA4, 4, 16}, {frameA4, 3, 18}, {frameA4, 6, 12}, {128 * mm, 4, 8}};
    for (const auto& c : cases) {
        ChordProgression progression(style, {Block(40)}, c.ts);
        const layout::Size size = progression.wrap(c.availWidth, 10);
        EXPECT_DOUBLE_EQ(progression.widthInBeats, c.beats) << c.ts;
        EXPECT_DOUBLE_EQ(size.width, c.beats * b);
    }
    // A frame exactly two bars wide holds them, though the division rounds a hair below.
    for (const auto& [beatMm, ts] : {std::pair{23.75, 4}, {31.666666666666668, 3}, {19.0, 5}}) {
        Style exact;
        exact.unitWidth = beatMm;
        ChordProgression fits(exact, {Block(4)}, ts);
        EXPECT_NO_THROW(fits.wrap(190 * mm, 0)) << beatMm;
        EXPECT_DOUBLE_EQ(fits.widthInBeats, 2 * ts) << beatMm;
    }
    ChordProgression forty(style, {Block(12), Block(28)}, 4);
    EXPECT_NEAR(forty.wrap(frameA4, 0).height, 65 * mm, 1e-9);
    EXPECT_DOUBLE_EQ(forty.spaceAfter(), 5 * mm);
}

TEST(ChordProgression, CutsBlocksAtLineEnds) {
    const auto a = chord("A"), b8 = chord("B"), c = chord("C");
    const auto pieces =
        ChordProgression::wrapBlocks({Block(12, a), Block(8, b8, "n"), Block(20, c)}, 16);
    EXPECT_EQ(lengths(pieces), (std::vector<double>{12, 4, 4, 12, 8}));
    EXPECT_EQ(pieces[1].chord, b8);
    EXPECT_EQ(pieces[2].chord, b8);
    // The notes stay on the block's first line.
    EXPECT_EQ(pieces[1].notes, "n");
    EXPECT_EQ(pieces[2].notes, std::nullopt);
    EXPECT_EQ(pieces[3].chord, c);
    EXPECT_EQ(pieces[4].chord, c);
    // A block that ends exactly at the line end stays whole.
    EXPECT_EQ(lengths(ChordProgression::wrapBlocks({Block(4), Block(12), Block(4)}, 16)),
              (std::vector<double>{4, 12, 4}));
    EXPECT_EQ(lengths(ChordProgression::wrapBlocks({Block(40)}, 16)),
              (std::vector<double>{16, 16, 8}));
}

TEST(ChordProgression, DrawsTheBeatRuler) {
    const Style style;
    ChordProgression progression(style, {Block(12)}, 4);
    const layout::Size size = progression.wrap(frameA4, 0);
    RecordingCanvas canvas;
    progression.draw(canvas);
    const auto lines = canvas.ops(DrawOp::Kind::Line);
    const auto numbers = canvas.ops(DrawOp::Kind::CentredString);
    ASSERT_EQ(lines.size(), 17u);
    ASSERT_EQ(numbers.size(), 16u + 0u);  // no chord, no notes
    const double y0 = size.height - 5 * mm;
    for (int u = 0; u <= 16; ++u) {
        const double x = 0.7 * mm + u * b;
        EXPECT_DOUBLE_EQ(lines[u].a, x);
        EXPECT_DOUBLE_EQ(lines[u].c, x);
        EXPECT_DOUBLE_EQ(lines[u].b, y0);
        EXPECT_DOUBLE_EQ(lines[u].d - y0, u % 4 == 0 ? 5 * mm : 2.5 * mm) << u;
        if (u < 16) {
            EXPECT_EQ(numbers[u].text, std::to_string(u % 4 + 1));
            EXPECT_DOUBLE_EQ(numbers[u].a, x + b / 2);
            EXPECT_DOUBLE_EQ(numbers[u].b, size.height - 10.35);
        }
    }
    // Each tick is followed by its number.
    const auto& ops = canvas.ops();
    std::vector<DrawOp::Kind> drawn;
    for (const DrawOp& op : ops) {
        if (op.kind == DrawOp::Kind::Line || op.kind == DrawOp::Kind::CentredString ||
            op.kind == DrawOp::Kind::Rect) {
            drawn.push_back(op.kind);
        }
    }
    EXPECT_EQ(drawn[0], DrawOp::Kind::Line);
    EXPECT_EQ(drawn[1], DrawOp::Kind::CentredString);
    EXPECT_EQ(drawn[2], DrawOp::Kind::Line);
    // 12 beats on a 16-beat line: one box, the last four beats of ruler without boxes.
    const auto boxes = canvas.ops(DrawOp::Kind::Rect);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_DOUBLE_EQ(boxes[0].c, 12 * b);
    EXPECT_FALSE(boxes[0].fill);
}

TEST(ChordProgression, DrawsBoxesWithChordNamesAndNotes) {
    const Style style;
    const auto g = chord("G");
    ChordProgression progression(style, {Block(20, g, "soft"), Block(12), Block(0, g)}, 4);
    const layout::Size size = progression.wrap(frameA4, 0);
    ASSERT_NEAR(size.height, 45 * mm, 1e-9);
    RecordingCanvas canvas;
    progression.draw(canvas);
    const double y0 = size.height - 5 * mm;
    const double unit = 20 * mm;

    const auto boxes = canvas.ops(DrawOp::Kind::Rect);
    ASSERT_EQ(boxes.size(), 4u);
    const double expected[][4] = {{0, 0, 16, 1}, {0, 1, 4, 1}, {4, 1, 12, 1}, {0, 2, 0, 1}};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_DOUBLE_EQ(boxes[i].a, 0.7 * mm + expected[i][0] * b) << i;
        EXPECT_DOUBLE_EQ(boxes[i].b, y0 - (expected[i][1] + 1) * unit) << i;
        EXPECT_DOUBLE_EQ(boxes[i].c, expected[i][2] * b) << i;
        EXPECT_DOUBLE_EQ(boxes[i].d, unit) << i;
    }
    // Notes 5.25 pt above the box's bottom, chord names 6.525 pt below the line's middle; both
    // pieces of the long block carry its chord name, the first alone its notes; the block
    // without chord or notes neither.
    std::vector<DrawOp> texts;
    for (const DrawOp& op : canvas.ops(DrawOp::Kind::CentredString)) {
        if (op.text == "soft" || op.text == "G") {
            texts.push_back(op);
        }
    }
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].text, "soft");
    EXPECT_DOUBLE_EQ(texts[0].a, 0.7 * mm + 8 * b);
    EXPECT_NEAR(texts[0].b, y0 - unit + 5.25, 1e-9);
    EXPECT_EQ(texts[1].text, "G");
    EXPECT_NEAR(texts[1].b, y0 - unit / 2 - 6.525, 1e-9);
    EXPECT_EQ(texts[2].text, "G");
    EXPECT_DOUBLE_EQ(texts[2].a, 0.7 * mm + 2 * b);
    EXPECT_NEAR(texts[2].b, y0 - 1.5 * unit - 6.525, 1e-9);
    // The zero-length block after the full second line starts a third line, as the arithmetic
    // gives: a box of no width with its name, below the item's two lines.
    EXPECT_DOUBLE_EQ(texts[3].a, 0.7 * mm);
    EXPECT_NEAR(texts[3].b, y0 - 2.5 * unit - 6.525, 1e-9);
}

TEST(ChordProgression, MovesTextsWithTheLineSpacing) {
    Style style;
    style.lineSpacing = 2;
    ChordProgression progression(style, {Block(4, chord("C"), "x")}, 4);
    const layout::Size size = progression.wrap(frameA4, 0);
    RecordingCanvas canvas;
    progression.draw(canvas);
    const auto texts = canvas.ops(DrawOp::Kind::CentredString);
    EXPECT_DOUBLE_EQ(texts[0].b, size.height - 18);  // the first beat number
    const double bottom = size.height - 5 * mm - 20 * mm;
    EXPECT_NEAR(texts[16].b, bottom + 15.6 - 18, 1e-9);         // the notes
    EXPECT_NEAR(texts[17].b, bottom + 10 * mm + 9 - 27, 1e-9);  // the chord name
}

TEST(ChordProgression, FitsLongChordNamesToTheirBoxes) {
    const Style style;
    ChordProgression progression(style,
                                 {Block(4, chord("C")), Block(2, chord("B\u266D7sus4")),
                                  Block(2, chord("E\u266Dmaj7 (Cmaj7)")),
                                  Block(1, chord("E\u266Dmaj7\u266F11 (Cmaj7\u266F11)")), Block(3),
                                  Block(4, chord("B\u266D7sus4 (G7sus4)"), "let ring")},
                                 4);
    progression.wrap(frameA4, 0);
    RecordingCanvas canvas;
    progression.draw(canvas);
    // Each name drawn with the size it was drawn at and its width there.
    struct Drawn {
        std::string text;
        double size, width, y;
    };
    std::vector<Drawn> names;
    double size = 0;
    for (const DrawOp& op : canvas.ops()) {
        if (op.kind == DrawOp::Kind::SetFont) {
            size = op.a;
        } else if (op.kind == DrawOp::Kind::CentredString &&
                   op.text.find_first_not_of("1234") != std::string::npos) {
            canvas.setFont(style.font, size);
            names.push_back({op.text, size, canvas.stringWidth(op.text), op.b});
        }
    }
    ASSERT_EQ(names.size(), 9u);
    // A short name keeps the style's size; a long one shrinks to its box, less 2 pt a side.
    EXPECT_EQ(names[0].text, "C");
    EXPECT_EQ(names[0].size, style.chordNameFontSize);
    EXPECT_EQ(names[1].text, "B\u266D7sus4");
    EXPECT_LT(names[1].size, style.chordNameFontSize);
    EXPECT_NEAR(names[1].width, 2 * b - 4, 1e-6);
    // A capo name too wide for one line puts the shape on a second line, both at one size.
    EXPECT_EQ(names[2].text, "E\u266Dmaj7");
    EXPECT_EQ(names[3].text, "(Cmaj7)");
    EXPECT_EQ(names[2].size, names[3].size);
    EXPECT_LE(std::max(names[2].width, names[3].width), 2 * b - 4 + 1e-6);
    EXPECT_NEAR(names[2].y - names[3].y, names[2].size * style.lineSpacing, 1e-9);
    // No name shrinks below two fifths of the size, even where it still does not fit.
    EXPECT_EQ(names[4].text, "E\u266Dmaj7\u266F11");
    EXPECT_DOUBLE_EQ(names[4].size, 0.4 * style.chordNameFontSize);
    EXPECT_GT(names[4].width, b - 4);
    EXPECT_EQ(names[5].text, "(Cmaj7\u266F11)");
    // Over a block's notes the two lines move up: the second line's descenders (a quarter of
    // its size below the baseline) stay clear of the notes' capitals.
    ASSERT_EQ(names[6].text, "let ring");
    EXPECT_EQ(names[7].text, "B\u266D7sus4");
    EXPECT_EQ(names[8].text, "(G7sus4)");
    EXPECT_GT(names[8].y - 0.25 * names[8].size, names[6].y + 0.75 * style.notesFontSize);
}

TEST(ChordProgression, SplitsAfterTheLastWholeLineThatFits) {
    const Style style;
    const auto a = chord("A");
    // Lines of 16 beats; the 10-beat block runs across the end of line 13.
    std::vector<Block> blocks(12, Block(16));
    blocks.push_back(Block(10));
    blocks.push_back(Block(10, a, "over"));
    blocks.push_back(Block(100));
    ChordProgression progression(style, blocks, 4, "The chord progression of section V");
    const double page = 277 * mm;
    progression.wrap(frameA4, page);
    const layout::ItemList parts = progression.split(frameA4, page);
    ASSERT_EQ(parts.size(), 3u);
    auto* first = dynamic_cast<ChordProgression*>(parts[0].get());
    auto* second = dynamic_cast<ChordProgression*>(parts[2].get());
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(dynamic_cast<layout::PageBreak*>(parts[1].get()));
    EXPECT_NEAR(first->wrap(frameA4, page).height, 5 * mm + 13 * 20 * mm, 1e-9);
    EXPECT_EQ(first->blockList.back().length, 6);
    EXPECT_EQ(first->blockList.back().chord, a);
    EXPECT_EQ(second->blockList.front().length, 4);
    EXPECT_EQ(second->blockList.front().chord, a);
    // The notes were drawn on the block's first line, on the first page.
    EXPECT_EQ(second->blockList.front().notes, std::nullopt);
    EXPECT_EQ(first->blockList.back().notes, "over");
    EXPECT_EQ(second->describe(), "The chord progression of section V");
    double total = 0;
    for (const Block& block : second->blockList) {
        total += block.length;
    }
    EXPECT_EQ(total, 12 * 16 + 20 + 100 - 13 * 16);

    // Less room than a ruler and one line: no first part, the progression moves on whole.
    progression.wrap(frameA4, 70);
    EXPECT_TRUE(progression.split(frameA4, 70).empty());
    EXPECT_NEAR(progression.minimumHeight(), 25 * mm, 1e-9);
}

TEST(ChordProgression, SplitsBlockListsExactly) {
    const Style style;
    ChordProgression progression(style, {}, 4);
    const auto [first, second] = progression.splitBlockList({Block(12), Block(8), Block(20)}, 16);
    EXPECT_EQ(lengths(first), (std::vector<double>{12, 4}));
    EXPECT_EQ(lengths(second), (std::vector<double>{4, 12, 8}));
    // Lengths that run out before the requested beats.
    EXPECT_THROW(progression.splitBlockList({Block(4)}, 16), Error);
}

TEST(ChordProgression, RefusesWhatItCannotDraw) {
    const Style style;
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::vector<Block> blocks;
        int ts;
        double availWidth;
        const char* message;
    };
    const Case cases[] = {
        {{Block(-2)}, 4, frameA4, "P has a block of length -2.0, which cannot be drawn."},
        {{Block(inf)}, 4, frameA4, "P has a block of length inf, which cannot be drawn."},
        {{Block(NAN)}, 4, frameA4, "P has a block of length nan, which cannot be drawn."},
        {{Block(4)}, 0, frameA4, "The time signature 0 cannot be drawn"},
        {{Block(4)}, -3, frameA4, "The time signature -3 cannot be drawn"},
        {{Block(4)}, 4, 70 * mm, "Two bars of 4 beats do not fit across the page"},
        {{Block(1e9)}, 4, frameA4, "P is too long: it would need more than 10000 lines"},
        {{Block(1e300), Block(1e300)}, 4, frameA4, "P is too long"},
    };
    for (const auto& c : cases) {
        ChordProgression progression(style, c.blocks, c.ts, "P");
        try {
            progression.wrap(c.availWidth, 100);
            ADD_FAILURE() << c.message;
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
        }
    }
    Style tiny;
    tiny.unitWidth = 1e-9;
    ChordProgression progression(tiny, {Block(4)}, 4);
    EXPECT_THROW(progression.wrap(frameA4, 100), Error);
}

TEST(Renderer, NamesTheSectionThatCannotBeDrawn) {
    const Style style;
    Document doc({}, {Section({Block(4)}, "Intro"), Section({Block(4), Block(-1)}, "Verse")});
    try {
        Renderer(doc, style).stream();
        ADD_FAILURE();
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(),
                     "Section Verse has a block of length -1.0, which cannot be drawn.");
    }
    doc.sectionList[1].blockList[1].length = 1e12;
    try {
        Renderer(doc, style).stream();
        ADD_FAILURE();
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(),
                     "The chord progression of section Verse is too long: it would need more "
                     "than 10000 lines of grid.");
    }
    doc.sectionList[1].blockList[1].length = 1;
    doc.timeSignature = 0;
    EXPECT_THROW(Renderer(doc, style).stream(), Error);
}

TEST(Renderer, MovesAProgressionWithoutRoomForALineToTheNextPage) {
    // The title block and a heading leave less than a ruler and one line on the first page.
    Style style;
    style.topMargin = 10;
    style.bottomMargin = 230;  // frame: 57 mm high
    Document doc({}, {Section({Block(16)}, "Verse")}, "Title", "Subtitle");
    doc.composer = "C";
    doc.arranger = "A";
    doc.tempo = "100";
    layout::RecordingCanvas canvas;
    Renderer(doc, style).draw(canvas);
    EXPECT_EQ(canvas.pages(), 2);
    // The heading travels with the progression.
    const auto strings = canvas.ops();
    int page = 1;
    for (const DrawOp& op : strings) {
        page += op.kind == DrawOp::Kind::ShowPage;
        if (op.kind == DrawOp::Kind::String && op.text == "Verse") {
            EXPECT_EQ(page, 2);
        }
    }

    // A frame too short for a ruler and one line even when empty ends the render.
    style.bottomMargin = 270;
    try {
        Renderer(doc, style).stream();
        ADD_FAILURE();
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("The chord progression of section Verse"),
                  std::string::npos)
            << error.what();
    }
}

}  // namespace
}  // namespace quillbar
