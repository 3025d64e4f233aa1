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
#include "formats/formats.h"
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

// A chart of `sections` sections of sixteen bars, two to a page, in a file of its own.
struct ChartFile {
    TempDir dir;
    QString path;
    explicit ChartFile(int sections) : path(qpath(dir.path() / "long.qbml")) {
        writeDocument(test::chart("Long", sections), dir.path() / "long.qbml");
    }
};

// Nothing waits, runs or draws any more, wherever the view is.
void waitIdle(Driver& user) {
    QApplication::processEvents();
    QTRY_VERIFY_WITH_TIMEOUT(
        !user.window().previewController().busy() && !user.form().pdfArea->busy(), 20000);
}

int heldImages(const PDFViewer& viewer) {
    int held = 0;
    for (int i = 0; i < viewer.pageCount(); ++i) {
        held += viewer.pageImage(i).isNull() ? 0 : 1;
    }
    return held;
}

// A change scrolled far into a long chart: the page in view shows it before the rest of the chart
// is laid out and long before its PDF is written; the pages around it follow, the PDF last.
TEST_F(LivePreview, ThePageInViewShowsAChangeFirstAndTheRestFollow) {
    ChartFile file(40);
    Driver user(file.path);
    PDFViewer& viewer = *user.form().pdfArea;
    PreviewController& controller = user.window().previewController();
    waitIdle(user);
    const int pagesBefore = viewer.pageCount();
    ASSERT_GE(pagesBefore, 15);
    viewer.verticalScrollBar()->setValue(viewer.pageRect(12).top());
    waitIdle(user);
    const QByteArray before = viewer.pdf();

    // What the window shows when the change is first on screen.
    struct Seen {
        bool pdfAsBefore = false;
        bool pageSharp = false;
        QImage page;
        int held = 0;
        int pages = 0;
    };
    std::optional<Seen> atShown;
    std::vector<std::string> order;
    QObject::connect(&controller, &PreviewController::shown, [&](quint64 revision) {
        if (revision == user.window().model().revision() && !atShown) {
            order.push_back("shown");
            atShown = Seen{viewer.pdf() == before, test::sharp(viewer, 12), viewer.pageImage(12),
                           heldImages(viewer), viewer.pageCount()};
        }
    });
    QObject::connect(&controller, &PreviewController::rendered, [&](quint64 revision) {
        if (revision == user.window().model().revision()) {
            order.push_back("pdf");
        }
    });
    // A wider top margin moves every page's content down.
    user.showTab(Driver::Page);
    user.type(user.form().topMarginLineEdit, "40");
    QTRY_VERIFY_WITH_TIMEOUT(order.size() == 2, 20000);
    EXPECT_EQ(order, (std::vector<std::string>{"shown", "pdf"}));
    ASSERT_TRUE(atShown);
    EXPECT_TRUE(atShown->pdfAsBefore);
    EXPECT_TRUE(atShown->pageSharp);
    EXPECT_LE(atShown->held, 5);             // the page in view and what was near it before
    EXPECT_EQ(atShown->pages, pagesBefore);  // the rest of the chart was still being laid out

    // The page shown is that page of the changed chart, drawn as the preview draws any page.
    BlockMap blocks;
    const auto changed =
        preview::ChartPages::layOut(user.window().model().document(), user.window().model().style(),
                                    user.window().model().chartView(), blocks);
    const std::vector<preview::PageImage> expected =
        changed->draw({{12, viewer.pageRect(12).size()}}, viewer.devicePixelRatioF());
    EXPECT_EQ(atShown->page, expected.at(0).image);

    // Then the whole chart, longer now, the pages near the view and the PDF of it all.
    waitIdle(user);
    EXPECT_GT(viewer.pageCount(), pagesBefore);
    EXPECT_EQ(viewer.pageCount(), static_cast<int>(changed->pageSizes().size()));
    EXPECT_NE(viewer.pdf(), before);
    EXPECT_EQ(viewer.pdf(), *user.window().lastPreview());
    EXPECT_EQ(test::readPdf(std::string(viewer.pdf().constData(),
                                        static_cast<std::size_t>(viewer.pdf().size())))
                  .pages.size(),
              static_cast<std::size_t>(viewer.pageCount()));
    for (int page : {11, 12, 13}) {
        EXPECT_TRUE(test::sharp(viewer, page)) << page;
    }
    EXPECT_TRUE(viewer.pageImage(0).isNull());
}

// A change made while the PDF of the one before is being written: that PDF is given up, and the
// newer change is shown and written instead.
TEST_F(LivePreview, ThePdfOfAnOvertakenChangeIsDropped) {
    ChartFile file(200);
    Driver user(file.path);
    PreviewController& controller = user.window().previewController();
    waitIdle(user);
    controller.setFixedDelay(0);
    QLineEdit* title = user.form().titleLineEdit;
    title->setFocus();
    title->end(false);

    QSignalSpy shown(&controller, &PreviewController::shown);
    QSignalSpy rendered(&controller, &PreviewController::rendered);
    // The next key comes once the whole chart with the first is shown (its PDF starts then),
    // long before the PDF of a hundred pages could be written.
    quint64 first = 0;
    bool firstShown = false;
    bool typed = false;
    QObject::connect(&controller, &PreviewController::shown,
                     [&](quint64 revision) { firstShown = firstShown || revision == first; });
    QObject::connect(user.form().pdfArea, &PDFViewer::pagesReady, [&] {
        if (firstShown && !std::exchange(typed, true)) {
            QTimer::singleShot(0, [title] { QTest::keyClick(title, Qt::Key_B); });
        }
    });
    QTest::keyClick(title, Qt::Key_A);
    first = user.window().model().revision();
    QTRY_VERIFY_WITH_TIMEOUT(user.window().model().revision() > first, 20000);
    waitIdle(user);

    ASSERT_FALSE(rendered.isEmpty());
    for (const QList<QVariant>& pdf : rendered) {
        EXPECT_NE(pdf[0].toULongLong(), first);
    }
    EXPECT_EQ(rendered.last()[0].toULongLong(), user.window().model().revision());
    EXPECT_EQ(shown.first()[0].toULongLong(), first);
    EXPECT_EQ(shown.last()[0].toULongLong(), user.window().model().revision());
    EXPECT_NE(test::textOf(user.form().pdfArea->pdf()).find("Longab"), std::string::npos);
}

// A change that makes the chart shorter than the place the view was in: the view moves to the
// new end, its pages drawn, and no page of the longer chart is left.
TEST_F(LivePreview, AChartMadeShorterLeavesNoPageBehind) {
    ChartFile file(40);
    Driver user(file.path);
    PDFViewer& viewer = *user.form().pdfArea;
    PreviewController& controller = user.window().previewController();
    waitIdle(user);
    const int pagesBefore = viewer.pageCount();
    ASSERT_GE(pagesBefore, 15);
    viewer.verticalScrollBar()->setValue(viewer.verticalScrollBar()->maximum());
    waitIdle(user);

    struct Seen {
        int pages = 0;
        int widgets = 0;
        bool lastSharp = false;
        int scroll = 0;
        int scrollEnd = 0;
    };
    std::optional<Seen> atShown;
    QObject::connect(&controller, &PreviewController::shown, [&](quint64 revision) {
        if (revision == user.window().model().revision() && !atShown) {
            const int last = viewer.pageCount() - 1;
            atShown = Seen{viewer.pageCount(), viewer.scrollAreaLayout->count(),
                           test::sharp(viewer, last), viewer.verticalScrollBar()->value(),
                           viewer.verticalScrollBar()->maximum()};
        }
    });
    // Narrower beats put twice the bars on a line.
    user.showTab(Driver::Page);
    user.type(user.form().beatWidthLineEdit, "5");
    QTRY_VERIFY_WITH_TIMEOUT(atShown.has_value(), 20000);
    EXPECT_LT(atShown->pages, pagesBefore * 3 / 4);
    EXPECT_EQ(atShown->widgets, atShown->pages);
    EXPECT_TRUE(atShown->lastSharp);
    EXPECT_EQ(atShown->scroll, atShown->scrollEnd);

    waitIdle(user);
    EXPECT_EQ(viewer.pageCount(), atShown->pages);
    EXPECT_EQ(test::readPdf(std::string(viewer.pdf().constData(),
                                        static_cast<std::size_t>(viewer.pdf().size())))
                  .pages.size(),
              static_cast<std::size_t>(atShown->pages));
    EXPECT_TRUE(viewer.pageImage(0).isNull());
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

// The delay is as long as the pages in view took to draw, which does not grow with the chart: a
// chart of over a hundred pages waits after a change about as long as one of a page, not as long as
// its PDF.
TEST_F(Controller, TheDelayFollowsThePagesInViewNotTheLengthOfTheChart) {
    const auto renderedDelay = [this](int sections) {
        controller.render(test::chart("Timed", sections), Style(), model.revision() + sections);
        EXPECT_TRUE(idle());
        return controller.delay();
    };
    renderedDelay(1);
    const int longChart = renderedDelay(300);
    ASSERT_GT(viewer.pageCount(), 100);
    EXPECT_EQ(longChart, preview::adaptiveDelay(controller.lastRenderTime()));
    ASSERT_TRUE(controller.lastPdfTime().has_value());
    EXPECT_LT(*controller.lastRenderTime() * 2, *controller.lastPdfTime());
    controller.setFixedDelay(250);
    EXPECT_EQ(controller.delay(), 250);
    controller.setFixedDelay(-1);
    EXPECT_EQ(controller.delay(), longChart);
}

}  // namespace
}  // namespace quillbar
