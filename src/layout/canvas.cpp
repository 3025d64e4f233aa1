#include "layout/canvas.h"

#include "common/error.h"

namespace quillbar::layout {

void Canvas::setFont(std::string_view name, double size) {
    state_.font = &FontRegistry::instance().get(name);
    state_.size = size;
    fontChanged();
}

const Font& Canvas::font() const {
    if (state_.font == nullptr) {
        throw Error("No font is set for the text.");
    }
    return *state_.font;
}

void Canvas::figure(const Figure& figure, bool stroke, bool fill) {
    if (stroke) {
        for (const Figure::Segment& segment : figure.segments) {
            line(segment.x1, segment.y1, segment.x2, segment.y2);
        }
    }
    for (const Figure::Round& round : figure.circles) {
        circle(round.x, round.y, round.radius, stroke, fill);
    }
}

void Canvas::setFillColor(Color color) {
    state_.fill = color;
    fillColorChanged();
}

void Canvas::saveState() {
    saved_.push_back(state_);
    stateSaved();
}

void Canvas::restoreState() {
    if (saved_.empty()) {
        throw Error("Canvas state restored more often than saved.");
    }
    state_ = saved_.back();
    saved_.pop_back();
    stateRestored();
}

}  // namespace quillbar::layout
