#include "chart/write_text.h"

namespace quillbar {

double writeText(layout::Canvas& canvas, const Style& style, std::string_view text, double size,
                 double vpos, double width, Align align, std::optional<double> hpos) {
    const double x = hpos.value_or(align == Align::Centre ? width / 2
                                   : align == Align::Left ? 0
                                                          : width);
    canvas.setFont(style.font, size);
    const double lineHeight = size * style.lineSpacing;
    const double baseline = vpos - 0.75 * lineHeight;
    switch (align) {
        case Align::Centre:
            canvas.drawCentredString(x, baseline, text);
            break;
        case Align::Left:
            canvas.drawString(x, baseline, text);
            break;
        case Align::Right:
            canvas.drawString(x - canvas.stringWidth(text), baseline, text);
            break;
    }
    return lineHeight;
}

}  // namespace quillbar
