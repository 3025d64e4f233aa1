#include "layout/pdf_canvas.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/error.h"
#include "layout/recording_canvas.h"
#include "support/pdf_reader.h"
#include "support/run.h"

namespace quillbar::layout {
namespace {

TEST(PdfCanvas, WritesPagesTextAndMetadata) {
    PdfCanvas canvas(300, 400, {"Song ♭", "Quillbar 0.4.2"});
    canvas.setFont("FreeSans", 12);
    canvas.drawString(50, 100, "Hello B♭");
    canvas.saveState();
    canvas.translate(100, 200);
    canvas.drawCentredString(0, 0, "Centre");
    canvas.restoreState();
    canvas.rect(10, 10, 20, 20, true, true);
    canvas.setFillColor(Color::White);
    canvas.circle(50, 50, 5, false, true);
    canvas.showPage();
    canvas.setFont("FreeSans", 18);
    canvas.drawString(10, 380, "Second");
    const std::string pdf = canvas.finish();

    const test::PdfDocument doc = test::readPdf(pdf);
    ASSERT_EQ(doc.pages.size(), 2u);
    EXPECT_DOUBLE_EQ(doc.pages[0].width, 300);
    EXPECT_DOUBLE_EQ(doc.pages[0].height, 400);
    EXPECT_EQ(doc.title, "Song ♭");
    EXPECT_EQ(doc.creator, "Quillbar 0.4.2");

    const test::PdfLine* hello = doc.pages[0].find("Hello B♭");
    ASSERT_NE(hello, nullptr) << doc.pages[0].allText();
    EXPECT_NEAR(hello->x, 50, 0.01);
    EXPECT_NEAR(hello->baseline, 100, 0.01);
    EXPECT_NEAR(hello->fontSize, 12, 0.01);
    // Fonts are embedded as subsets.
    EXPECT_NE(hello->fontName.find("FreeSans"), std::string::npos);

    const test::PdfLine* centre = doc.pages[0].find("Centre");
    ASSERT_NE(centre, nullptr);
    const double width = FontRegistry::instance().get("FreeSans").width("Centre", 12);
    EXPECT_NEAR(centre->x, 100 - width / 2, 0.01);
    EXPECT_NEAR(centre->baseline, 200, 0.01);
    ASSERT_NE(doc.pages[1].find("Second"), nullptr);

    test::TempDir dir;
    test::writeText(dir / "out.pdf", pdf);
    const auto check = test::run("/usr/bin/qpdf", {"--check", (dir / "out.pdf").string()});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_NE(test::readText(dir / "out.pdf").find("/FontFile2"), std::string::npos);
}

TEST(PdfCanvas, OneBlankPageWhenNothingIsDrawn) {
    PdfCanvas canvas(200, 100, {"", ""});
    const test::PdfDocument doc = test::readPdf(canvas.finish());
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_DOUBLE_EQ(doc.pages[0].width, 200);
    EXPECT_TRUE(doc.pages[0].lines.empty());
}

TEST(PdfCanvas, ReportsCairoFailures) {
    PdfCanvas canvas(200, 100, {"", ""});
    canvas.translate(NAN, 0);
    EXPECT_THROW(canvas.finish(), Error);
    EXPECT_THROW(PdfCanvas(200, 100, {"", ""}).drawString(0, 0, "no font set"), Error);
}

TEST(RecordingCanvas, ReplaysOntoAnotherCanvas) {
    RecordingCanvas recording;
    recording.setFont("FreeSans", 10);
    recording.saveState();
    recording.translate(5, 7);
    recording.line(0, 0, 10, 10);
    recording.drawCentredString(3, 4, "x");
    recording.restoreState();
    recording.showPage();
    recording.rect(1, 2, 3, 4, true, false);
    const Figure figure{{{1, 2, 3, 4}}, {{5, 6, 1}}};
    recording.figure(figure, false, true);
    const auto centred = recording.ops(DrawOp::Kind::CentredString);
    ASSERT_EQ(centred.size(), 1u);
    EXPECT_DOUBLE_EQ(centred[0].originX, 5);
    EXPECT_DOUBLE_EQ(centred[0].originY, 7);
    EXPECT_EQ(recording.pages(), 2);

    RecordingCanvas copy;
    recording.replay(copy);
    ASSERT_EQ(copy.ops().size(), recording.ops().size());
    for (std::size_t i = 0; i < copy.ops().size(); ++i) {
        EXPECT_EQ(copy.ops()[i].kind, recording.ops()[i].kind);
        EXPECT_DOUBLE_EQ(copy.ops()[i].a, recording.ops()[i].a);
    }
    const DrawOp& copied = copy.ops().back();
    ASSERT_EQ(copied.kind, DrawOp::Kind::Figure);
    EXPECT_EQ(*copied.figure, figure);
    EXPECT_TRUE(copied.fill);
    EXPECT_FALSE(copied.stroke);
}

}  // namespace
}  // namespace quillbar::layout
