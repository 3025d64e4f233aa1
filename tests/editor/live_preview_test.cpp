// The preview as the user sees it: pages that fit the preview from the start and follow its size,
// a chart that follows every edit without Generate, failures said without a box, keys that reach
// the window from inside a field, and printing. And its controller on its own: the order of
// background renders and their results, the delay after a change, a render on demand.

#include <gtest/gtest.h>

#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>

#include "editor/editor_driver.h"
#include "editor/preview_controller.h"
#include "editor/preview_support.h"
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

// Waits until the preview has nothing waiting or in flight and shows sharp pages.
void settle(Driver& user) {
    const PDFViewer& viewer = *user.form().pdfArea;
    QApplication::processEvents();
    QTRY_VERIFY_WITH_TIMEOUT(!user.window().previewController().busy() && !viewer.busy() &&
                                 viewer.pageCount() > 0 && !viewer.pageImage(0).isNull() &&
                                 viewer.pageImage(0).width() == qRound(viewer.pageRect(0).width() *
                                                                       viewer.devicePixelRatioF()),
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
    settle(user);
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
    settle(user);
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
    settle(user);
    user.type(user.form().titleLineEdit, "Lanterns Live");
    QTRY_VERIFY_WITH_TIMEOUT(
        user.window().lastPreview() &&
            previewText(user.window()).find("Lanterns Live") != std::string::npos,
        20000);
    settle(user);
    EXPECT_EQ(viewer.pdf(), *user.window().lastPreview());
    EXPECT_TRUE(user.modals().seen().empty());
}

TEST_F(LivePreview, AFailingLiveRenderKeepsThePagesAndSaysWhyWithoutABox) {
    Driver user(examplePath("paper-lanterns.qbml"));
    PDFViewer& viewer = *user.form().pdfArea;
    settle(user);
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
    settle(user);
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

// The controller on a real viewer and model, without the window.
class Controller : public ::testing::Test {
  protected:
    Controller() : model(test::chart("First", 1), Style()), controller(model, viewer) {
        viewer.resize(600, 800);
        viewer.show();
        QObject::connect(&model, &EditingModel::changed, &controller,
                         &PreviewController::modelChanged);
    }
    // Nothing waits, runs or draws any more.
    bool idle() {
        return QTest::qWaitFor([this] { return !controller.busy() && !viewer.busy(); }, kWaitMs);
    }
    std::string shownText() const { return test::textOf(viewer.pdf()); }
    void setTitle(const std::string& title) {
        model.apply("Title", [&](Document& d, Style&) { d.title = title; });
    }

    static constexpr int kWaitMs = 20000;
    EditingModel model;
    PDFViewer viewer;
    PreviewController controller;
};

TEST_F(Controller, ShowsTheNewestRevisionOnly) {
    QSignalSpy shown(&controller, &PreviewController::rendered);
    QSignalSpy failed(&controller, &PreviewController::failed);

    // An older revision asked for later is never shown.
    controller.render(test::chart("Alpha", 1), Style(), 5);
    controller.render(test::chart("Beta", 1), Style(), 3);
    ASSERT_TRUE(shown.wait(kWaitMs));
    ASSERT_TRUE(idle());
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown[0][0].toULongLong(), 5u);
    EXPECT_EQ(shown[0][1].toByteArray(), viewer.pdf());
    EXPECT_NE(shownText().find("Alpha"), std::string::npos);
    EXPECT_TRUE(test::sharp(viewer, 0));  // the job drew the page in view along with the render

    // Requests faster than renders: the ones overtaken are dropped, the newest is shown.
    shown.clear();
    controller.render(test::chart("Gamma", 40), Style(), 6);
    controller.render(test::chart("Delta", 2), Style(), 7);
    controller.render(test::chart("Epsilon", 3), Style(), 8);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.count() > 0 && idle(); }, kWaitMs));
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown[0][0].toULongLong(), 8u);
    EXPECT_NE(shownText().find("Epsilon"), std::string::npos);
    EXPECT_EQ(viewer.pageCount(), 2);
    EXPECT_TRUE(failed.isEmpty());
}

TEST_F(Controller, AFailedRenderKeepsThePages) {
    viewer.update(test::pdfOf(test::chart("Two pages", 4)));
    const QByteArray before = viewer.pdf();
    QSignalSpy shown(&controller, &PreviewController::rendered);
    QSignalSpy failed(&controller, &PreviewController::failed);
    Style noFont;
    noFont.font = "NoSuchFont";
    controller.render(test::chart("Broken", 1), noFont, 1);
    ASSERT_TRUE(failed.wait(kWaitMs));
    EXPECT_EQ(failed[0][0].toULongLong(), 1u);
    EXPECT_FALSE(failed[0][1].toString().isEmpty());
    ASSERT_TRUE(idle());
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(viewer.pdf(), before);
    EXPECT_EQ(viewer.pageCount(), 2);
    EXPECT_TRUE(test::sharp(viewer, 0));

    // Said at once by a render on demand, with the same pages kept.
    model.apply("Font", [](Document&, Style& s) { s.font = "NoSuchFont"; });
    const std::optional<QString> reason = controller.renderNow();
    ASSERT_TRUE(reason.has_value());
    EXPECT_FALSE(reason->isEmpty());
    EXPECT_EQ(viewer.pdf(), before);
    EXPECT_FALSE(controller.busy());  // the change's render is not asked for again
}

TEST_F(Controller, FollowsTheModelAndARenderOnDemandOvertakesOlderOnes) {
    QSignalSpy shown(&controller, &PreviewController::rendered);
    setTitle("Second");
    EXPECT_TRUE(controller.busy());  // the change waits for its delay
    EXPECT_TRUE(shown.isEmpty());
    ASSERT_TRUE(shown.wait(kWaitMs));
    EXPECT_EQ(shown.last()[0].toULongLong(), model.revision());
    EXPECT_NE(shownText().find("Second"), std::string::npos);
    ASSERT_TRUE(idle());

    // A long render of the model's revision is running when the model changes again and the
    // newest revision is rendered on demand: it is shown at once, and stays.
    shown.clear();
    controller.render(test::chart("Overtaken", 60), Style(), model.revision());
    setTitle("Newest");
    EXPECT_EQ(controller.renderNow(), std::nullopt);
    EXPECT_NE(shownText().find("Newest"), std::string::npos);
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown[0][0].toULongLong(), model.revision());
    EXPECT_EQ(shown[0][1].toByteArray(), viewer.pdf());
    ASSERT_TRUE(idle());
    EXPECT_EQ(shown.count(), 1);  // neither the older render nor the change's own came after
    EXPECT_NE(shownText().find("Newest"), std::string::npos);

    // Closing the controller while it renders waits for its job rather than crashing.
    auto closing = std::make_unique<PreviewController>(model, viewer);
    closing->render(test::chart("Closing", 270), Style(), 1);
    EXPECT_TRUE(closing->busy());
    closing.reset();
}

TEST(PreviewDelay, IsTheLastRenderWithinBounds) {
    struct Case {
        std::optional<double> lastRender;
        int delay;
    };
    const Case cases[] = {
        {std::nullopt, preview::kFirstDelay},
        {-1.0, preview::kShortestDelay},
        {0.0, preview::kShortestDelay},
        {19.5, preview::kShortestDelay},
        {20.2, 21},
        {106.0, 106},
        {399.9, 400},
        {1000.0, preview::kLongestDelay},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(preview::adaptiveDelay(c.lastRender), c.delay) << c.lastRender.value_or(-99);
    }
}

TEST_F(Controller, TheDelayIsShortAfterAShortChartAndLongerAfterALongOne) {
    const auto renderedDelay = [this](int sections) {
        controller.render(test::chart("Timed", sections), Style(), model.revision() + sections);
        EXPECT_TRUE(idle());
        return controller.delay();
    };
    const int shortChart = renderedDelay(1);
    const int longChart = renderedDelay(300);
    EXPECT_LT(shortChart, longChart);
    EXPECT_EQ(longChart, preview::adaptiveDelay(controller.lastRenderTime()));
    controller.setFixedDelay(250);
    EXPECT_EQ(controller.delay(), 250);
    controller.setFixedDelay(-1);
    EXPECT_EQ(controller.delay(), longChart);
}

}  // namespace
}  // namespace quillbar
