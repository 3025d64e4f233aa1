#include "chart/style.h"

#include <cmath>

#include "common/text.h"
#include "document/document.h"

namespace quillbar {

std::string beatWidthOutOfRange(const Style& style, int beatsToBar, double beat) {
    const double frame = style.pageSize.width - (style.leftMargin + style.rightMargin) * mm;
    if (beatsToBar > 0 && frame < beat * 2.0 * beatsToBar * style.unit) {
        return "Beat width is out of range. It can be a maximum of " +
               formatNumber(frame / (2.0 * beatsToBar * style.unit)) + ".";
    }
    return {};
}

Style fitBeatWidth(const Style& style, const Document& document) {
    const int beats = widestBar(document);
    const double frame = style.pageSize.width - (style.leftMargin + style.rightMargin) * mm;
    if (beats <= 0 || style.unit <= 0 ||
        beatWidthOutOfRange(style, beats, style.unitWidth).empty()) {
        return style;
    }
    Style fitted = style;
    const double widest = std::floor(frame / (2.0 * beats * style.unit) * 100) / 100;
    if (widest > 0) {
        fitted.unitWidth = widest;
    }
    return fitted;
}

StyleSheet getStyleSheet(const Style& style) {
    using layout::Alignment;
    using layout::ParagraphStyle;
    const auto child = [&style](const char* name, double size, Alignment alignment,
                                double spaceAfter = 0, bool keepWithNext = false) {
        return ParagraphStyle{.name = name,
                              .parent = "Master",
                              .fontName = style.font,
                              .fontSize = size,
                              .leading = style.lineSpacing * size,
                              .alignment = alignment,
                              .spaceAfter = spaceAfter,
                              .keepWithNext = keepWithNext};
    };
    StyleSheet sheet;
    ParagraphStyle master;
    master.name = "Master";
    master.fontName = style.font;
    sheet["Master"] = master;
    sheet["Title"] = child("Title", style.titleFontSize, Alignment::Centre);
    sheet["Subtitle"] = child("Subtitle", style.subtitleFontSize, Alignment::Centre);
    sheet["Credits"] = child("Credits", style.creditsFontSize, Alignment::Centre);
    sheet["Tempo"] = child("Tempo", style.tempoFontSize, Alignment::Left);
    sheet["Heading"] = child("Heading", style.headingFontSize, Alignment::Left, 2 * mm, true);
    return sheet;
}

}  // namespace quillbar
