#include "layout/bidi.h"

#include <hb.h>

#include <algorithm>

namespace quillbar::layout {

namespace {

enum class Kind { Left, Right, Number, Neutral, Attached };

bool attaches(hb_unicode_general_category_t category, char32_t c) {
    return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK || c == 0x200C || c == 0x200D;
}

Kind kindOf(char32_t c) {
    hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
    const hb_unicode_general_category_t category = hb_unicode_general_category(funcs, c);
    if (attaches(category, c)) {
        return Kind::Attached;
    }
    if (category == HB_UNICODE_GENERAL_CATEGORY_DECIMAL_NUMBER) {
        return Kind::Number;
    }
    const hb_script_t script = hb_unicode_script(funcs, c);
    if (script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED ||
        script == HB_SCRIPT_UNKNOWN) {
        return Kind::Neutral;
    }
    return hb_script_get_horizontal_direction(script) == HB_DIRECTION_RTL ? Kind::Right
                                                                          : Kind::Left;
}

bool isSpace(char32_t c) {
    return c == ' ' || c == '\t' ||
           hb_unicode_general_category(hb_unicode_funcs_get_default(), c) ==
               HB_UNICODE_GENERAL_CATEGORY_SPACE_SEPARATOR;
}

}  // namespace

BidiLine resolveBidi(std::u32string_view text) {
    const std::size_t n = text.size();
    std::vector<Kind> kinds(n);
    BidiLine line;
    bool baseFound = false;
    for (std::size_t i = 0; i < n; ++i) {
        kinds[i] = kindOf(text[i]);
        if (!baseFound && (kinds[i] == Kind::Left || kinds[i] == Kind::Right)) {
            line.baseLevel = kinds[i] == Kind::Right ? 1 : 0;
            baseFound = true;
        }
    }
    const Kind base = line.baseLevel == 1 ? Kind::Right : Kind::Left;

    // Attached characters go with what precedes them; digits after left-to-right text are
    // plain left-to-right text.
    Kind lastStrong = base;
    for (std::size_t i = 0; i < n; ++i) {
        if (kinds[i] == Kind::Attached) {
            kinds[i] = i == 0 ? base : kinds[i - 1];
        }
        if (kinds[i] == Kind::Left || kinds[i] == Kind::Right) {
            lastStrong = kinds[i];
        } else if (kinds[i] == Kind::Number && lastStrong == Kind::Left) {
            kinds[i] = Kind::Left;
        }
    }

    // Neutrals take the direction on both sides of them when it is one, else the base's.
    const auto direction = [](Kind kind) { return kind == Kind::Left ? Kind::Left : Kind::Right; };
    for (std::size_t i = 0; i < n;) {
        if (kinds[i] != Kind::Neutral) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < n && kinds[end] == Kind::Neutral) {
            ++end;
        }
        const Kind before = i == 0 ? base : direction(kinds[i - 1]);
        const Kind after = end == n ? base : direction(kinds[end]);
        std::fill(kinds.begin() + static_cast<std::ptrdiff_t>(i),
                  kinds.begin() + static_cast<std::ptrdiff_t>(end),
                  before == after ? before : base);
        i = end;
    }

    line.levels.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char b = line.baseLevel;
        switch (kinds[i]) {
            case Kind::Left:
                line.levels[i] = b % 2 == 0 ? b : b + 1;
                break;
            case Kind::Right:
                line.levels[i] = b % 2 == 0 ? b + 1 : b;
                break;
            default:  // a number in right-to-left surroundings
                line.levels[i] = b % 2 == 0 ? b + 2 : b + 1;
                break;
        }
    }
    for (std::size_t i = n; i > 0 && isSpace(text[i - 1]); --i) {
        line.levels[i - 1] = line.baseLevel;
    }
    return line;
}

std::vector<std::size_t> visualOrder(const std::vector<unsigned char>& levels) {
    std::vector<std::size_t> order(levels.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    if (levels.empty()) {
        return order;
    }
    const unsigned char highest = *std::max_element(levels.begin(), levels.end());
    unsigned char lowestOdd = 255;
    for (unsigned char level : levels) {
        if (level % 2 == 1) {
            lowestOdd = std::min(lowestOdd, level);
        }
    }
    // Reverse every stretch at or above each level, from the highest down to the lowest odd one.
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
        for (std::size_t i = 0; i < levels.size();) {
            if (levels[order[i]] < level) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < levels.size() && levels[order[end]] >= level) {
                ++end;
            }
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i),
                         order.begin() + static_cast<std::ptrdiff_t>(end));
            i = end;
        }
    }
    return order;
}

}  // namespace quillbar::layout
