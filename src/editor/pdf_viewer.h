#pragma once

// The preview: every page of a PDF as an image, stacked in a scroll area. Pages are rasterised at
// four times the PDF's resolution and scaled down to the viewer's width when shown.

#include <QByteArray>
#include <QScrollArea>
#include <QVBoxLayout>
#include <vector>

#include "editor/mupdf_raster.h"

namespace quillbar {

class PDFViewer : public QScrollArea {
    Q_OBJECT
  public:
    explicit PDFViewer(QWidget* parent = nullptr);

    using QScrollArea::update;
    // Shows a new PDF: renders its pages, then replaces the labels. When MuPDF cannot render it,
    // Error is thrown before any label is touched.
    void update(const QByteArray& pdf);

    void renderPages(const QByteArray& pdf);
    void clearPages();
    void showPages();

    QWidget* scrollAreaContents;
    QVBoxLayout* scrollAreaLayout;
    std::vector<mupdf::Pixmap> pixmapList;

  protected:
    // Page images keep their size until the next update.
    void resizeEvent(QResizeEvent*) override {}
};

}  // namespace quillbar
