// ChordPro songs in the editor: opened as imports, exported from File ▸ Export, and the Suggest
// button that fills a chord's voicings from the built-in table.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QStatusBar>

#include "editor/editor_driver.h"
#include "formats/chordpro/reader.h"
#include "formats/formats.h"

namespace quillbar {
namespace {

using test::Driver;
using test::Modals;
using test::qpath;
using test::readText;
using test::TempDir;
using test::writeText;

// Two grids, one chord defined with both voicings, three played without any, and a lyricist the
// chart cannot keep.
const char* const harbourSong = R"({title: Harbour Lights}
{composer: Ida Marsh}
{time: 4/4}
{lyricist: Ida Marsh}
{define: D base-fret 1 frets x x 0 2 3 2 keys 0 4 7}

{start_of_grid label="Verse"}
| G . . . | Am7 . . . |
{end_of_grid}

{start_of_grid label="Chorus"}
| C . D . | G . . . |
{end_of_grid}
)";

// Answers a file dialog with `path`, noting its file types.
Modals::Answer choose(const QString& path, QStringList* filters = nullptr) {
    return test::answerFileDialog(path, [filters](QFileDialog& dialog) {
        if (filters != nullptr) {
            *filters = dialog.nameFilters();
        }
    });
}

QStringList rowOf(MTableView* table, int row) {
    QStringList cells;
    for (int column = 0; column < table->model->columnCount(); ++column) {
        cells << table->cell(row, column);
    }
    return cells;
}

class ChordProEditor : public ::testing::Test {
  protected:
    void SetUp() override { test::resetSettings(); }
    TempDir dir;
};

TEST_F(ChordProEditor, OpensASongAsAnImportAndSaysWhatWasNotKept) {
    // The extension in any letter case.
    const auto song = dir / "Harbour.Cho";
    writeText(song, harbourSong);
    Driver user;
    QStringList filters;
    user.modals().expect(choose(qpath(song), &filters));
    user.modals().press(QMessageBox::Ok);
    user.trigger(user.form().actionOpen);

    ASSERT_FALSE(filters.isEmpty());
    EXPECT_TRUE(filters.front().startsWith("All Quillbar files ("));
    for (const char* pattern :
         {"*.qbml", "*.qbma", "*.cho", "*.chopro", "*.chordpro", "*.crd", "*.pro"}) {
        EXPECT_TRUE(filters.front().contains(pattern)) << pattern;
    }
    EXPECT_TRUE(filters.contains("ChordPro files (*.cho *.chopro *.chordpro *.crd *.pro)"));
    EXPECT_TRUE(filters.contains("Quillbar Macro files (*.qbma)"));

    // The song is in the form...
    EXPECT_EQ(user.form().titleLineEdit->text(), "Harbour Lights");
    EXPECT_EQ(user.form().composerLineEdit->text(), "Ida Marsh");
    auto* chords = user.form().chordTableView;
    ASSERT_EQ(chords->rowCount(), 4);
    EXPECT_EQ(rowOf(chords, 0), (QStringList{"D", "x,x,0,2,3,2", "D,F\u266F,A"}));
    EXPECT_EQ(rowOf(chords, 2), (QStringList{"Am7", "", ""}));
    auto* sections = user.form().sectionTableView;
    ASSERT_EQ(sections->rowCount(), 2);
    EXPECT_EQ(sections->cell(0, 0), "Verse");
    EXPECT_EQ(sections->cell(1, 0), "Chorus");
    EXPECT_EQ(user.doc().sectionList[1].blockList.size(), 3u);
    EXPECT_EQ(user.window().windowTitle(), QString("Quillbar \u2013\u00A0Harbour.Cho"));

    // ...and then the notes of the import, in one box naming the file.
    ASSERT_EQ(user.modals().seen().size(), 2u);
    const test::SeenBox& notes = user.modals().seen().back();
    EXPECT_EQ(notes.title, "Imported with notes");
    EXPECT_TRUE(notes.text.contains("Harbour.Cho")) << notes.text.toStdString();
    EXPECT_TRUE(notes.informativeText.contains("{lyricist: Ida Marsh}"))
        << notes.informativeText.toStdString();
    EXPECT_TRUE(user.window().recentDocuments().paths().contains(qpath(song)));

    // Save never writes over the song: it asks for a path, and refuses a ChordPro one.
    user.type(user.form().titleLineEdit, "Harbour Lights Again");
    const auto asChordPro = dir / "again.cho";
    user.modals().expect(choose(qpath(asChordPro)));
    user.modals().press(QMessageBox::Ok);
    user.trigger(user.form().actionSave);
    EXPECT_EQ(user.modals().titles().back(), "Not a Quillbar document");
    EXPECT_FALSE(std::filesystem::exists(asChordPro));
    const auto saved = dir / "harbour.qbml";
    user.modals().expect(choose(qpath(saved)));
    user.trigger(user.form().actionSave);
    EXPECT_EQ(readText(song), harbourSong);
    EXPECT_EQ(readDocument(saved).document.title, "Harbour Lights Again");
    EXPECT_EQ(*user.window().model().filePath(), qpath(saved));
    EXPECT_TRUE(user.modals().allAnswered());
    EXPECT_EQ(user.modals().unexpected(), 0);
}

TEST_F(ChordProEditor, ASongGivenAtStartUpSaysItsNotesOnceTheWindowIsShown) {
    const auto song = dir / "harbour.crd";
    writeText(song, harbourSong);
    Modals modals;
    modals.press(QMessageBox::Ok);
    const std::unique_ptr<DocumentWindow> window = test::makeWindow(qpath(song));
    QApplication::processEvents();
    EXPECT_TRUE(modals.seen().empty());
    window->show();
    for (int i = 0; i < 200 && modals.seen().empty(); ++i) {
        QTest::qWait(10);
    }
    ASSERT_EQ(modals.seen().size(), 1u);
    EXPECT_EQ(modals.seen()[0].title, "Imported with notes");
    EXPECT_EQ(window->form().titleLineEdit->text(), "Harbour Lights");
    EXPECT_EQ(*window->model().filePath(), qpath(song));
}

TEST_F(ChordProEditor, ASongThatCannotBeReadChangesNothing) {
    const auto broken = dir / "broken.chopro";
    writeText(broken, "{title: Broken}\n{start_of_grid}\n| G . . . |\n");
    Driver user(test::examplePath("paper-lanterns.qbml"));
    const Document before = user.doc();
    user.modals().expect(choose(qpath(broken)));
    user.modals().press(QMessageBox::Ok);
    user.trigger(user.form().actionOpen);
    ASSERT_EQ(user.modals().seen().size(), 2u);
    const test::SeenBox& box = user.modals().seen().back();
    EXPECT_EQ(box.title, "File cannot be opened");
    EXPECT_TRUE(box.text.contains("broken.chopro")) << box.text.toStdString();
    // The reader's own reason, with its line.
    EXPECT_TRUE(box.informativeText.contains("broken.chopro, line"))
        << box.informativeText.toStdString();
    EXPECT_EQ(user.doc(), before);
    EXPECT_EQ(*user.window().model().filePath(), test::examplePath("paper-lanterns.qbml"));
    EXPECT_FALSE(user.window().recentDocuments().paths().contains(qpath(broken)));
}

TEST_F(ChordProEditor, ExportWritesASongThatReadsBackAsTheDocument) {
    Driver user(test::examplePath("paper-lanterns.qbml"));
    // A name without an extension gets .cho.
    QStringList filters;
    user.modals().expect(choose(qpath(dir / "lanterns"), &filters));
    user.trigger(user.form().actionExportChordPro);
    EXPECT_EQ(filters, QStringList{"ChordPro files (*.cho *.chopro *.chordpro *.crd *.pro)"});
    const auto written = dir / "lanterns.cho";
    ASSERT_TRUE(std::filesystem::exists(written));
    Report readBack;
    EXPECT_EQ(readChordPro(readText(written), "lanterns.cho", readBack), user.doc());
    EXPECT_TRUE(readBack.empty());
    // Exporting is not saving: the document keeps its file and its saved state.
    EXPECT_EQ(*user.window().model().filePath(), test::examplePath("paper-lanterns.qbml"));
    EXPECT_FALSE(user.window().model().isModified());
    EXPECT_EQ(user.modals().seen().size(), 1u);

    // What a grid cannot hold is said in a box; the rest is written.
    user.showTab(Driver::Blocks);
    user.clickRow(user.form().blockTableView, 0);
    user.type(user.form().blockNotesLineEdit, "let ring");
    user.click(user.form().updateBlockButton);
    user.modals().expect(choose(qpath(written)));
    user.modals().press(QMessageBox::Ok);
    user.trigger(user.form().actionExportChordPro);
    ASSERT_EQ(user.modals().seen().size(), 3u);
    const test::SeenBox& notes = user.modals().seen().back();
    EXPECT_EQ(notes.title, "Exported with notes");
    EXPECT_TRUE(notes.informativeText.contains("let ring")) << notes.informativeText.toStdString();
    EXPECT_NE(readText(written).find("{title: Paper Lanterns}"), std::string::npos);
    EXPECT_TRUE(user.modals().allAnswered());
}

TEST_F(ChordProEditor, ExportRefusesTheSongBeingEdited) {
    const auto song = dir / "harbour.cho";
    writeText(song, harbourSong);
    Driver user;
    user.modals().expect(choose(qpath(song)));
    user.modals().press(QMessageBox::Ok);  // the import's notes
    user.trigger(user.form().actionOpen);
    user.modals().expect(choose(qpath(song)));
    user.modals().press(QMessageBox::Ok);
    user.trigger(user.form().actionExportChordPro);
    EXPECT_EQ(user.modals().titles().back(), "Export failed");
    EXPECT_TRUE(user.modals().seen().back().informativeText.contains("harbour.cho"));
    EXPECT_EQ(readText(song), harbourSong);
    EXPECT_TRUE(user.modals().allAnswered());
}

TEST_F(ChordProEditor, SuggestFillsTheChordBeingEditedAsOneStep) {
    const auto song = dir / "harbour.cho";
    writeText(song, harbourSong);
    Driver user;
    user.modals().expect(choose(qpath(song)));
    user.modals().press(QMessageBox::Ok);
    user.trigger(user.form().actionOpen);
    user.showTab(Driver::Chords);
    QPushButton* suggest = user.form().suggestVoicingButton;
    EXPECT_FALSE(suggest->isEnabled());

    // Am7, as the song played it without voicings: the row and the fields take the table's.
    auto* chords = user.form().chordTableView;
    user.clickRow(chords, 2);
    EXPECT_TRUE(suggest->isEnabled());
    user.click(suggest);
    const QStringList suggested{"Am7", "x,0,2,0,1,0", "A,C,E,G"};
    EXPECT_EQ(user.form().guitarVoicingLineEdit->text(), suggested[1]);
    EXPECT_EQ(user.form().pianoVoicingLineEdit->text(), suggested[2]);
    EXPECT_EQ(rowOf(chords, 2), suggested);
    // Shared with the blocks that play it, which the chart draws.
    EXPECT_TRUE(user.doc().sectionList[0].blockList[1].chord->voicings.contains("guitar"));
    EXPECT_TRUE(user.window().model().isModified());
    EXPECT_EQ(user.form().actionUndo->text(), "&Undo Suggest Voicings Am7");

    // One Undo takes back the document, the table and the fields; Redo puts all back.
    user.trigger(user.form().actionUndo);
    EXPECT_EQ(rowOf(chords, 2), (QStringList{"Am7", "", ""}));
    EXPECT_EQ(user.form().guitarVoicingLineEdit->text(), "");
    EXPECT_EQ(user.form().pianoVoicingLineEdit->text(), "");
    EXPECT_FALSE(user.window().model().isModified());
    user.trigger(user.form().actionRedo);
    EXPECT_EQ(rowOf(chords, 2), suggested);
    EXPECT_EQ(user.form().guitarVoicingLineEdit->text(), suggested[1]);
    user.trigger(user.form().actionUndo);

    // A chord not yet in the song: the fields alone, until Add.
    user.type(user.form().chordNameLineEdit, "Em");
    const int steps = user.window().model().undoStack().count();
    user.click(suggest);
    EXPECT_EQ(user.form().guitarVoicingLineEdit->text(), "0,2,2,0,0,0");
    EXPECT_EQ(user.form().pianoVoicingLineEdit->text(), "E,G,B");
    EXPECT_EQ(user.window().model().undoStack().count(), steps);
    EXPECT_FALSE(user.window().model().isModified());
    user.click(user.form().addChordButton);
    ASSERT_EQ(chords->rowCount(), 5);
    EXPECT_EQ(rowOf(chords, 4), (QStringList{"Em", "0,2,2,0,0,0", "E,G,B"}));
    user.trigger(user.form().actionUndo);
    EXPECT_EQ(chords->rowCount(), 4);
    EXPECT_TRUE(user.modals().allAnswered());
}

TEST_F(ChordProEditor, SuggestLeavesWhatTheTableCannotFill) {
    Driver user(test::examplePath("paper-lanterns.qbml"));
    user.showTab(Driver::Chords);
    const Document before = user.doc();
    const int steps = user.window().model().undoStack().count();
    struct Case {
        const char* name;
        const char* guitar;  // the fields after Suggest, which start as "keep", "C,E,G"
        const char* piano;
        const char* message;
    };
    const Case cases[] = {
        {"C13", "keep", "C,E,G", "No voicings to suggest for C13"},
        {"H7", "keep", "C,E,G", "No voicings to suggest for H7"},
        {"Bridge", "keep", "C,E,G", "No voicings to suggest for Bridge: it is not a chord's name"},
        {"Gsus#11", "keep", "C,E,G", "No voicings to suggest for Gsus\u266F11"},
        // A slash chord has a piano voicing with its bass below, and no guitar shape.
        {"D/F#", "keep", "F\u266F,D,F\u266F,A", "slash chords"},
    };
    for (const Case& c : cases) {
        user.type(user.form().chordNameLineEdit, c.name);
        user.type(user.form().guitarVoicingLineEdit, "keep");
        user.type(user.form().pianoVoicingLineEdit, "C,E,G");
        user.click(user.form().suggestVoicingButton);
        EXPECT_EQ(user.form().guitarVoicingLineEdit->text(), c.guitar) << c.name;
        EXPECT_EQ(user.form().pianoVoicingLineEdit->text(), c.piano) << c.name;
        EXPECT_TRUE(user.window().statusBar()->currentMessage().contains(c.message))
            << c.name << ": " << user.window().statusBar()->currentMessage().toStdString();
    }
    EXPECT_EQ(user.doc(), before);
    EXPECT_EQ(user.window().model().undoStack().count(), steps);
    user.type(user.form().chordNameLineEdit, "");
    EXPECT_FALSE(user.form().suggestVoicingButton->isEnabled());
    EXPECT_EQ(user.modals().seen().size(), 0u);
}

}  // namespace
}  // namespace quillbar
