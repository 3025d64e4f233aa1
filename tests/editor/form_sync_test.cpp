// Reading the form into the document and style, and the section picker.

#include <gtest/gtest.h>

#include "chart/renderer.h"
#include "editor/editor_driver.h"
#include "formats/formats.h"

namespace quillbar {
namespace {

using test::Driver;
using test::qpath;

TEST(FormSync, EmptyFieldsAndZerosAsTheFormMeansThem) {
    Driver user;
    user.type(user.form().titleLineEdit, "");
    user.type(user.form().subtitleLineEdit, "");
    user.type(user.form().tempoLineEdit, "");
    user.form().timeSignatureSpinBox->setValue(0);
    user.form().lineSpacingDoubleSpinBox->setValue(0);
    user.type(user.form().leftMarginLineEdit, "");
    user.type(user.form().topMarginLineEdit, "12.5");
    user.clickTab(Driver::Song);
    EXPECT_EQ(user.doc().title, "");
    EXPECT_FALSE(user.doc().subtitle);
    EXPECT_FALSE(user.doc().tempo);
    EXPECT_EQ(user.doc().timeSignature, 4);
    EXPECT_DOUBLE_EQ(user.window().model().style().lineSpacing, 1.15);
    EXPECT_DOUBLE_EQ(user.window().model().style().leftMargin, 10);
    EXPECT_DOUBLE_EQ(user.window().model().style().topMargin, 12.5);
    EXPECT_EQ(user.doc(), user.window().model().savedDocument());
}

TEST(FormSync, TextThatIsNotANumberKeepsTheStyleAndSaysSo) {
    Driver user;
    user.type(user.form().leftMarginLineEdit, "wide");
    user.type(user.form().beatWidthLineEdit, "-3");
    user.modals().press(QMessageBox::Ok);
    user.clickTab(Driver::Page);
    ASSERT_EQ(user.modals().seen().size(), 1u);
    EXPECT_EQ(user.modals().seen()[0].title, "Not a number");
    EXPECT_TRUE(user.modals().seen()[0].informativeText.contains("Left margin: \u201Cwide\u201D"));
    EXPECT_TRUE(user.modals().seen()[0].informativeText.contains("Beat width"));
    EXPECT_DOUBLE_EQ(user.window().model().style().leftMargin, 10);
    EXPECT_DOUBLE_EQ(user.window().model().style().unitWidth, 10);
}

TEST(FormSync, TheBeatWidthMustLeaveRoomForTwoBarsAcrossTheFrame) {
    struct Case {
        const char* unit;
        const char* right;
        const char* width;
        bool accepted;
        const char* maximum;
    };
    const Case cases[] = {
        {"mm", "10", "23", true, ""},
        {"mm", "10", "24", false, "23.75"},
        // The right margin narrows the frame the renderer draws in.
        {"mm", "60", "23", false, "17.5"},
        // The width is in the unit chosen, and so is the maximum.
        {"cm", "10", "10", false, "2.3750000000000004"},
        {"cm", "10", "2", true, ""},
    };
    for (const Case& c : cases) {
        Driver user;
        user.form().documentUnitsComboBox->setCurrentText(c.unit);
        user.type(user.form().rightMarginLineEdit, c.right);
        user.type(user.form().beatWidthLineEdit, c.width);
        if (!c.accepted) {
            user.modals().press(QMessageBox::Ok);
        }
        user.clickTab(Driver::Page);
        if (c.accepted) {
            EXPECT_EQ(user.modals().seen().size(), 0u) << c.width;
            EXPECT_DOUBLE_EQ(user.window().model().style().unitWidth, std::stod(c.width));
        } else {
            ASSERT_EQ(user.modals().seen().size(), 1u) << c.width;
            EXPECT_EQ(user.modals().seen()[0].title, "Out of range");
            EXPECT_EQ(
                user.modals().seen()[0].text,
                QString("Beat width is out of range. It can be a maximum of %1.").arg(c.maximum));
            EXPECT_DOUBLE_EQ(user.window().model().style().unitWidth, 10);
            // The field keeps the refused text, and the next read warns again.
            EXPECT_EQ(user.form().beatWidthLineEdit->text(), c.width);
            user.modals().press(QMessageBox::Ok);
            user.clickTab(Driver::Song);
            EXPECT_EQ(user.modals().seen().size(), 2u);
        }
        if (c.accepted) {
            // What was accepted can be drawn: two bars fit across the frame.
            Document song = user.doc();
            song.sectionList = {Section(std::vector<Block>(4, Block(4)), "V")};
            EXPECT_NO_THROW(Renderer(song, user.window().model().style()).stream()) << c.width;
        }
    }
}

TEST(FormSync, ReadsTheTablesBackInTheirNewOrder) {
    Driver user(test::examplePath("twelve-bar-blues.qbml"));
    const Document before = user.doc();
    // Drag the last section row to the top (the table's rows, moved as a drop does).
    auto* sections = user.form().sectionTableView;
    sections->model->moveRow({}, 2, {}, 0);
    user.clickTab(Driver::Song);
    ASSERT_EQ(user.doc().sectionList.size(), 3u);
    EXPECT_EQ(user.doc().sectionList[0], before.sectionList[2]);
    EXPECT_EQ(user.doc().sectionList[1], before.sectionList[0]);

    // Chords read from the table list guitar before piano.
    for (const ChordPtr& chord : user.doc().chordList) {
        EXPECT_EQ(chord->voicings.begin()->first, "guitar");
    }
}

TEST(FormSync, SectionsSharingANameKeepTheirOwnBlocks) {
    Driver user(test::examplePath("paper-lanterns.qbml"));
    const Document before = user.doc();
    ASSERT_EQ(before.sectionList[2].name, "Chorus");
    ASSERT_EQ(before.sectionList[4].name, "Chorus");
    ASSERT_NE(before.sectionList[2], before.sectionList[4]);
    // The section picker lists the name once.
    EXPECT_EQ(user.form().blockSectionComboBox->count(), 5);
    user.clickTab(Driver::Song);
    user.clickTab(Driver::Blocks);
    EXPECT_EQ(user.doc(), before);
    EXPECT_TRUE(user.window().saveWarning());  // nothing to save
}

TEST(FormSync, AChordNamedNoneIsStillAChord) {
    test::TempDir dir;
    const auto path = dir / "none.qbml";
    auto none = std::make_shared<Chord>("None", VoicingMap{{"piano", {"C"}}});
    writeDocument(Document({none}, {Section({Block(4), Block(4, none)}, "V")}, "Nones"), path);
    Driver user(qpath(path));
    EXPECT_EQ(user.form().blockChordComboBox->count(), 2);
    user.clickTab(Driver::Song);
    const auto& blocks = user.doc().sectionList[0].blockList;
    EXPECT_EQ(blocks[0].chord, nullptr);
    ASSERT_NE(blocks[1].chord, nullptr);
    EXPECT_EQ(blocks[1].chord->name, "None");

    // Picking the first entry means no chord; a row's "None" chord selects the second entry.
    user.showTab(Driver::Blocks);
    user.clickRow(user.form().blockTableView, 1);
    EXPECT_EQ(user.form().blockChordComboBox->currentIndex(), 1);
    user.clickRow(user.form().blockTableView, 0);
    EXPECT_EQ(user.form().blockChordComboBox->currentIndex(), 0);
    user.type(user.form().blockLengthLineEdit, "2");
    user.click(user.form().addBlockButton);
    EXPECT_EQ(user.doc().sectionList[0].blockList.back().chord, nullptr);
}

TEST(SectionPicker, StoresTheRowsShownBeforeAnotherSectionIsShown) {
    Driver user(test::examplePath("twelve-bar-blues.qbml"));
    user.showTab(Driver::Blocks);
    auto* blocks = user.form().blockTableView;
    ASSERT_EQ(user.form().blockSectionComboBox->currentText(), "Intro");
    const QString firstChord = blocks->cell(0, 0);
    const QString lastChord = blocks->cell(3, 0);
    // Drag the last block row to the top, then pick another section through the list.
    blocks->model->moveRow({}, 3, {}, 0);
    user.pickSection("Verse");
    EXPECT_EQ(blocks->rowCount(), 11);
    const auto& intro = user.doc().sectionList[0].blockList;
    EXPECT_EQ(intro[0].chord->name, lastChord.toStdString());
    EXPECT_EQ(intro[1].chord->name, firstChord.toStdString());

    // The same by a click on a section row, which changes the picker without opening it.
    blocks->model->moveRow({}, 10, {}, 0);
    user.showTab(Driver::Sections);
    user.clickRow(user.form().sectionTableView, 2);
    EXPECT_EQ(user.form().blockSectionComboBox->currentText(), "Last chorus");
    EXPECT_EQ(user.form().sectionNameLineEdit->text(), "Last chorus");
    const auto& verse = user.doc().sectionList[1].blockList;
    EXPECT_EQ(verse.front().length, 2);  // the last block of the verse, now first
}

TEST(SectionPicker, ComesBackToTheFirstSectionAfterSectionEdits) {
    Driver user(test::examplePath("twelve-bar-blues.qbml"));
    user.form().blockSectionComboBox->setCurrentText("Verse");
    user.showTab(Driver::Sections);
    user.type(user.form().sectionNameLineEdit, "Coda");
    user.click(user.form().addSectionButton);
    EXPECT_EQ(user.form().blockSectionComboBox->currentText(), "Intro");
    EXPECT_EQ(user.window().shownSection(), 0u);
    EXPECT_EQ(user.form().sectionTableView->rowCount(), 4);
    EXPECT_TRUE(user.form().sectionNameLineEdit->text().isEmpty());
}

}  // namespace
}  // namespace quillbar
