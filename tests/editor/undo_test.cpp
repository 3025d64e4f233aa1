// The document's history: every edit is a step that Edit > Undo and Redo take back and put again,
// named in the menu; the form and the saved state follow.

#include <gtest/gtest.h>

#include <QMenu>
#include <QMimeData>
#include <QStatusBar>

#include "document/edits.h"
#include "editor/editor_driver.h"

namespace quillbar {
namespace {

using test::Driver;
using test::examplePath;
using test::qpath;
using test::TempDir;
using test::writeText;

class Undo : public ::testing::Test {
  protected:
    void SetUp() override { test::resetSettings(); }
};

std::vector<std::string> chordNames(const Document& doc) {
    std::vector<std::string> names;
    for (const ChordPtr& chord : doc.chordList) {
        names.push_back(chord->name);
    }
    return names;
}

TEST_F(Undo, RemoveChordUndoRedoAndBackToTheSavedState) {
    Driver user(examplePath("twelve-bar-blues.qbml"));
    const std::vector<std::string> saved = chordNames(user.doc());
    ASSERT_GE(saved.size(), 2u);
    EXPECT_FALSE(user.window().model().isModified());

    user.showTab(Driver::Chords);
    user.clickRow(user.form().chordTableView, 1);
    user.click(user.form().removeChordButton);
    const std::string removed = saved[1];
    EXPECT_EQ(user.doc().chordList.size(), saved.size() - 1);
    EXPECT_TRUE(user.window().model().isModified());
    EXPECT_EQ(user.form().actionUndo->text().toStdString(), "&Undo Remove Chord " + removed);
    // Blocks of the removed chord lost it.
    for (const Section& section : user.doc().sectionList) {
        for (const Block& block : section.blockList) {
            EXPECT_TRUE(!block.chord || block.chord->name != removed);
        }
    }

    user.trigger(user.form().actionUndo);
    EXPECT_EQ(chordNames(user.doc()), saved);
    EXPECT_EQ(user.form().chordTableView->rowCount(), static_cast<int>(saved.size()));
    EXPECT_EQ(user.form().chordTableView->cell(1, 0).toStdString(), removed);
    EXPECT_FALSE(user.window().model().isModified());
    EXPECT_EQ(user.doc(), user.window().model().savedDocument());
    EXPECT_EQ(user.form().actionRedo->text().toStdString(), "&Redo Remove Chord " + removed);

    user.trigger(user.form().actionRedo);
    EXPECT_EQ(user.doc().chordList.size(), saved.size() - 1);
    EXPECT_TRUE(user.window().model().isModified());

    // Back to the saved state: closing asks nothing.
    user.trigger(user.form().actionUndo);
    EXPECT_FALSE(user.window().model().isModified());
    EXPECT_TRUE(user.window().saveWarning());
    EXPECT_TRUE(user.modals().seen().empty());
}

TEST_F(Undo, TypingInAFieldIsOneStepOnceTheFieldIsLeft) {
    Driver user;
    user.type(user.form().titleLineEdit, "Blue");
    QTest::keyClick(user.form().titleLineEdit, Qt::Key_Return);
    user.type(user.form().titleLineEdit, "Green");
    user.form().subtitleLineEdit->setFocus();
    user.type(user.form().subtitleLineEdit, "Live");
    user.form().composerLineEdit->setFocus();
    EXPECT_EQ(user.doc().title, "Green");
    EXPECT_EQ(user.doc().subtitle, "Live");
    EXPECT_EQ(user.form().actionUndo->text(), "&Undo Edit Subtitle");

    // The focus is in a field with no typing of its own: Ctrl+Z undoes the document's steps.
    QTest::keyClick(user.form().composerLineEdit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(user.doc().subtitle, std::nullopt);
    EXPECT_EQ(user.form().subtitleLineEdit->text(), "");
    QTest::keyClick(user.form().composerLineEdit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(user.doc().title, "Blue");
    EXPECT_EQ(user.form().titleLineEdit->text(), "Blue");
    QTest::keyClick(user.form().composerLineEdit, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(user.doc().title, "Green");
    QTest::keyClick(user.form().composerLineEdit, Qt::Key_Z,
                    Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(user.doc().subtitle, "Live");

    // While a field has typing of its own, that goes first.
    user.form().tempoLineEdit->setFocus();
    QTest::keyClicks(user.form().tempoLineEdit, "96");
    EXPECT_EQ(user.doc().tempo, "96");
    emit user.form().menuEdit->aboutToShow();
    EXPECT_EQ(user.form().actionUndo->text(), "&Undo Typing");
    QTest::keyClick(user.form().tempoLineEdit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(user.form().tempoLineEdit->text(), "");
    EXPECT_EQ(user.doc().tempo, std::nullopt);
    EXPECT_EQ(user.doc().subtitle, "Live");
}

TEST_F(Undo, PageSettingsAndDraggedRowsAreSteps) {
    Driver user(examplePath("twelve-bar-blues.qbml"));
    user.showTab(Driver::Page);
    user.form().pageSizeComboBox->setCurrentIndex(2);  // Letter
    EXPECT_EQ(user.window().model().style().pageSize.width, 612);
    user.type(user.form().leftMarginLineEdit, "25");
    user.form().topMarginLineEdit->setFocus();
    EXPECT_EQ(user.window().model().style().leftMargin, 25);

    user.trigger(user.form().actionUndo);
    EXPECT_EQ(user.window().model().style().leftMargin, 10);
    EXPECT_EQ(user.form().leftMarginLineEdit->text(), "10");
    user.trigger(user.form().actionUndo);
    EXPECT_EQ(user.window().model().style().pageSize.width, Style{}.pageSize.width);
    EXPECT_EQ(user.form().pageSizeComboBox->currentText(), "A4");

    // A row dragged to a new place, as the view does it: the drop, then the old row removed.
    const std::string first = user.doc().sectionList[0].name.value_or("");
    const std::string second = user.doc().sectionList[1].name.value_or("");
    SectionTableView& table = *user.form().sectionTableView;
    std::unique_ptr<QMimeData> data(table.model->mimeData({table.model->index(0, 0)}));
    ASSERT_TRUE(table.model->dropMimeData(data.get(), Qt::MoveAction, 2, 0, {}));
    table.model->removeRow(0);
    QApplication::processEvents();
    EXPECT_EQ(user.doc().sectionList[0].name, second);
    EXPECT_EQ(user.doc().sectionList[1].name, first);
    EXPECT_EQ(user.form().actionUndo->text(), "&Undo Move Section");
    user.trigger(user.form().actionUndo);
    EXPECT_EQ(user.doc().sectionList[0].name, first);
    EXPECT_EQ(table.cell(0, 0).toStdString(), first);
}

// The song's key and capo: each choice one step, shown again by Undo and Redo.
TEST_F(Undo, KeyAndCapoAreSteps) {
    Driver user(examplePath("twelve-bar-blues.qbml"));
    QComboBox& key = *user.form().keyComboBox;
    EXPECT_EQ(key.currentText(), "none");
    EXPECT_EQ(key.count(), 31);
    EXPECT_EQ(key.itemText(1), "C♭");
    EXPECT_EQ(key.itemText(16), "Cm");
    key.setCurrentIndex(key.findText("E♭"));
    user.form().capoSpinBox->setValue(3);
    ASSERT_TRUE(user.doc().key && user.doc().capo);
    EXPECT_EQ(music::keyName(*user.doc().key), "E♭");
    EXPECT_EQ(*user.doc().capo, 3);
    EXPECT_EQ(user.form().actionUndo->text(), "&Undo Edit Capo");

    user.trigger(user.form().actionUndo);
    EXPECT_FALSE(user.doc().capo);
    EXPECT_EQ(user.form().capoSpinBox->text(), "none");
    user.trigger(user.form().actionUndo);
    EXPECT_FALSE(user.doc().key);
    EXPECT_EQ(key.currentText(), "none");
    user.trigger(user.form().actionRedo);
    user.trigger(user.form().actionRedo);
    EXPECT_EQ(key.currentText(), "E♭");
    EXPECT_EQ(user.form().capoSpinBox->value(), 3);
}

TEST_F(Undo, NewAndOpenStartAFreshHistory) {
    TempDir dir;
    Driver user;
    user.type(user.form().titleLineEdit, "Scratch");
    ASSERT_TRUE(user.form().actionUndo->isEnabled() || user.window().model().undoStack().canUndo());
    user.modals().press(QMessageBox::Discard);
    user.trigger(user.form().actionNew);
    EXPECT_FALSE(user.window().model().undoStack().canUndo());
    EXPECT_EQ(user.form().actionUndo->text(), "&Undo");
    EXPECT_EQ(user.doc().title, "");
}

// A macro file that sets no tempo or composer gives its song alone, not the fields of the song
// open before it.
TEST_F(Undo, OpeningAMacroFileGivesThatFilesSongAlone) {
    TempDir dir;
    const auto macro = dir.path() / "bare.qbma";
    writeText(macro, "\\title Bare\n\\section Verse\nNC,4\n");
    Driver user(examplePath("harbour-waltz.qbma"));
    ASSERT_TRUE(user.doc().tempo.has_value());
    user.modals().chooseFile(qpath(macro));
    user.trigger(user.form().actionOpen);
    EXPECT_EQ(user.doc().title, "Bare");
    EXPECT_EQ(user.doc().tempo, std::nullopt);
    EXPECT_EQ(user.doc().composer, std::nullopt);
    EXPECT_EQ(user.doc().timeSignature, 4);
    EXPECT_EQ(user.form().tempoLineEdit->text(), "");
    EXPECT_FALSE(user.window().model().isModified());
}

}  // namespace
}  // namespace quillbar

namespace quillbar {
namespace {

// One failure policy for every step: an edit that throws part way leaves the document and style
// as they were, records nothing and tells no view of a change.
TEST(EditingModelSteps, AFailedEditChangesAndRecordsNothing) {
    Document doc;
    doc.title = "Before";
    EditingModel model(doc, Style{});
    int changes = 0;
    QObject::connect(&model, &EditingModel::changed, [&changes] { ++changes; });
    EXPECT_THROW(model.apply("Half an Edit",
                             [](Document& d, Style& s) {
                                 d.title = "Half";
                                 s.leftMargin = 99;
                                 edits::addSection(d, "");
                             }),
                 edits::SectionNameError);
    EXPECT_EQ(model.document().title, "Before");
    EXPECT_EQ(model.style(), Style{});
    EXPECT_EQ(model.undoStack().count(), 0);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(model.isModified());

    // A step that goes through returns what its edit returns, under the name it was given.
    const std::size_t sections = model.apply("Add Section Verse", [](Document& d, Style&) {
        edits::addSection(d, "Verse");
        return d.sectionList.size();
    });
    EXPECT_EQ(sections, 1u);
    EXPECT_EQ(model.undoStack().undoText(), "Add Section Verse");
    EXPECT_EQ(changes, 1);
}

// The chart view is no part of the history: setting it records nothing and modifies nothing, yet
// the views are told; undo and redo of the steps around it leave it as it is.
TEST(EditingModelSteps, TheChartViewStaysOutOfTheHistory) {
    EditingModel model(Document(), Style{});
    int changes = 0;
    QObject::connect(&model, &EditingModel::changed, [&changes] { ++changes; });
    model.apply("Margin", [](Document&, Style& s) { s.leftMargin = 20; });
    const ChartView roman{.names = music::NameStyle::Roman, .capoNames = CapoNames::Shapes};
    model.setChartView(roman);
    EXPECT_EQ(changes, 2);
    model.setChartView(roman);  // the same view again is no change
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(model.undoStack().count(), 1);
    EXPECT_FALSE(model.isModified());

    model.undoStack().undo();
    EXPECT_EQ(model.style().leftMargin, 10);
    EXPECT_EQ(model.chartView(), roman);
    model.undoStack().redo();
    EXPECT_EQ(model.style().leftMargin, 20);
    EXPECT_EQ(model.chartView(), roman);
}

}  // namespace
}  // namespace quillbar
