#include "editor/page_view.h"

#include <QColor>
#include <QPainter>

namespace quillbar {

void PageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (image_.isNull()) {
        painter.fillRect(rect(), Qt::white);
    } else {
        if (image_.size() != size() * image_.devicePixelRatio()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
        }
        painter.drawImage(QRectF(rect()), image_);
    }
    for (const QRectF& mark : marks) {
        const QRectF box(mark.x() * width(), mark.y() * height(), mark.width() * width(),
                         mark.height() * height());
        painter.fillRect(box, QColor(255, 170, 0, 90));
    }
    // The frame's grey is what scripts/bench-start's first_page looks for on the screen.
    painter.setPen(QColor(150, 150, 150));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace quillbar
