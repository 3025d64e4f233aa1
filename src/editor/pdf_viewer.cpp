#include "editor/pdf_viewer.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

namespace quillbar {

PDFViewer::PDFViewer(QWidget* parent)
    : QScrollArea(parent),
      scrollAreaContents(new QWidget),
      scrollAreaLayout(new QVBoxLayout(scrollAreaContents)) {
    setWidget(scrollAreaContents);
    setWidgetResizable(true);
}

void PDFViewer::update(const QByteArray& pdf) {
    renderPages(pdf);
    clearPages();
    showPages();
}

void PDFViewer::renderPages(const QByteArray& pdf) {
    pixmapList.clear();
    mupdf::renderPages(reinterpret_cast<const unsigned char*>(pdf.constData()),
                       static_cast<std::size_t>(pdf.size()), 4.0f, pixmapList);
}

void PDFViewer::clearPages() {
    while (QLayoutItem* item = scrollAreaLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->deleteLater();
        }
        delete item;
    }
}

void PDFViewer::showPages() {
    const QSize box(width() - 45, height() * 2);
    for (const mupdf::Pixmap& pixmap : pixmapList) {
        auto* label = new QLabel(scrollAreaContents);
        label->setAlignment(Qt::AlignHCenter);
        const mupdf::Samples page = mupdf::samples(pixmap);
        const QImage image(page.data, page.width, page.height, static_cast<int>(page.stride),
                           QImage::Format_RGB888);
        label->setPixmap(
            QPixmap::fromImage(image).scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        scrollAreaLayout->addWidget(label);
    }
    repaint();
}

}  // namespace quillbar
