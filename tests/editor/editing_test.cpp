// Adding, changing and removing chords, sections and blocks from the form.

#include <gtest/gtest.h>

#include <QLineEdit>

#include "document/parsers.h"
#include "editor/dialogs.h"
#include "editor/editor_driver.h"
#include "support/pdf_reader.h"
#include "support/run.h"
#include "ui_guitardialog.h"

namespace quillbar {
namespace {

using test::Driver;
using test::qpath;

QStringList rowOf(MTableView* table, int row) {
    return {table->cell(row, 0), table->cell(row, 1), table->cell(row, 2)};
}

void addChord(Driver& user, const QString& name, const QString& guitar, const QString& piano) {
    user.showTab(Driver::Chords);
    user.type(user.form().chordNameLineEdit, name);
    user.type(user.form().guitarVoicingLineEdit, guitar);
    user.type(user.form().pianoVoicingLineEdit, piano);
    user.click(user.form().addChordButton);
}

TEST(Chords, AreAddedWithNormalisedNamesAndVoicings) {
    Driver user;
    addChord(user, "Bb", "x13331", "bb,d,f");
    addChord(user, "F#m", "2,4,4,2,2,2", "");
    addChord(user, "Bb", "", "");
    auto* table = user.form().chordTableView;
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(rowOf(table, 0), (QStringList{"B♭", "x,1,3,3,3,1", "♭♭,D,F"}));
    EXPECT_EQ(rowOf(table, 1), (QStringList{"F♯m", "2,4,4,2,2,2", ""}));
    EXPECT_TRUE(user.form().chordNameLineEdit->text().isEmpty());
    // Two chords of one name: the picker lists it once.
    EXPECT_EQ(user.form().blockChordComboBox->count(), 3);
    EXPECT_EQ(user.doc().chordList.size(), 3u);
    EXPECT_EQ(user.modals().seen().size(), 0u);
}

TEST(Chords, RefusedInputChangesNothingAndKeepsTheFields) {
    Driver user;
    user.modals().press(QMessageBox::Ok);
    addChord(user, "", "x32010", "");
    EXPECT_EQ(user.modals().titles().back(), "Unnamed chord");
    EXPECT_EQ(user.form().chordTableView->rowCount(), 0);

    // A malformed guitar voicing alone: the box, nothing added, the fields as typed.
    user.modals().press(QMessageBox::Ok);
    addChord(user, "C", "x3201", "");
    EXPECT_EQ(user.modals().titles().back(), "Malformed voicing");
    EXPECT_EQ(user.form().chordTableView->rowCount(), 0);
    EXPECT_EQ(user.form().guitarVoicingLineEdit->text(), "x3201");
    EXPECT_EQ(user.form().chordNameLineEdit->text(), "C");

    // Six characters with commas would be six marks that no table or file can show again.
    user.modals().press(QMessageBox::Ok);
    addChord(user, "C", "1,2,3,", "");
    EXPECT_EQ(user.modals().titles().back(), "Malformed voicing");
    EXPECT_EQ(user.form().chordTableView->rowCount(), 0);

    // Five marks with a good piano voicing: the box, and the chord with its piano voicing only.
    user.modals().press(QMessageBox::Ok);
    addChord(user, "C", "x,3,2,0,1", "C,E,G");
    ASSERT_EQ(user.form().chordTableView->rowCount(), 1);
    EXPECT_EQ(rowOf(user.form().chordTableView, 0), (QStringList{"C", "", "C,E,G"}));
    EXPECT_EQ(user.modals().seen().size(), 4u);
    EXPECT_TRUE(user.modals().allAnswered());
}

TEST(Chords, RenamingAndRemovingReachTheBlocks) {
    Driver user(test::examplePath("twelve-bar-blues.qbml"));
    user.showTab(Driver::Chords);
    // A7 → A9; the guitar voicing changes too, the piano voicing field left empty keeps its own.
    user.clickRow(user.form().chordTableView, 0);
    EXPECT_EQ(user.form().chordNameLineEdit->text(), "A7");
    EXPECT_EQ(user.form().guitarVoicingLineEdit->text(), "x,0,2,0,2,0");
    user.type(user.form().chordNameLineEdit, "A9");
    user.type(user.form().guitarVoicingLineEdit, "x02100");
    user.type(user.form().pianoVoicingLineEdit, "");
    user.click(user.form().updateChordButton);
    EXPECT_EQ(rowOf(user.form().chordTableView, 0), (QStringList{"A9", "x,0,2,1,0,0", "A,C♯,E,G"}));
    for (const Section& section : user.doc().sectionList) {
        for (const Block& block : section.blockList) {
            EXPECT_NE(block.chord->name, "A7");
        }
    }
    EXPECT_EQ(user.form().blockTableView->cell(2, 0), "A9");
    EXPECT_EQ(user.form().blockChordComboBox->itemText(1), "A9");

    // Both voicing fields empty: only the name changes.
    user.clickRow(user.form().chordTableView, 1);
    user.type(user.form().chordNameLineEdit, "D9");
    user.type(user.form().guitarVoicingLineEdit, "");
    user.type(user.form().pianoVoicingLineEdit, "");
    user.click(user.form().updateChordButton);
    EXPECT_EQ(rowOf(user.form().chordTableView, 1), (QStringList{"D9", "x,x,0,2,1,2", "D,F♯,A,C"}));

    // Removing E7: its blocks keep their lengths and notes, without a chord.
    user.clickRow(user.form().chordTableView, 2);
    user.click(user.form().removeChordButton);
    EXPECT_EQ(user.form().chordTableView->rowCount(), 2);
    const Block& first = user.doc().sectionList[0].blockList[0];
    EXPECT_EQ(first.chord, nullptr);
    EXPECT_EQ(first.length, 4);
    EXPECT_EQ(user.form().blockTableView->cell(0, 0), "");
    EXPECT_EQ(user.form().blockChordComboBox->count(), 3);
    EXPECT_EQ(user.modals().seen().size(), 0u);
}

TEST(Chords, TheGuitarDialogFillsTheField) {
    Driver user;
    user.showTab(Driver::Chords);
    user.modals().expect([](QWidget* modal) {
        auto* dialog = qobject_cast<GuitarDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->dialog->ELineEdit->setText("x");
        dialog->dialog->ALineEdit->setText("3");
        dialog->dialog->DLineEdit->setText("2");
        dialog->dialog->GLineEdit->setText("0");
        dialog->dialog->BLineEdit->setText("1");
        dialog->dialog->eLineEdit->setText("0");
        dialog->accept();
    });
    user.click(user.form().guitarVoicingButton);
    EXPECT_EQ(user.form().guitarVoicingLineEdit->text(), "x,3,2,0,1,0");
    user.modals().cancelDialog();
    user.click(user.form().guitarVoicingButton);
    EXPECT_EQ(user.form().guitarVoicingLineEdit->text(), "x,3,2,0,1,0");
}

TEST(Chords, AVoicingThatNoLongerParsesIsKeptAsTheModelHoldsIt) {
    test::TempDir dir;
    const auto path = dir / "commas.qbml";
    // A file may hold a six-character voicing whose marks are commas.
    test::writeText(path,
                    "<q><title>Commas</title><chords><chord><name>C</name>"
                    "<voicing instrument=\"guitar\">1,2,3,</voicing></chord></chords>"
                    "<section name=\"V\"><block><length>4</length><chord>C</chord></block>"
                    "</section></q>");
    Driver user(qpath(path));
    // The table shows what the model holds, and reading it back keeps it.
    user.clickTab(Driver::Song);
    EXPECT_EQ(user.modals().seen().size(), 0u);
    EXPECT_EQ(user.doc(), user.window().model().savedDocument());
    // Saving it says why it cannot, and writes nothing.
    user.modals().press(QMessageBox::Ok);
    user.trigger(user.form().actionSave);
    EXPECT_EQ(user.modals().seen().back().title, "Save failed");
    EXPECT_TRUE(user.modals().seen().back().informativeText.contains("comma"));

    // The table's cells are the model's own: they take no other text, and reading the form
    // keeps the voicing as the model holds it.
    MItemModel* rows = user.form().chordTableView->model;
    const QString shown = user.form().chordTableView->cell(0, 1);
    EXPECT_FALSE(rows->setData(rows->index(0, 1), "1,2"));
    EXPECT_EQ(user.form().chordTableView->cell(0, 1), shown);
    user.type(user.form().titleLineEdit, "Changed");
    const Document before = user.doc();
    user.clickTab(Driver::Song);
    EXPECT_EQ(user.doc(), before);
    EXPECT_TRUE(user.modals().allAnswered());
}

TEST(Sections, NamesMustBeGivenAndUnique) {
    Driver user;
    user.showTab(Driver::Sections);
    const auto add = [&](const QString& name) {
        user.type(user.form().sectionNameLineEdit, name);
        user.click(user.form().addSectionButton);
    };
    add("Verse");
    user.modals().press(QMessageBox::Ok);
    add("Verse");
    user.modals().press(QMessageBox::Ok);
    add("");
    add("verse");
    EXPECT_EQ(user.form().sectionTableView->rowCount(), 2);
    EXPECT_EQ(user.modals().titles(), (std::vector<QString>{"Unnamed section", "Unnamed section"}));
    EXPECT_EQ(user.form().sectionNameLineEdit->text(), "");

    // Renaming to its own name is refused; to a new one keeps the blocks.
    user.showTab(Driver::Blocks);
    user.type(user.form().blockLengthLineEdit, "4");
    user.click(user.form().addBlockButton);
    user.showTab(Driver::Sections);
    user.clickRow(user.form().sectionTableView, 0);
    user.modals().press(QMessageBox::Ok);
    user.click(user.form().updateSectionButton);
    EXPECT_EQ(user.modals().titles().size(), 3u);
    user.type(user.form().sectionNameLineEdit, "Chorus");
    user.click(user.form().updateSectionButton);
    EXPECT_EQ(user.doc().sectionList[0].name, "Chorus");
    EXPECT_EQ(user.doc().sectionList[0].blockList.size(), 1u);

    // Removing the section shown: the next one is shown.
    user.clickRow(user.form().sectionTableView, 0);
    user.click(user.form().removeSectionButton);
    ASSERT_EQ(user.doc().sectionList.size(), 1u);
    EXPECT_EQ(user.form().blockSectionComboBox->currentText(), "verse");
    EXPECT_EQ(user.window().shownSection(), 0u);
    user.clickRow(user.form().sectionTableView, 0);
    user.click(user.form().removeSectionButton);
    EXPECT_FALSE(user.window().shownSection());
    EXPECT_TRUE(user.modals().allAnswered());
}

TEST(Blocks, AreAddedUpdatedAndRemoved) {
    Driver user;
    addChord(user, "G", "", "G,B,D");
    user.showTab(Driver::Blocks);
    // Without a section the block buttons do nothing.
    user.type(user.form().blockLengthLineEdit, "4");
    user.click(user.form().addBlockButton);
    EXPECT_EQ(user.form().blockTableView->rowCount(), 0);

    user.showTab(Driver::Sections);
    user.type(user.form().sectionNameLineEdit, "Verse");
    user.click(user.form().addSectionButton);
    user.showTab(Driver::Blocks);
    user.form().blockChordComboBox->setCurrentText("G");
    user.type(user.form().blockLengthLineEdit, "4");
    user.type(user.form().blockNotesLineEdit, "soft");
    user.click(user.form().addBlockButton);
    user.type(user.form().blockLengthLineEdit, "1.5");
    user.click(user.form().addBlockButton);
    auto* table = user.form().blockTableView;
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(rowOf(table, 0), (QStringList{"G", "4.0", "soft"}));
    EXPECT_EQ(rowOf(table, 1), (QStringList{"G", "1.5", ""}));
    EXPECT_TRUE(user.form().blockLengthLineEdit->text().isEmpty());
    EXPECT_EQ(user.form().blockChordComboBox->currentText(), "G");  // the picker keeps its entry

    // Past 10,000 beats one block would cost more than any song needs.
    for (const char* refused : {"0", "", "four", "-1", "inf", "nan", "1e400", "10000.5"}) {
        user.type(user.form().blockLengthLineEdit, refused);
        user.modals().press(QMessageBox::Ok);
        user.click(user.form().addBlockButton);
        EXPECT_EQ(user.modals().titles().back(), "Block without valid length") << refused;
        EXPECT_EQ(user.form().blockLengthLineEdit->text(), refused);
    }
    EXPECT_EQ(table->rowCount(), 2);

    // Update replaces chord, length and notes together.
    user.clickRow(table, 0);
    EXPECT_EQ(user.form().blockNotesLineEdit->text(), "soft");
    user.form().blockChordComboBox->setCurrentIndex(0);
    user.type(user.form().blockLengthLineEdit, "2");
    user.type(user.form().blockNotesLineEdit, "");
    user.click(user.form().updateBlockButton);
    EXPECT_EQ(rowOf(table, 0), (QStringList{"", "2.0", ""}));

    // Remove leaves the fields as they were.
    user.clickRow(table, 1);
    user.click(user.form().removeBlockButton);
    EXPECT_EQ(table->rowCount(), 1);
    EXPECT_EQ(user.form().blockLengthLineEdit->text(), "1.5");
    EXPECT_TRUE(user.modals().allAnswered());
}

TEST(RoundTrip, ADocumentBuiltInTheEditorSavesReopensAndExportsAsTheToolRenders) {
    test::TempDir dir;
    Driver user;
    user.type(user.form().titleLineEdit, "Built by hand");
    user.type(user.form().composerLineEdit, "Someone");
    user.type(user.form().tempoLineEdit, "88");
    user.form().timeSignatureSpinBox->setValue(3);
    addChord(user, "Dm", "xx0231", "D,F,A");
    addChord(user, "Bb", "x13331", "Bb,D,F");
    user.showTab(Driver::Sections);
    for (const char* name : {"Verse", "Bridge"}) {
        user.type(user.form().sectionNameLineEdit, name);
        user.click(user.form().addSectionButton);
    }
    user.showTab(Driver::Blocks);
    for (const auto& [chord, length] : {std::pair{"Dm", "3"}, {"B♭", "6"}, {"None", "1.5"}}) {
        user.form().blockChordComboBox->setCurrentText(chord);
        user.type(user.form().blockLengthLineEdit, length);
        user.click(user.form().addBlockButton);
    }
    user.pickSection("Bridge");
    user.type(user.form().blockLengthLineEdit, "12");
    user.type(user.form().blockNotesLineEdit, "rit.");
    user.click(user.form().addBlockButton);

    const auto path = dir / "built.qbml";
    user.modals().chooseFile(qpath(path));
    user.trigger(user.form().actionSave);
    const Document built = user.doc();
    EXPECT_EQ(built.sectionList[0].blockList.size(), 3u);
    EXPECT_EQ(built.timeSignature, 3);

    user.trigger(user.form().actionNew);  // nothing unsaved: no question
    user.modals().chooseFile(qpath(path));
    user.trigger(user.form().actionOpen);
    EXPECT_EQ(user.doc(), built);

    const auto exported = dir / "built.pdf";
    user.modals().chooseFile(qpath(exported));
    user.trigger(user.form().actionSave_PDF);
    const auto rendered = dir / "rendered.pdf";
    const auto cli = test::run(QUILLBAR_CLI, {"render", path.string(), rendered.string()});
    ASSERT_EQ(cli.exitCode, 0) << cli.err;
    const test::PdfDocument a = test::readPdf(test::readText(exported));
    const test::PdfDocument b = test::readPdf(test::readText(rendered));
    ASSERT_EQ(a.pages.size(), b.pages.size());
    for (std::size_t p = 0; p < a.pages.size(); ++p) {
        ASSERT_EQ(a.pages[p].lines.size(), b.pages[p].lines.size());
        for (std::size_t i = 0; i < a.pages[p].lines.size(); ++i) {
            EXPECT_EQ(a.pages[p].lines[i].text, b.pages[p].lines[i].text);
            EXPECT_DOUBLE_EQ(a.pages[p].lines[i].x, b.pages[p].lines[i].x);
            EXPECT_DOUBLE_EQ(a.pages[p].lines[i].baseline, b.pages[p].lines[i].baseline);
        }
    }
    EXPECT_NE(a.pages[0].find("Built by hand"), nullptr);
    EXPECT_NE(a.pages[0].find("rit."), nullptr);
    EXPECT_TRUE(user.modals().allAnswered());
    EXPECT_EQ(user.modals().unexpected(), 0);
}

}  // namespace
}  // namespace quillbar
