#pragma once

// Charts of a chosen length and what the preview tests read back from PDFs and pages.

#include <QByteArray>
#include <QImage>
#include <string>
#include <vector>

#include "chart/renderer.h"
#include "editor/pdf_viewer.h"
#include "support/pdf_reader.h"

namespace quillbar::test {

// `sections` sections of sixteen bars: four fill two A4 pages.
inline Document chart(const std::string& title, int sections) {
    std::vector<Section> list;
    for (int i = 0; i < sections; ++i) {
        list.emplace_back(std::vector<Block>(16, Block(4)), "Part " + std::to_string(i));
    }
    return Document({}, list, title);
}

inline QByteArray pdfOf(const Document& doc, const Style& style = Style()) {
    const std::string pdf = Renderer(doc, style).stream();
    return QByteArray(pdf.data(), static_cast<int>(pdf.size()));
}

// The text of the first page.
inline std::string textOf(const QByteArray& pdf) {
    return readPdf(std::string(pdf.constData(), static_cast<std::size_t>(pdf.size())))
        .pages.at(0)
        .allText();
}

// The page shows an image drawn for its size now, at the screen's pixel ratio.
inline bool sharp(const PDFViewer& viewer, int index) {
    const QImage image = viewer.pageImage(index);
    return !image.isNull() &&
           image.size() == viewer.pageRect(index).size() * viewer.devicePixelRatioF() &&
           image.devicePixelRatio() == viewer.devicePixelRatioF();
}

}  // namespace quillbar::test
