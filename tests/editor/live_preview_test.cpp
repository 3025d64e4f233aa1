// The preview as the user sees it: pages that fit the preview from the start and follow its size,
// a chart that follows every edit without Generate, failures said without a box, keys that reach
// the window from inside a field, and printing.

#include <gtest/gtest.h>

#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>

#include "editor/editor_driver.h"
#include "support/pdf_reader.h"

namespace quillbar {
namespace {

using test::Driver;
using test::examplePath;
using test::qpath;
using test::TempDir;

class LivePreview : public ::testing::Test {
  protected:
    void SetUp() override { test::resetSettings(); }
};

// Waits until the preview has nothing in flight and shows sharp pages.
void settle(PDFViewer& viewer) {
    QApplication::processEvents();
    QTRY_VERIFY_WITH_TIMEOUT(
        !viewer.busy() && viewer.pageCount() > 0 && !viewer.pageImage(0).isNull() &&
            viewer.pageImage(0).width() ==
                qRound(viewer.pageRect(0).width() * viewer.devicePixelRatioF()),
        20000);
}

std::string previewText(const DocumentWindow& window) {
    const QByteArray& pdf = *window.lastPreview();
    return test::readPdf(std::string(pdf.constData(), static_cast<std::size_t>(pdf.size())))
        .pages.at(0)
        .allText();
}

TEST_F(LivePreview, PagesFitThePreviewFromTheStartAndFollowItsSize) {
    Driver user(examplePath("paper-lanterns.qbml"));
    PDFViewer& viewer = *user.form().pdfArea;
    settle(viewer);
    // The preview has at least half of the window.
    EXPECT_GE(viewer.width(), user.window().width() / 2);
    const int room = viewer.viewport()->width();
    EXPECT_GE(viewer.pageRect(0).width(), room - 40);
    EXPECT_LE(viewer.pageRect(0).width(), room);
    // The chart is shown from its top.
    EXPECT_EQ(viewer.verticalScrollBar()->value(), 0);

    user.window().resize(1600, 1000);
    QApplication::processEvents();
    const int wider = viewer.viewport()->width();
    ASSERT_GT(wider, room);
    // At once from what is drawn, then sharp.
    EXPECT_GE(viewer.pageRect(0).width(), wider - 40);
    settle(viewer);
    EXPECT_GE(viewer.pageImage(0).width(), wider - 40);

    // Zoom in and back to the width.
    const int fitted = viewer.pageRect(0).width();
    user.trigger(user.form().actionZoomIn);
    EXPECT_GT(viewer.pageRect(0).width(), fitted);
    user.trigger(user.form().actionFitWidth);
    EXPECT_EQ(viewer.pageRect(0).width(), fitted);
}

TEST_F(LivePreview, TypingChangesTheChartWithoutGenerate) {
    Driver user(examplePath("paper-lanterns.qbml"));
    PDFViewer& viewer = *user.form().pdfArea;
    settle(viewer);
    user.type(user.form().titleLineEdit, "Lanterns Live");
    QTRY_VERIFY_WITH_TIMEOUT(
        user.window().lastPreview() &&
            previewText(user.window()).find("Lanterns Live") != std::string::npos,
        20000);
    settle(viewer);
    EXPECT_EQ(viewer.pdf(), *user.window().lastPreview());
    EXPECT_TRUE(user.modals().seen().empty());
}

TEST_F(LivePreview, AFailingLiveRenderKeepsThePagesAndSaysWhyWithoutABox) {
    Driver user(examplePath("paper-lanterns.qbml"));
    PDFViewer& viewer = *user.form().pdfArea;
    settle(viewer);
    const QByteArray shown = viewer.pdf();
    const int pages = viewer.pageCount();

    // Margins wider than the page leave no room for the chart.
    user.showTab(Driver::Page);
    user.type(user.form().leftMarginLineEdit, "150");
    user.type(user.form().rightMarginLineEdit, "150");
    QTRY_VERIFY_WITH_TIMEOUT(
        user.window().statusBar()->currentMessage().startsWith("Preview not updated"), 20000);
    EXPECT_EQ(viewer.pdf(), shown);
    EXPECT_EQ(viewer.pageCount(), pages);
    EXPECT_TRUE(user.modals().seen().empty());

    // A value that is not a number marks its field and says so; the model keeps its value.
    user.type(user.form().topMarginLineEdit, "abc");
    EXPECT_EQ(user.window().model().style().topMargin, 10);
    EXPECT_TRUE(user.window().statusBar()->currentMessage().contains("not a number"));
    EXPECT_FALSE(user.form().topMarginLineEdit->styleSheet().isEmpty());
    EXPECT_TRUE(user.modals().seen().empty());

    // Mending the margins brings the chart back and clears the message.
    user.type(user.form().topMarginLineEdit, "10");
    user.type(user.form().leftMarginLineEdit, "10");
    user.type(user.form().rightMarginLineEdit, "10");
    QTRY_VERIFY_WITH_TIMEOUT(user.window().statusBar()->currentMessage().isEmpty(), 20000);
    EXPECT_TRUE(user.form().topMarginLineEdit->styleSheet().isEmpty());
}

TEST_F(LivePreview, WindowShortcutsWinInsideFields) {
    Driver user(examplePath("paper-lanterns.qbml"));
    EXPECT_TRUE(user.form().actionSave_as->shortcuts().contains(QKeySequence("Ctrl+Shift+S")));
    struct Case {
        QWidget* field;
        QKeySequence keys;
        const char* filter;  // of the dialog the keys open
    };
    const Case cases[] = {
        // A text field takes Ctrl+E for the end of its line; the window's Export wins.
        {user.form().titleLineEdit, QKeySequence("Ctrl+E"), "PDF files (*.pdf)"},
        {user.form().timeSignatureSpinBox, QKeySequence("Ctrl+E"), "PDF files (*.pdf)"},
        {user.form().tempoLineEdit, QKeySequence("Ctrl+Shift+S"), "Quillbar ML files"},
    };
    for (const Case& c : cases) {
        QString filter;
        user.modals().expect([&filter](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            filter = dialog->nameFilters().join(";;");
            dialog->reject();
        });
        // A closed dialog leaves the window inactive on the offscreen platform.
        QApplication::setActiveWindow(&user.window());
        c.field->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), c.field);
        QTest::keySequence(c.field, c.keys);
        EXPECT_TRUE(filter.startsWith(c.filter)) << c.keys.toString().toStdString();
        EXPECT_TRUE(user.modals().allAnswered());
    }
}

TEST_F(LivePreview, PrintingToAPdfFileGivesEveryPageOfTheChart) {
    TempDir dir;
    const QString out = qpath(dir.path() / "printed.pdf");
    Driver user(examplePath("paper-lanterns.qbml"));
    settle(*user.form().pdfArea);
    const int pages = user.form().pdfArea->pageCount();
    user.modals().expect([&out](QWidget* modal) {
        auto* dialog = qobject_cast<QPrintDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(out);
        dialog->printer()->setResolution(100);
        dialog->done(QDialog::Accepted);
    });
    user.trigger(user.form().actionPrint);
    ASSERT_TRUE(user.modals().allAnswered());
    const test::PdfDocument printed = test::readPdf(test::readText(dir.path() / "printed.pdf"));
    EXPECT_EQ(static_cast<int>(printed.pages.size()), pages);
    EXPECT_NEAR(printed.pages.at(0).width, 595.3, 1.5);

    // Cancel prints nothing.
    const QString none = qpath(dir.path() / "none.pdf");
    user.modals().expect([&none](QWidget* modal) {
        auto* dialog = qobject_cast<QPrintDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->printer()->setOutputFileName(none);
        dialog->reject();
    });
    user.trigger(user.form().actionPrint);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "none.pdf"));
}

}  // namespace
}  // namespace quillbar
