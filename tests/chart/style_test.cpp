#include "chart/style.h"

#include <gtest/gtest.h>

namespace quillbar {
namespace {

TEST(Style, StartsWithTheDefaults) {
    const Style style;
    EXPECT_DOUBLE_EQ(style.unit, 72 / 25.4);
    EXPECT_EQ(style.pageSize, (PageSize{210 * mm, 297 * mm}));
    EXPECT_EQ(style.font, "FreeSans");
    EXPECT_DOUBLE_EQ(style.lineSpacing, 1.15);
    EXPECT_DOUBLE_EQ(style.unitWidth, 10);
    EXPECT_DOUBLE_EQ(style.separatorSize, 5 * 72 / 25.4);
    EXPECT_TRUE(style.useIncludedFont);

    // The separator is five units of the unit at creation, and stays when the unit changes.
    EXPECT_DOUBLE_EQ(Style{.unit = 72}.separatorSize, 360);
    Style changed;
    changed.unit = 72;
    EXPECT_DOUBLE_EQ(changed.separatorSize, 5 * mm);
    EXPECT_DOUBLE_EQ(changed.leftMargin, 10);
}

TEST(Style, OffersPageSizesAndUnitsInOrder) {
    std::vector<std::string> names;
    for (const auto& [name, size] : pageSizeDict) {
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A4", "A5", "Letter", "Legal"}));
    EXPECT_NEAR(lookup(pageSizeDict, "A4")->width, 595.28, 0.01);
    EXPECT_NEAR(lookup(pageSizeDict, "A5")->height, 595.28, 0.01);
    EXPECT_EQ(*lookup(pageSizeDict, "Legal"), (PageSize{612, 1008}));
    EXPECT_EQ(lookup(pageSizeDict, "A3"), nullptr);

    names.clear();
    for (const auto& [name, points] : unitDict) {
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"mm", "cm", "inch", "point", "pica"}));
    EXPECT_DOUBLE_EQ(*lookup(unitDict, "cm"), 72 / 2.54);
    EXPECT_DOUBLE_EQ(*lookup(unitDict, "pica"), 12);
}

TEST(StyleSheet, BuildsTheSixStylesFromTheStyle) {
    Style style;
    style.lineSpacing = 2;
    style.font = "Other";
    const StyleSheet sheet = getStyleSheet(style);
    ASSERT_EQ(sheet.size(), 6u);
    EXPECT_EQ(sheet.at("Master").fontName, "Other");
    struct Expected {
        const char* name;
        double size, leading;
        layout::Alignment alignment;
    };
    const Expected expected[] = {{"Title", 24, 48, layout::Alignment::Centre},
                                 {"Subtitle", 18, 36, layout::Alignment::Centre},
                                 {"Credits", 12, 24, layout::Alignment::Centre},
                                 {"Tempo", 12, 24, layout::Alignment::Left},
                                 {"Heading", 18, 36, layout::Alignment::Left}};
    for (const auto& e : expected) {
        const auto& paragraph = sheet.at(e.name);
        EXPECT_EQ(paragraph.parent, "Master");
        EXPECT_EQ(paragraph.fontName, "Other");
        EXPECT_DOUBLE_EQ(paragraph.fontSize, e.size);
        EXPECT_DOUBLE_EQ(paragraph.leading, e.leading);
        EXPECT_EQ(paragraph.alignment, e.alignment);
        EXPECT_EQ(paragraph.keepWithNext, std::string(e.name) == "Heading");
        EXPECT_DOUBLE_EQ(paragraph.spaceAfter, std::string(e.name) == "Heading" ? 2 * mm : 0);
    }
    EXPECT_DOUBLE_EQ(getStyleSheet(Style()).at("Title").leading, 1.15 * 24);
}

}  // namespace
}  // namespace quillbar
