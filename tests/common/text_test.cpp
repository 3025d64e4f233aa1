#include "common/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillbar {
namespace {

TEST(FormatNumber, GivesTheShortestTextThatReadsBack) {
    const std::pair<double, const char*> cases[] = {
        {4.0, "4.0"},        {2.5, "2.5"},
        {0.0, "0.0"},        {-0.0, "-0.0"},
        {1e-05, "1e-05"},    {0.0001, "0.0001"},
        {1e16, "1e+16"},     {1e15, "1000000000000000.0"},
        {0.1, "0.1"},        {1.0 / 3, "0.3333333333333333"},
        {-2.75, "-2.75"},    {123456789012345678.0, "1.2345678901234568e+17"},
        {1.5e-7, "1.5e-07"}, {1e100, "1e+100"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(formatNumber(value), text);
        EXPECT_EQ(parseFiniteNumber(text), value) << text;
    }
}

TEST(ParseFiniteNumber, AcceptsDecimalsOnly) {
    EXPECT_EQ(parseFiniteNumber(" 4 "), 4.0);
    EXPECT_EQ(parseFiniteNumber("+1.5"), 1.5);
    EXPECT_EQ(parseFiniteNumber("-2"), -2.0);
    EXPECT_EQ(parseFiniteNumber(".5"), 0.5);
    EXPECT_EQ(parseFiniteNumber("1e-400"), 0.0);
    for (const char* bad : {"", " ", "inf", "-inf", "nan", "NaN", "infinity", "1e400", "four",
                            "4 4", "0x10", "+-1", "--1", "4,0"}) {
        EXPECT_FALSE(parseFiniteNumber(bad)) << bad;
    }
}

TEST(ParseInteger, AcceptsWholeNumbersThatFit) {
    EXPECT_EQ(parseInteger("4"), 4);
    EXPECT_EQ(parseInteger(" -3 "), -3);
    EXPECT_EQ(parseInteger("+0"), 0);
    EXPECT_EQ(parseInteger("-2147483648"), std::numeric_limits<int>::min());
    for (const char* bad : {"", "4.0", "x", "2147483648", "99999999999999999999", "3 4"}) {
        EXPECT_FALSE(parseInteger(bad)) << bad;
    }
}

TEST(Utf8, CountsAndValidates) {
    EXPECT_EQ(codePointCount("x♭♯"), 3u);
    EXPECT_TRUE(isValidUtf8("B♭ 𝄞"));
    for (const char* bad : {"\xff", "\xc3", "\xe2\x99", "\xed\xa0\x80", "\xc0\xaf"}) {
        EXPECT_FALSE(isValidUtf8(bad)) << bad;
    }
}

}  // namespace
}  // namespace quillbar
