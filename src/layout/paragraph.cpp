#include "layout/paragraph.h"

#include "common/quote.h"
#include "common/words.h"
#include "layout/canvas.h"
#include "layout/font_registry.h"

namespace quillbar::layout {

Paragraph::Paragraph(std::string text, ParagraphStyle style)
    : text_(std::move(text)), style_(std::move(style)) {}

Size Paragraph::wrap(double availWidth, double) {
    const Font& font = FontRegistry::instance().get(style_.fontName);
    const double size = style_.fontSize;
    const double space = font.width(" ", size);
    lines_.clear();
    lineWidths_.clear();
    std::string line;
    double lineWidth = 0;
    for (std::string_view word : splitWhitespace(text_)) {
        const double wordWidth = font.width(word, size);
        if (!line.empty() && lineWidth + space + wordWidth > availWidth) {
            lines_.push_back(std::move(line));
            lineWidths_.push_back(lineWidth);
            line.clear();
            lineWidth = 0;
        }
        if (!line.empty()) {
            line += ' ';
            lineWidth += space;
        }
        line += word;
        lineWidth += wordWidth;
    }
    if (!line.empty()) {
        lines_.push_back(std::move(line));
        lineWidths_.push_back(lineWidth);
    }
    size_ = {availWidth, style_.leading * static_cast<double>(lines_.size())};
    return size_;
}

void Paragraph::draw(Canvas& canvas) {
    canvas.setFont(style_.fontName, style_.fontSize);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const double top = size_.height - style_.leading * static_cast<double>(i);
        const double baseline = top - 0.75 * style_.leading;
        const double x =
            style_.alignment == Alignment::Centre ? (size_.width - lineWidths_[i]) / 2 : 0;
        canvas.drawString(x, baseline, lines_[i]);
    }
}

std::string Paragraph::describe() const {
    return "the paragraph \"" + excerpt(text_) + "\"";
}

}  // namespace quillbar::layout
