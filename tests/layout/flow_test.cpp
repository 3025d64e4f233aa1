#include "layout/flow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tuple>

#include "common/error.h"
#include "layout/paragraph.h"
#include "layout/recording_canvas.h"

namespace quillbar::layout {
namespace {

// A block of a given height that marks where it was drawn with its name.
class Box : public LayoutItem {
  public:
    Box(std::string name, double height, double space = 0, bool keep = false)
        : name_(std::move(name)), height_(height), space_(space), keep_(keep) {}
    Size wrap(double availWidth, double) override { return {availWidth, height_}; }
    void draw(Canvas& canvas) override { canvas.drawString(0, 0, name_); }
    double spaceAfter() const override { return space_; }
    bool keepWithNext() const override { return keep_; }
    double minimumHeight() const override { return height_; }
    std::string describe() const override { return "box " + name_; }

  private:
    std::string name_;
    double height_, space_;
    bool keep_;
};

// Lines of 10 points that split after the last whole line that fits, like a beat grid.
class Lines : public LayoutItem {
  public:
    Lines(std::string name, int count) : name_(std::move(name)), count_(count) {}
    Size wrap(double availWidth, double) override { return {availWidth, 10.0 * count_}; }
    ItemList split(double, double availHeight) override {
        const int fit = static_cast<int>(availHeight / 10);
        ItemList parts;
        if (fit < 1) {
            return parts;
        }
        parts.push_back(std::make_unique<Lines>(name_ + "a", fit));
        parts.push_back(std::make_unique<PageBreak>());
        parts.push_back(std::make_unique<Lines>(name_ + "b", count_ - fit));
        return parts;
    }
    void draw(Canvas& canvas) override { canvas.drawString(0, 0, name_); }
    double minimumHeight() const override { return 10; }
    std::string describe() const override { return "lines " + name_; }

  private:
    std::string name_;
    int count_;
};

struct Placed {
    std::string name;
    int page;
    double x, y;  // the item's lower-left corner on the page
    friend bool operator==(const Placed&, const Placed&) = default;
};

std::ostream& operator<<(std::ostream& out, const Placed& p) {
    return out << p.name << "@" << p.page << "(" << p.x << "," << p.y << ")";
}

// Frame 100 × 100 at (10, 20) on a 120 × 140 page: its top is at y = 120.
const PageTemplate page{"AllPages", 120, 140, {10, 20, 100, 100}};

template <typename... Items>
ItemList list(Items... items) {
    ItemList result;
    (result.push_back(std::unique_ptr<LayoutItem>(items)), ...);
    return result;
}

// A recording canvas that wants no more than its first pages (0: all of them).
class FirstPages : public RecordingCanvas {
  public:
    explicit FirstPages(int wanted) : wanted_(wanted) {}
    bool wantsMore() const override { return wanted_ == 0 || pages() <= wanted_; }

  private:
    int wanted_;
};

std::vector<Placed> layOut(ItemList items, int* pages = nullptr, int wanted = 0) {
    FirstPages canvas(wanted);
    buildDocument(std::move(items), page, canvas);
    std::vector<Placed> placed;
    int current = 1;
    for (const DrawOp& op : canvas.ops()) {
        if (op.kind == DrawOp::Kind::ShowPage) {
            ++current;
        } else if (op.kind == DrawOp::Kind::String) {
            placed.push_back({op.text, current, op.originX, op.originY});
        }
    }
    if (pages != nullptr) {
        *pages = canvas.pages();
    }
    return placed;
}

std::string layOutError(ItemList items) {
    try {
        layOut(std::move(items));
    } catch (const Error& error) {
        return error.what();
    }
    return "no error";
}

TEST(Flow, PlacesItemsDownTheFrameAndOntoNewPages) {
    int pages = 0;
    EXPECT_EQ(
        layOut(list(new Box("a", 30), new Box("b", 30, 10), new Box("c", 30), new Box("d", 1)),
               &pages),
        (std::vector<Placed>{
            {"a", 1, 10, 90}, {"b", 1, 10, 60}, {"c", 1, 10, 20}, {"d", 2, 10, 119}}));
    EXPECT_EQ(pages, 2);

    // Nothing to lay out: the one blank page.
    EXPECT_TRUE(layOut({}, &pages).empty());
    EXPECT_EQ(pages, 1);
}

TEST(Flow, SplitsWhatDoesNotFitAndBreaksPages) {
    EXPECT_EQ(layOut(list(new Box("a", 75), new Lines("l", 14))),
              (std::vector<Placed>{
                  {"a", 1, 10, 45}, {"la", 1, 10, 25}, {"lba", 2, 10, 20}, {"lbb", 3, 10, 100}}));
    // A page break at the start, or right after another, makes no blank page.
    int pages = 0;
    EXPECT_EQ(layOut(list(new PageBreak, new Box("a", 10), new PageBreak, new PageBreak,
                          new Box("b", 10)),
                     &pages),
              (std::vector<Placed>{{"a", 1, 10, 110}, {"b", 2, 10, 110}}));
    EXPECT_EQ(pages, 2);
}

TEST(Flow, SpacerThatDoesNotFitEndsThePage) {
    int pages = 0;
    EXPECT_EQ(layOut(list(new Box("a", 95), new Spacer(10), new Box("b", 10))),
              (std::vector<Placed>{{"a", 1, 10, 25}, {"b", 2, 10, 110}}));
    // ...and leaves no blank page behind when nothing follows.
    layOut(list(new Box("a", 95), new Spacer(10)), &pages);
    EXPECT_EQ(pages, 1);
}

TEST(Flow, KeepsAHeadingWithTheStartOfWhatFollows) {
    // The box after the heading does not fit below it: both move on.
    EXPECT_EQ(layOut(list(new Box("a", 60), new Box("h", 20, 5, true), new Box("b", 40))),
              (std::vector<Placed>{{"a", 1, 10, 60}, {"h", 2, 10, 100}, {"b", 2, 10, 55}}));
    // Room for the heading and the first line of a splittable item: they stay.
    EXPECT_EQ(layOut(list(new Box("a", 60), new Box("h", 20, 0, true), new Lines("l", 5))),
              (std::vector<Placed>{
                  {"a", 1, 10, 60}, {"h", 1, 10, 40}, {"la", 1, 10, 20}, {"lb", 2, 10, 90}}));
    // Two headings in a row travel together with the start of what follows.
    EXPECT_EQ(layOut(list(new Box("a", 50), new Box("h1", 20, 0, true), new Box("h2", 20, 0, true),
                          new Box("b", 20))),
              (std::vector<Placed>{
                  {"a", 1, 10, 70}, {"h1", 2, 10, 100}, {"h2", 2, 10, 80}, {"b", 2, 10, 60}}));
}

TEST(Flow, RunOfHeadingsLongerThanAPageFlowsOn) {
    ItemList items;
    for (int i = 1; i <= 10; ++i) {
        items.push_back(std::make_unique<Box>("h" + std::to_string(i), 15, 0, true));
    }
    items.push_back(std::make_unique<Box>("b", 10));
    const auto placed = layOut(std::move(items));
    ASSERT_EQ(placed.size(), 11u);
    EXPECT_EQ(placed[5], (Placed{"h6", 1, 10, 30}));
    EXPECT_EQ(placed[6], (Placed{"h7", 2, 10, 105}));
    EXPECT_EQ(placed[9], (Placed{"h10", 2, 10, 60}));
    EXPECT_EQ(placed[10], (Placed{"b", 2, 10, 50}));
}

TEST(Flow, StopsOnceTheCanvasWantsNoMorePages) {
    const auto items = [] {
        return list(new Box("a", 60), new Box("b", 60), new Box("c", 60), new Lines("l", 25),
                    new Box("d", 60));
    };
    int all = 0;
    const std::vector<Placed> whole = layOut(items(), &all);
    ASSERT_EQ(all, 6);
    // What is placed on the pages wanted is placed as in the whole chart; the flow ends on the
    // first item of the page after them, and lays out nothing further.
    for (int wanted : {1, 2, 4}) {
        int pages = 0;
        const std::vector<Placed> first = layOut(items(), &pages, wanted);
        EXPECT_EQ(pages, wanted + 1) << wanted;
        std::vector<Placed> expected;
        for (const Placed& placed : whole) {
            if (placed.page <= wanted + 1) {
                expected.push_back(placed);
            }
        }
        // Of the page after them, at most the item whose drawing began it.
        while (expected.size() > 1 && expected.back().page == wanted + 1 &&
               expected[expected.size() - 2].page == wanted + 1) {
            expected.pop_back();
        }
        EXPECT_EQ(first, expected) << wanted;
    }
    // Wanting more pages than there are lays out the whole chart.
    int pages = 0;
    EXPECT_EQ(layOut(items(), &pages, 9), whole);
    EXPECT_EQ(pages, all);
}

TEST(Flow, EndsWithAnErrorWhenAPageCannotHoldAnItem) {
    EXPECT_EQ(layOutError(list(new Box("big", 101))),
              "box big does not fit on a page: it needs 101.0 pt, and the page frame is 100.0 pt "
              "high.");
    EXPECT_EQ(layOutError(list(new Box("a", 10), new Box("big", 101))),
              "box big does not fit on a page: it needs 101.0 pt, and the page frame is 100.0 pt "
              "high.");
    EXPECT_EQ(layOutError(list(new Box("h", 20, 0, true), new Box("b", 90))),
              "box h and the start of what follows it do not fit on one page.");

    // Margins that leave no frame say which way they overrun the page.
    for (const auto& [width, height, way] :
         {std::tuple(-5.0, 100.0, "wider"), std::tuple(100.0, -320.3, "taller"),
          std::tuple(-5.0, -5.0, "wider")}) {
        RecordingCanvas canvas;
        PageTemplate noRoom = page;
        noRoom.frame.width = width;
        noRoom.frame.height = height;
        try {
            buildDocument(list(new Box("a", 1)), noRoom, canvas);
            ADD_FAILURE() << "no error for a frame of " << width << " by " << height;
        } catch (const Error& error) {
            EXPECT_THAT(error.what(), testing::HasSubstr(std::string("the margins are ") + way +
                                                         " than the page"));
        }
    }
}

}  // namespace
}  // namespace quillbar::layout
