// The song's form in the window: a block's marks and a section's own beats to the bar, each
// change a step that Undo takes back, kept through dragging rows and updating a block.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QMimeData>
#include <QSpinBox>

#include "editor/editor_driver.h"

namespace quillbar {
namespace {

using test::Driver;
using test::examplePath;

class FormMarks : public ::testing::Test {
  protected:
    void SetUp() override { test::resetSettings(); }
};

TEST_F(FormMarks, EachMarkOfTheSelectedBlockIsAStepOfItsOwn) {
    Driver user(examplePath("twelve-bar-blues.qbml"));
    user.showTab(Driver::Blocks);
    auto& form = user.form();
    // Nothing selected: nothing to mark.
    EXPECT_FALSE(form.blockFormGroupBox->isEnabled());
    user.clickRow(form.blockTableView, 0);
    ASSERT_TRUE(form.blockFormGroupBox->isEnabled());
    const std::size_t section = *user.window().shownSection();
    const auto marks = [&](std::size_t block) {
        return user.doc().sectionList[section].blockList[block].marks;
    };

    user.click(form.blockRepeatStartCheckBox);
    user.click(form.blockSegnoCheckBox);
    EXPECT_TRUE(marks(0).repeatStart);
    EXPECT_TRUE(marks(0).segno);
    EXPECT_EQ(form.actionUndo->text(), "&Undo Set Segno");

    user.clickRow(form.blockTableView, 2);
    EXPECT_FALSE(form.blockRepeatStartCheckBox->isChecked());
    user.type(form.blockEndingLineEdit, "1, 2");
    form.blockRepeatEndSpinBox->setValue(3);
    form.blockJumpComboBox->setCurrentText("D.S. al Coda");
    EXPECT_EQ(marks(2).ending, (std::vector<int>{1, 2}));
    EXPECT_EQ(marks(2).repeatEnd, 3);
    EXPECT_EQ(marks(2).jump, music::Jump::DalSegnoAlCoda);

    // A refused ending ("1, 20") is marked and changes nothing.
    form.blockEndingLineEdit->end(false);
    QTest::keyClicks(form.blockEndingLineEdit, "0");
    EXPECT_EQ(marks(2).ending, (std::vector<int>{1, 2}));
    EXPECT_FALSE(form.blockEndingLineEdit->toolTip().isEmpty());
    QTest::keyClick(form.blockEndingLineEdit, Qt::Key_Backspace);
    EXPECT_TRUE(form.blockEndingLineEdit->toolTip().isEmpty());

    // Undo takes each back, and the controls of the selected block follow.
    form.blockTableView->setFocus();
    user.trigger(form.actionUndo);
    EXPECT_EQ(marks(2).jump, music::Jump::None);
    EXPECT_EQ(form.blockJumpComboBox->currentText(), "None");
    user.trigger(form.actionUndo);
    EXPECT_EQ(marks(2).repeatEnd, 0);
    EXPECT_EQ(form.blockRepeatEndSpinBox->text(), "none");
    user.trigger(form.actionUndo);
    EXPECT_TRUE(marks(2).ending.empty());
    EXPECT_EQ(form.blockEndingLineEdit->text(), "");
    user.trigger(form.actionRedo);
    EXPECT_EQ(form.blockEndingLineEdit->text(), "1, 2");

    // Updating the block from the fields keeps its marks; so does dragging it elsewhere.
    user.clickRow(form.blockTableView, 0);
    user.type(form.blockLengthLineEdit, "2");
    user.click(form.updateBlockButton);
    EXPECT_EQ(user.doc().sectionList[section].blockList[0].length, 2);
    EXPECT_TRUE(marks(0).segno);
    MItemModel* rows = form.blockTableView->model;
    std::unique_ptr<QMimeData> data(
        rows->mimeData({rows->index(0, 0), rows->index(0, 1), rows->index(0, 2)}));
    ASSERT_TRUE(rows->dropMimeData(data.get(), Qt::MoveAction, 4, 0, {}));
    rows->removeRows(0, 1);
    QApplication::processEvents();
    EXPECT_EQ(form.actionUndo->text(), "&Undo Move Block");
    EXPECT_FALSE(marks(0).segno);
    EXPECT_TRUE(marks(3).segno);
    EXPECT_TRUE(marks(3).repeatStart);
}

TEST_F(FormMarks, ASectionKeepsItsOwnBeatsToTheBar) {
    Driver user(examplePath("twelve-bar-blues.qbml"));
    user.showTab(Driver::Sections);
    auto& form = user.form();
    EXPECT_FALSE(form.sectionTimeSignatureSpinBox->isEnabled());
    user.clickRow(form.sectionTableView, 0);
    EXPECT_EQ(form.sectionTimeSignatureSpinBox->text(), "as the song");
    form.sectionTimeSignatureSpinBox->setValue(3);
    EXPECT_EQ(user.doc().sectionList[0].timeSignature, 3);
    EXPECT_EQ(form.actionUndo->text(), "&Undo Set Section Time Signature");
    form.sectionTableView->setFocus();
    user.trigger(form.actionUndo);
    EXPECT_FALSE(user.doc().sectionList[0].timeSignature);
    EXPECT_EQ(form.sectionTimeSignatureSpinBox->value(), 0);
}

}  // namespace
}  // namespace quillbar
