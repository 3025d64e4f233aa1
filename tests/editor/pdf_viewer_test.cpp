// The preview widget on its own: pages fitted to its width from the start and after resizing,
// zoom, memory held for a long chart, PDFs that cannot be read, and the MuPDF helper it stands
// on. The live renders it is handed are tested with their controller (live_preview_test.cpp).

#include "editor/pdf_viewer.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <cstring>
#include <thread>

#include "chart/renderer.h"
#include "common/error.h"
#include "editor/mupdf_raster.h"
#include "editor/preview_support.h"

namespace quillbar {
namespace {

constexpr int kWaitMs = 20000;

using test::chart;
using test::pdfOf;
using test::sharp;

// Four sections of sixteen bars fill two A4 pages.
const QByteArray& twoPagePdf() {
    static const QByteArray pdf = pdfOf(chart("Two pages", 4));
    return pdf;
}

bool waitIdle(const PDFViewer& viewer) {
    return QTest::qWaitFor([&viewer] { return !viewer.busy(); }, kWaitMs);
}

// What is on screen for a page: the widget painted, not the image held.
bool paintsSomethingDark(const PDFViewer& viewer, int index) {
    QWidget* page = viewer.scrollAreaLayout->itemAt(index)->widget();
    const QImage shot = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 2; y < shot.height() - 2; ++y) {
        for (int x = 2; x < shot.width() - 2; ++x) {
            if (qGray(shot.pixel(x, y)) < 64) {
                return true;
            }
        }
    }
    return false;
}

TEST(PDFViewer, PagesFillTheWidthFromTheStartAndGetSharpImages) {
    PDFViewer viewer;
    viewer.resize(600, 800);
    QSignalSpy ready(&viewer, &PDFViewer::pagesReady);
    viewer.update(twoPagePdf());  // before the viewer has ever been shown
    ASSERT_EQ(viewer.pageCount(), 2);
    const QRect before = viewer.pageRect(0);

    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    const int room = viewer.viewport()->width();
    EXPECT_EQ(viewer.pageRect(0), before);  // no second layout once shown
    for (int i = 0; i < 2; ++i) {
        const QRect page = viewer.pageRect(i);
        EXPECT_EQ(page.width(), room - 2 * preview::kMargin);
        EXPECT_NEAR(page.height(), page.width() * 297.0 / 210.0, 1);
        EXPECT_EQ(page.center().x(),
                  viewer.scrollAreaContents->width() / 2 - (page.width() + 1) % 2);
        EXPECT_EQ(viewer.scrollAreaLayout->itemAt(i)->widget()->geometry(), page);
    }
    EXPECT_EQ(viewer.pageRect(1).top(), viewer.pageRect(0).bottom() + 1 + preview::kGap);

    ASSERT_TRUE(ready.count() > 0 || ready.wait(kWaitMs));
    EXPECT_TRUE(sharp(viewer, 0));
    EXPECT_TRUE(paintsSomethingDark(viewer, 0));  // real pixels of the chart, not a blank page
    EXPECT_EQ(viewer.pdf(), twoPagePdf());
}

TEST(PDFViewer, AResizeRescalesAtOnceThenSharpensAtTheNewSize) {
    PDFViewer viewer;
    viewer.resize(600, 800);
    viewer.show();
    QSignalSpy ready(&viewer, &PDFViewer::pagesReady);
    viewer.update(twoPagePdf());
    ASSERT_TRUE(ready.wait(kWaitMs));
    const QImage drawn = viewer.pageImage(0);

    viewer.resize(400, 800);
    const int room = viewer.viewport()->width();
    EXPECT_EQ(viewer.pageRect(0).width(), room - 2 * preview::kMargin);
    // Until the size settles the old image stands in, scaled.
    EXPECT_EQ(viewer.pageImage(0).cacheKey(), drawn.cacheKey());
    EXPECT_TRUE(paintsSomethingDark(viewer, 0));
    EXPECT_TRUE(viewer.busy());

    ASSERT_TRUE(ready.wait(kWaitMs));
    EXPECT_TRUE(sharp(viewer, 0));
    EXPECT_EQ(viewer.pageImage(0).width(),
              qRound((room - 2 * preview::kMargin) * viewer.devicePixelRatioF()));
}

TEST(PDFViewer, ZoomStepsAreBoundedAndFitWidthComesBack) {
    PDFViewer viewer;
    viewer.resize(600, 800);
    viewer.show();
    viewer.update(twoPagePdf());
    const int fitted = viewer.pageRect(0).width();
    EXPECT_EQ(viewer.zoom(), 1.0);

    viewer.zoomIn();
    EXPECT_DOUBLE_EQ(viewer.zoom(), 1.25);
    EXPECT_NEAR(viewer.pageRect(0).width(), fitted * 1.25, 1);
    EXPECT_GT(viewer.horizontalScrollBar()->maximum(), 0);  // wider than the view now
    viewer.zoomOut();
    viewer.zoomOut();
    EXPECT_DOUBLE_EQ(viewer.zoom(), 0.8);
    for (int i = 0; i < 30; ++i) {
        viewer.zoomOut();
    }
    EXPECT_DOUBLE_EQ(viewer.zoom(), 0.25);
    for (int i = 0; i < 30; ++i) {
        viewer.zoomIn();
    }
    EXPECT_DOUBLE_EQ(viewer.zoom(), 6);
    viewer.fitWidth();
    EXPECT_EQ(viewer.zoom(), 1.0);
    EXPECT_EQ(viewer.pageRect(0).width(), fitted);

    // Ctrl and the wheel zoom; the wheel alone scrolls.
    const auto wheel = [&viewer](Qt::KeyboardModifiers modifiers, int delta) {
        const QPointF at(100, 100);
        QWheelEvent event(at, viewer.viewport()->mapToGlobal(at.toPoint()), QPoint(),
                          QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewer.viewport(), &event);
    };
    wheel(Qt::ControlModifier, 120);
    EXPECT_DOUBLE_EQ(viewer.zoom(), 1.25);
    wheel(Qt::NoModifier, -120);
    EXPECT_DOUBLE_EQ(viewer.zoom(), 1.25);
    EXPECT_GT(viewer.verticalScrollBar()->value(), 0);

    // Once zooming stops, the pages in view are drawn at the zoomed size.
    ASSERT_TRUE(waitIdle(viewer));
    const preview::PageRange view =
        preview::pagesInView(preview::layoutPages({{595.28, 841.89}, {595.28, 841.89}},
                                                  viewer.viewport()->width(), viewer.zoom()),
                             viewer.verticalScrollBar()->value(), viewer.viewport()->height());
    ASSERT_LT(view.first, view.last);
    for (int i = view.first; i < view.last; ++i) {
        EXPECT_TRUE(sharp(viewer, i)) << "page " << i;
    }
}

TEST(PDFViewer, ALongChartHoldsImagesOnlyNearTheView) {
    static const QByteArray longPdf = pdfOf(chart("Long", 270));
    PDFViewer viewer;
    viewer.resize(600, 800);
    viewer.show();
    viewer.update(longPdf);
    ASSERT_GE(viewer.pageCount(), 100);
    const auto held = [&viewer] {
        int count = 0;
        for (int i = 0; i < viewer.pageCount(); ++i) {
            count += viewer.pageImage(i).isNull() ? 0 : 1;
        }
        return count;
    };
    QScrollBar* bar = viewer.verticalScrollBar();
    for (const double at : {0.0, 0.3, 0.31, 0.7, 1.0}) {
        bar->setValue(qRound(bar->maximum() * at));
        ASSERT_TRUE(waitIdle(viewer));
        const int middle = (bar->value() + viewer.viewport()->height() / 2);
        int page = 0;
        while (viewer.pageRect(page).bottom() < middle) {
            ++page;
        }
        EXPECT_TRUE(sharp(viewer, page)) << "at " << at;
        EXPECT_GE(held(), 1);
        EXPECT_LE(held(), 12) << "at " << at;
    }
    EXPECT_TRUE(viewer.pageImage(0).isNull());  // scrolled away: dropped, painted blank
    EXPECT_FALSE(paintsSomethingDark(viewer, 0));

    // Closing the viewer while it works waits for its job rather than crashing.
    auto busy = std::make_unique<PDFViewer>();
    busy->resize(600, 800);
    busy->update(longPdf);
    EXPECT_TRUE(busy->busy());
    busy.reset();
}

TEST(PDFViewer, WhatMuPDFCannotReadLeavesThePreviousPages) {
    PDFViewer viewer;
    viewer.resize(600, 800);
    viewer.update(twoPagePdf());
    for (const QByteArray& bad : {QByteArray("not a pdf"), QByteArray()}) {
        try {
            viewer.update(bad);
            ADD_FAILURE() << "no error for " << bad.toStdString();
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()).rfind("The PDF cannot be opened: ", 0), 0u)
                << error.what();
        }
        EXPECT_EQ(viewer.pageCount(), 2);
        EXPECT_EQ(viewer.pdf(), twoPagePdf());
    }

    // A readable PDF with no pages shows nothing.
    const QByteArray empty(
        "%PDF-1.4\n1 0 obj <</Type /Catalog /Pages 2 0 R>> endobj\n"
        "2 0 obj <</Type /Pages /Kids [] /Count 0>> endobj\n"
        "trailer <</Root 1 0 R>>\n%%EOF\n");
    viewer.update(empty);
    EXPECT_EQ(viewer.pageCount(), 0);
    EXPECT_EQ(viewer.scrollAreaLayout->count(), 0);
    EXPECT_TRUE(waitIdle(viewer));
}

TEST(PDFViewer, DamagedPdfsNeverCrashThePreview) {
    const std::string pdf = Renderer(chart("Small", 1), Style()).stream();
    PDFViewer viewer;
    viewer.resize(300, 400);
    viewer.show();
    const auto attempt = [&viewer](const QByteArray& bytes) {
        try {
            viewer.update(bytes);
            EXPECT_LE(viewer.pageCount(), 1);
        } catch (const Error& error) {
            EXPECT_GT(std::strlen(error.what()), 0u);
        }
        // Whatever opened is rasterised in the background; that must not crash either.
        EXPECT_TRUE(waitIdle(viewer));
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

// Each thread draws with a MuPDF context of its own: pages drawn at once on several threads are
// the pixels drawn on one.
TEST(MuPdfRaster, ThreadsDrawTheSamePixelsAsOne) {
    const QByteArray& pdf = twoPagePdf();
    const auto* data = reinterpret_cast<const unsigned char*>(pdf.constData());
    const auto draw = [&](int index) {
        const mupdf::PdfFile file(data, static_cast<std::size_t>(pdf.size()));
        QImage image(300, 424, QImage::Format_RGB888);
        file.render(index, image.width(), image.height(), image.bits(), image.bytesPerLine());
        return image;
    };
    {
        const mupdf::PdfFile file(data, static_cast<std::size_t>(pdf.size()));
        ASSERT_EQ(file.pageCount(), 2);
        EXPECT_NEAR(file.pageSize(1).width, 595.28, 0.01);
        EXPECT_NEAR(file.pageSize(1).height, 841.89, 0.01);
        QImage image(10, 10, QImage::Format_RGB888);
        EXPECT_THROW(file.render(2, 10, 10, image.bits(), image.bytesPerLine()), Error);
        EXPECT_THROW(file.pageSize(-1), Error);
    }
    const QImage expected[] = {draw(0), draw(1)};
    EXPECT_NE(expected[0], expected[1]);
    std::vector<QImage> drawn(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        threads.emplace_back([&, i] { drawn[i] = draw(static_cast<int>(i % 2)); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i], expected[i % 2]) << "thread " << i;
    }
}

}  // namespace
}  // namespace quillbar
