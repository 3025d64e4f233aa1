#pragma once

// One page of the preview's column: its image, drawn scaled while it is not at the page's size,
// or a blank white page until it has one, with the playback cursor's marks over it.

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QWidget>
#include <utility>
#include <vector>

namespace quillbar {

class PageView : public QWidget {
  public:
    explicit PageView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

    void setImage(QImage image) {
        image_ = std::move(image);
        QWidget::update();
    }
    const QImage& image() const { return image_; }

    bool current = false;  // the image (or failure) is of what the viewer shows now
    // The cursor's boxes on this page, as fractions of its width and height from the top left.
    std::vector<QRectF> marks;
    QSize failedAt;  // the page could not be drawn at these pixels

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QImage image_;
};

}  // namespace quillbar
