#include "chart/block_map.h"

namespace quillbar {

void PlacingCanvas::drawString(double x, double y, std::string_view text) {
    target_.drawString(x, y, text);
}

void PlacingCanvas::drawCentredString(double x, double y, std::string_view text) {
    target_.drawCentredString(x, y, text);
}

void PlacingCanvas::line(double x1, double y1, double x2, double y2) {
    target_.line(x1, y1, x2, y2);
}

void PlacingCanvas::rect(double x, double y, double width, double height, bool stroke, bool fill) {
    target_.rect(x, y, width, height, stroke, fill);
}

void PlacingCanvas::circle(double x, double y, double radius, bool stroke, bool fill) {
    target_.circle(x, y, radius, stroke, fill);
}

void PlacingCanvas::figure(const layout::Figure& figure, bool stroke, bool fill) {
    target_.figure(figure, stroke, fill);
}

void PlacingCanvas::translate(double dx, double dy) {
    originX_ += dx;
    originY_ += dy;
    target_.translate(dx, dy);
}

void PlacingCanvas::showPage() {
    ++page_;
    target_.showPage();
}

void PlacingCanvas::placeBlock(std::size_t section, std::size_t block, double x, double y,
                               double width, double height) {
    boxes_.push_back({section, block, page_, originX_ + x, originY_ + y, width, height});
}

void PlacingCanvas::fontChanged() {
    target_.setFont(font().name(), fontSize());
}

void PlacingCanvas::fillColorChanged() {
    target_.setFillColor(fillColor());
}

void PlacingCanvas::stateSaved() {
    savedOrigins_.emplace_back(originX_, originY_);
    target_.saveState();
}

void PlacingCanvas::stateRestored() {
    if (!savedOrigins_.empty()) {
        originX_ = savedOrigins_.back().first;
        originY_ = savedOrigins_.back().second;
        savedOrigins_.pop_back();
    }
    target_.restoreState();
}

}  // namespace quillbar
