// Edit > Transpose: the dialog, one step of the history that Undo takes back, the form and the
// chart that follow, and a refused transposition that changes nothing.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>

#include "common/text.h"
#include "editor/editor_driver.h"
#include "editor/transpose_dialog.h"
#include "formats/formats.h"
#include "support/pdf_reader.h"

namespace quillbar {
namespace {

using test::Driver;
using test::examplePath;
using test::qpath;
using test::TempDir;

class Transpose : public ::testing::Test {
  protected:
    void SetUp() override { test::resetSettings(); }
};

std::string chordNames(const Document& doc) {
    std::vector<std::string> names;
    for (const ChordPtr& chord : doc.chordList) {
        names.push_back(chord->name);
    }
    return join(names, " ");
}

std::string previewText(const DocumentWindow& window) {
    const QByteArray& pdf = *window.lastPreview();
    return test::readPdf(std::string(pdf.constData(), static_cast<std::size_t>(pdf.size())))
        .pages.at(0)
        .allText();
}

TransposeDialog* transposeDialog(QWidget* modal) {
    auto* dialog = qobject_cast<TransposeDialog*>(modal);
    EXPECT_NE(dialog, nullptr) << modal->windowTitle().toStdString();
    return dialog;
}

TEST_F(Transpose, IsOneStepThatUndoTakesBackWithTheFormAndChart) {
    Driver user(examplePath("paper-lanterns.qbml"));
    const Document saved = user.doc();
    ASSERT_EQ(chordNames(saved), "G D Em C Am7 D/F♯ Cadd9 Bm");

    QString shownKey, before, after;
    user.modals().expect([&](QWidget* modal) {
        TransposeDialog* dialog = transposeDialog(modal);
        ASSERT_NE(dialog, nullptr);
        shownKey = dialog->songKeyComboBox->currentText();
        before = dialog->resultLabel->text();
        dialog->semitonesSpinBox->setValue(2);
        after = dialog->resultLabel->text();
        dialog->accept();
    });
    // Ctrl+T from inside a field of the form.
    user.form().titleLineEdit->setFocus();
    QTest::keyClick(user.form().titleLineEdit, Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(user.modals().allAnswered());
    EXPECT_EQ(shownKey, "G");
    EXPECT_EQ(before, "G to G");
    EXPECT_EQ(after, "G to A");

    EXPECT_EQ(chordNames(user.doc()), "A E F♯m D Bm7 E/G♯ Dadd9 C♯m");
    EXPECT_EQ(join(*user.doc().chordList[1]->voicings.find("piano"), ","), "E,G♯,B");
    EXPECT_EQ(join(*user.doc().chordList[1]->voicings.find("guitar"), ","), "x,x,2,4,5,4");
    // The blocks play the transposed chords, the form shows them, the chart follows.
    EXPECT_EQ(user.doc().sectionList[0].blockList[0].chord, user.doc().chordList[0]);
    EXPECT_EQ(user.form().chordTableView->cell(2, 0), "F♯m");
    EXPECT_NE(user.form().blockChordComboBox->findText("C♯m"), -1);
    EXPECT_EQ(user.form().actionUndo->text(), "&Undo Transpose");
    EXPECT_EQ(user.window().statusBar()->currentMessage(), "Transposed from G to A.");
    QTRY_VERIFY_WITH_TIMEOUT(
        user.window().lastPreview() && previewText(user.window()).find("C♯m") != std::string::npos,
        20000);

    user.trigger(user.form().actionUndo);
    EXPECT_EQ(user.doc(), saved);
    EXPECT_FALSE(user.window().model().isModified());
    EXPECT_EQ(user.form().chordTableView->cell(2, 0), "Em");
    QTRY_VERIFY_WITH_TIMEOUT(
        user.window().lastPreview() && previewText(user.window()).find("C♯m") == std::string::npos,
        20000);

    // To a key chosen by name; the song's key may be named otherwise (here its relative minor,
    // whose keys the list then offers).
    user.modals().expect([&](QWidget* modal) {
        TransposeDialog* dialog = transposeDialog(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->songKeyComboBox->setCurrentText("Em");
        EXPECT_NE(dialog->keyComboBox->findText("E♭m"), -1);
        EXPECT_NE(dialog->keyComboBox->findText("D♯m"), -1);
        EXPECT_EQ(dialog->keyComboBox->findText("E♭"), -1);
        dialog->songKeyComboBox->setCurrentText("G");
        dialog->toKeyButton->setChecked(true);
        dialog->keyComboBox->setCurrentText("E♭");
        EXPECT_EQ(dialog->resultLabel->text(), "G to E♭");
        dialog->accept();
    });
    user.trigger(user.form().actionTranspose);
    EXPECT_EQ(chordNames(user.doc()), "E♭ B♭ Cm A♭ Fm7 B♭/D A♭add9 Gm");
    EXPECT_EQ(user.modals().titles(), (std::vector<QString>{"Transpose", "Transpose"}));
}

TEST_F(Transpose, ACollisionIsRefusedWithABoxAndChangesNothing) {
    TempDir dir;
    Document song;
    song.title = "Enharmonic";
    for (const char* name : {"E♭", "A♯", "B♭"}) {
        song.chordList.push_back(std::make_shared<Chord>(name));
    }
    song.sectionList.emplace_back(std::vector<Block>{Block(4, song.chordList[0])}, "A");
    writeDocument(song, dir / "song.qbml");
    Driver user(qpath(dir / "song.qbml"));
    const Document before = user.doc();

    user.modals().expect([](QWidget* modal) {
        TransposeDialog* dialog = transposeDialog(modal);
        ASSERT_NE(dialog, nullptr);
        // E♭ to F♯ writes A♯ as B𝄪, that is C♯, as B♭ becomes.
        dialog->semitonesSpinBox->setValue(3);
        dialog->spellingComboBox->setCurrentIndex(1);
        EXPECT_EQ(dialog->resultLabel->text(), "E♭ to F♯");
        dialog->accept();
    });
    user.modals().press(QMessageBox::Ok);
    user.trigger(user.form().actionTranspose);
    ASSERT_TRUE(user.modals().allAnswered());
    ASSERT_EQ(user.modals().seen().size(), 2u);
    EXPECT_EQ(user.modals().seen()[1].title, "Cannot transpose");
    EXPECT_EQ(user.modals().seen()[1].informativeText,
              "The chords A♯ and B♭ would both be named C♯: nothing was transposed.");
    EXPECT_EQ(user.doc(), before);
    EXPECT_FALSE(user.window().model().undoStack().canUndo());
    EXPECT_FALSE(user.window().model().isModified());

    // Cancel changes nothing either.
    user.modals().cancelDialog();
    user.trigger(user.form().actionTranspose);
    EXPECT_EQ(user.doc(), before);
    EXPECT_FALSE(user.window().model().undoStack().canUndo());
}

}  // namespace
}  // namespace quillbar
