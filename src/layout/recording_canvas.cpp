#include "layout/recording_canvas.h"

namespace quillbar::layout {

DrawOp& RecordingCanvas::add(DrawOp::Kind kind) {
    DrawOp& op = ops_.emplace_back();
    op.kind = kind;
    op.originX = originX_;
    op.originY = originY_;
    return op;
}

void RecordingCanvas::drawString(double x, double y, std::string_view text) {
    DrawOp& op = add(DrawOp::Kind::String);
    op.a = x, op.b = y, op.text = text;
}

void RecordingCanvas::drawCentredString(double x, double y, std::string_view text) {
    DrawOp& op = add(DrawOp::Kind::CentredString);
    op.a = x, op.b = y, op.text = text;
}

void RecordingCanvas::line(double x1, double y1, double x2, double y2) {
    DrawOp& op = add(DrawOp::Kind::Line);
    op.a = x1, op.b = y1, op.c = x2, op.d = y2;
}

void RecordingCanvas::rect(double x, double y, double width, double height, bool stroke,
                           bool fill) {
    DrawOp& op = add(DrawOp::Kind::Rect);
    op.a = x, op.b = y, op.c = width, op.d = height, op.stroke = stroke, op.fill = fill;
}

void RecordingCanvas::circle(double x, double y, double radius, bool stroke, bool fill) {
    DrawOp& op = add(DrawOp::Kind::Circle);
    op.a = x, op.b = y, op.c = radius, op.stroke = stroke, op.fill = fill;
}

void RecordingCanvas::figure(const Figure& figure, bool stroke, bool fill) {
    DrawOp& op = add(DrawOp::Kind::Figure);
    op.figure = std::make_shared<const Figure>(figure);
    op.stroke = stroke, op.fill = fill;
}

void RecordingCanvas::translate(double dx, double dy) {
    DrawOp& op = add(DrawOp::Kind::Translate);
    op.a = dx, op.b = dy;
    originX_ += dx;
    originY_ += dy;
}

void RecordingCanvas::showPage() {
    add(DrawOp::Kind::ShowPage);
    ++pageCount_;
}

void RecordingCanvas::fontChanged() {
    DrawOp& op = add(DrawOp::Kind::SetFont);
    op.text = font().name();
    op.a = fontSize();
}

void RecordingCanvas::fillColorChanged() {
    add(DrawOp::Kind::FillColor).color = fillColor();
}

void RecordingCanvas::stateSaved() {
    add(DrawOp::Kind::Save);
    savedOrigins_.emplace_back(originX_, originY_);
}

void RecordingCanvas::stateRestored() {
    add(DrawOp::Kind::Restore);
    std::tie(originX_, originY_) = savedOrigins_.back();
    savedOrigins_.pop_back();
}

std::vector<DrawOp> RecordingCanvas::ops(DrawOp::Kind kind) const {
    std::vector<DrawOp> matching;
    for (const DrawOp& op : ops_) {
        if (op.kind == kind) {
            matching.push_back(op);
        }
    }
    return matching;
}

void RecordingCanvas::replay(Canvas& target) const {
    for (const DrawOp& op : ops_) {
        switch (op.kind) {
            case DrawOp::Kind::SetFont:
                target.setFont(op.text, op.a);
                break;
            case DrawOp::Kind::String:
                target.drawString(op.a, op.b, op.text);
                break;
            case DrawOp::Kind::CentredString:
                target.drawCentredString(op.a, op.b, op.text);
                break;
            case DrawOp::Kind::Line:
                target.line(op.a, op.b, op.c, op.d);
                break;
            case DrawOp::Kind::Rect:
                target.rect(op.a, op.b, op.c, op.d, op.stroke, op.fill);
                break;
            case DrawOp::Kind::Circle:
                target.circle(op.a, op.b, op.c, op.stroke, op.fill);
                break;
            case DrawOp::Kind::Figure:
                target.figure(*op.figure, op.stroke, op.fill);
                break;
            case DrawOp::Kind::FillColor:
                target.setFillColor(op.color);
                break;
            case DrawOp::Kind::Save:
                target.saveState();
                break;
            case DrawOp::Kind::Restore:
                target.restoreState();
                break;
            case DrawOp::Kind::Translate:
                target.translate(op.a, op.b);
                break;
            case DrawOp::Kind::ShowPage:
                target.showPage();
                break;
        }
    }
}

}  // namespace quillbar::layout
