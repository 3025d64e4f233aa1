#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "editor/gui_support.h"
#include "support/temp_dir.h"

namespace quillbar {
namespace {

using test::makeWindow;
using test::Modals;

TEST(StartUp, WithoutADocument) {
    test::resetSettings();
    Modals modals;
    const auto window = makeWindow();
    const Ui::MainWindow& form = window->form();
    EXPECT_EQ(window->windowTitle(), "Quillbar");
    EXPECT_EQ(form.pageSizeComboBox->currentText(), "A4");
    EXPECT_EQ(form.pageSizeComboBox->count(), 4);
    EXPECT_EQ(form.documentUnitsComboBox->currentText(), "mm");
    EXPECT_EQ(form.documentUnitsComboBox->count(), 5);
    EXPECT_EQ(window->selectedPageSize(), "A4");
    EXPECT_EQ(window->selectedUnit(), "mm");
    for (const QLineEdit* margin :
         {form.leftMarginLineEdit, form.rightMarginLineEdit, form.topMarginLineEdit,
          form.bottomMarginLineEdit, form.beatWidthLineEdit}) {
        EXPECT_EQ(margin->text(), "10");
    }
    EXPECT_DOUBLE_EQ(form.lineSpacingDoubleSpinBox->value(), 1.15);
    // The widest bar a document may have, as the readers take it.
    EXPECT_EQ(form.timeSignatureSpinBox->maximum(), 64);
    EXPECT_TRUE(form.includedFontCheckBox->isChecked());
    EXPECT_FALSE(form.fontComboBox->isEnabled());
    ASSERT_EQ(form.blockChordComboBox->count(), 1);
    EXPECT_EQ(form.blockChordComboBox->itemText(0), "None");
    EXPECT_EQ(form.blockSectionComboBox->count(), 0);
    EXPECT_EQ(form.pdfArea->scrollAreaLayout->count(), 0);
    EXPECT_FALSE(window->shownSection());
    EXPECT_FALSE(window->model().filePath());
    EXPECT_TRUE(form.titleLineEdit->text().isEmpty());
    EXPECT_EQ(window->centralWidget(), form.centralWidget);
    EXPECT_EQ(window->menuBar(), form.menuBar);

    // Every action carries its shortcut, and About none.
    EXPECT_EQ(form.actionSave_PDF->shortcut(), QKeySequence("Ctrl+E"));
    EXPECT_EQ(form.actionSave->shortcut(), QKeySequence(QKeySequence::Save));
    EXPECT_TRUE(form.actionAbout->shortcut().isEmpty());
    EXPECT_EQ(modals.seen().size(), 0u);
}

TEST(StartUp, WithAReadableDocument) {
    test::resetSettings();
    Modals modals;
    const auto window = makeWindow(test::examplePath("paper-lanterns.qbml"));
    EXPECT_EQ(window->windowTitle(), QString("Quillbar \u2013\u00A0paper-lanterns.qbml"));
    EXPECT_EQ(window->form().titleLineEdit->text(), "Paper Lanterns");
    EXPECT_EQ(window->form().chordTableView->rowCount(), 8);
    EXPECT_EQ(window->form().sectionTableView->rowCount(), 6);
    EXPECT_EQ(window->form().blockSectionComboBox->currentText(), "Intro");
    EXPECT_EQ(window->form().blockTableView->rowCount(), 4);
    EXPECT_EQ(window->form().blockChordComboBox->count(), 9);
    // The chart is in the preview, a label a page.
    EXPECT_EQ(window->form().pdfArea->scrollAreaLayout->count(), 2);
    EXPECT_TRUE(window->lastPreview().has_value());
    EXPECT_EQ(window->model().document(), window->model().savedDocument());
}

TEST(StartUp, WithAnUnreadableFileShowsTheBoxFirst) {
    test::resetSettings();
    test::TempDir dir;
    test::writeText(dir / "broken.qbml", "<quillbar><title>");
    Modals modals;
    modals.press(QMessageBox::Ok);
    const auto window = makeWindow(QString::fromStdString((dir / "broken.qbml").string()));
    ASSERT_EQ(modals.titles(), std::vector<QString>{"File cannot be opened"});
    // The box names the file and gives the reader's reason, which names it as it was given.
    EXPECT_EQ(modals.seen()[0].text, "The file broken.qbml cannot be opened.");
    EXPECT_TRUE(modals.seen()[0].informativeText.startsWith(
        QString::fromStdString((dir / "broken.qbml").string()) + ", line 1: "))
        << modals.seen()[0].informativeText.toStdString();
    EXPECT_EQ(window->windowTitle(), "Quillbar");
    EXPECT_FALSE(window->model().filePath());
    EXPECT_EQ(window->form().pdfArea->scrollAreaLayout->count(), 0);
}

TEST(StartUp, RecordsPageSizeUnitAndFontChoices) {
    Modals modals;
    const auto window = makeWindow();
    // Each choice is a change of the style at once, which the preview follows.
    window->form().pageSizeComboBox->setCurrentText("Letter");
    EXPECT_EQ(window->selectedPageSize(), "Letter");
    EXPECT_EQ(window->model().style().pageSize, (PageSize{612, 792}));
    window->form().documentUnitsComboBox->setCurrentText("point");
    EXPECT_EQ(window->selectedUnit(), "point");
    EXPECT_EQ(window->model().style().unit, 1);

    window->form().includedFontCheckBox->setChecked(false);
    EXPECT_FALSE(window->model().style().useIncludedFont);
    EXPECT_EQ(window->model().style().font, "HelveticaNeue");
    window->tabBarUpdateAction(0);
    EXPECT_EQ(window->model().style().font, "HelveticaNeue");
    EXPECT_EQ(window->model().style().pageSize, (PageSize{612, 792}));
    EXPECT_DOUBLE_EQ(window->model().style().unit, 1);
}

TEST(StartUp, UntickingTheIncludedFontStillRenders) {
    Modals modals;
    const auto window = makeWindow(test::examplePath("twelve-bar-blues.qbml"));
    window->form().includedFontCheckBox->setChecked(false);
    window->generateAction();
    EXPECT_EQ(modals.seen().size(), 0u);  // no "Preview failed"
    EXPECT_EQ(window->model().style().font, "HelveticaNeue");
    EXPECT_EQ(window->form().pdfArea->scrollAreaLayout->count(), 2);
}

}  // namespace
}  // namespace quillbar
