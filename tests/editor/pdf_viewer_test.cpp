#include "editor/pdf_viewer.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <cstring>

#include "chart/renderer.h"
#include "common/error.h"

namespace quillbar {
namespace {

QByteArray twoPagePdf() {
    std::vector<Section> sections;
    for (int i = 0; i < 4; ++i) {
        sections.emplace_back(std::vector<Block>(16, Block(4)), "Part " + std::to_string(i));
    }
    const Document doc({}, sections, "Two pages");
    const Style style;
    const std::string pdf = Renderer(doc, style).stream();
    return QByteArray(pdf.data(), static_cast<int>(pdf.size()));
}

std::vector<QLabel*> labels(const PDFViewer& viewer) {
    std::vector<QLabel*> found;
    for (int i = 0; i < viewer.scrollAreaLayout->count(); ++i) {
        found.push_back(qobject_cast<QLabel*>(viewer.scrollAreaLayout->itemAt(i)->widget()));
    }
    return found;
}

TEST(PDFViewer, ShowsEveryPageScaledToItsWidth) {
    PDFViewer viewer;
    viewer.resize(600, 800);
    const QByteArray pdf = twoPagePdf();
    viewer.update(pdf);
    ASSERT_EQ(viewer.pixmapList.size(), 2u);
    EXPECT_NEAR(mupdf::samples(viewer.pixmapList[0]).width, 4 * 595.28, 1);
    auto shown = labels(viewer);
    ASSERT_EQ(shown.size(), 2u);
    for (QLabel* label : shown) {
        EXPECT_EQ(label->pixmap(Qt::ReturnByValue).width(), 555);
        EXPECT_NEAR(label->pixmap(Qt::ReturnByValue).height(), 785, 1);
        EXPECT_EQ(label->alignment(), Qt::AlignHCenter);
        EXPECT_EQ(label->parentWidget(), viewer.scrollAreaContents);
    }
    // The same update again: still one label a page.
    viewer.update(pdf);
    EXPECT_EQ(labels(viewer).size(), 2u);

    // Resizing keeps the images until the next update.
    viewer.resize(300, 800);
    EXPECT_EQ(labels(viewer)[0]->pixmap(Qt::ReturnByValue).width(), 555);
    viewer.update(pdf);
    EXPECT_EQ(labels(viewer)[0]->pixmap(Qt::ReturnByValue).width(), 255);

    // No room for an image: the labels show nothing.
    viewer.resize(40, 800);
    viewer.update(pdf);
    EXPECT_TRUE(labels(viewer)[0]->pixmap(Qt::ReturnByValue).isNull());
}

TEST(PDFViewer, WhatMuPDFCannotReadLeavesThePreviousPages) {
    PDFViewer viewer;
    viewer.resize(600, 800);
    viewer.update(twoPagePdf());
    for (const QByteArray& bad : {QByteArray("not a pdf"), QByteArray()}) {
        EXPECT_THROW(viewer.update(bad), Error);
        EXPECT_EQ(labels(viewer).size(), 2u);
    }
}

TEST(PDFViewer, DamagedPdfsNeverCrashThePreview) {
    const Document doc({}, {Section({Block(4)}, "V")}, "Small");
    const Style style;
    const std::string pdf = Renderer(doc, style).stream();
    PDFViewer viewer;
    viewer.resize(300, 400);
    const auto attempt = [&viewer](const QByteArray& bytes) {
        try {
            viewer.update(bytes);
            EXPECT_LE(viewer.scrollAreaLayout->count(), 1);
        } catch (const Error& error) {
            EXPECT_GT(std::strlen(error.what()), 0u);
        }
    };
    for (std::size_t length = 0; length < pdf.size(); length += pdf.size() / 25) {
        attempt(QByteArray(pdf.data(), static_cast<int>(length)));
    }
    std::string corrupted = pdf;
    for (std::size_t at = 0; at < corrupted.size(); at += 97) {
        corrupted[at] = static_cast<char>(corrupted[at] ^ 0x5A);
    }
    attempt(QByteArray(corrupted.data(), static_cast<int>(corrupted.size())));
}

}  // namespace
}  // namespace quillbar
