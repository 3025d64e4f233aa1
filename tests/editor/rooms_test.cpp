// Each room of the window on its own: the main form set up on a bare main window, one room built
// on its widgets and an editing model, doing its main job as a user does.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMainWindow>
#include <QMimeData>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <cstdlib>

#include "editor/application.h"
#include "editor/block_editor.h"
#include "editor/chart_export.h"
#include "editor/chord_editor.h"
#include "editor/chord_names_menu.h"
#include "editor/document_files.h"
#include "editor/gui_support.h"
#include "editor/page_settings.h"
#include "editor/preview_pane.h"
#include "editor/section_editor.h"
#include "editor/song_fields.h"
#include "editor/transport_bar.h"
#include "support/pdf_reader.h"
#include "support/temp_dir.h"
#include "ui_mainwindow.h"

namespace quillbar {
namespace {

// The form on a plain main window, with the model and what every room is given.
struct Bare {
    QMainWindow window;
    Ui::MainWindow form;
    EditingModel model;
    QStatusBar& status;
    FieldMarks marks;
    test::Modals modals;

    explicit Bare(Document doc = {})
        : model(std::move(doc), Style{}), status(*window.statusBar()), marks(status) {
        test::resetSettings();
        form.setupUi(&window);
    }
    void show() {
        window.resize(1200, 800);
        window.show();
        QApplication::processEvents();
    }
    void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    void clickRow(QTableView* table, int row) {
        const QRect cell = table->visualRect(table->model()->index(row, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Row `from` dropped before row `to`, as the table's drag does.
    static bool drag(MTableView* table, int from, int to) {
        std::unique_ptr<QMimeData> data(table->model->mimeData({table->model->index(from, 0)}));
        return table->model->dropMimeData(data.get(), Qt::MoveAction, to, 0, {});
    }
    QString undoText() { return model.undoStack().undoText(); }
};

Document twoSections() {
    const auto c = std::make_shared<Chord>("C");
    const auto g = std::make_shared<Chord>("G");
    return Document({c, g}, {Section({Block(4, c), Block(4, g, "walk")}, "Intro"),
                             Section({Block(2, g)}, "Verse")});
}

TEST(Rooms, SongFieldsWriteTheSongAsTheyAreTyped) {
    Bare bare;
    SongFields room(SongFields::of(bare.form), bare.model, bare.status);
    bare.show();
    bare.type(bare.form.titleLineEdit, "Alone");
    EXPECT_EQ(bare.model.document().title, "Alone");
    EXPECT_EQ(bare.undoText(), "Edit Title");
    bare.form.keyComboBox->setCurrentText("E♭");
    bare.form.capoSpinBox->setValue(2);
    ASSERT_TRUE(bare.model.document().key);
    EXPECT_EQ(music::keyName(*bare.model.document().key), "E♭");
    EXPECT_EQ(bare.model.document().capo, 2);

    // Shown from the model, without a step of its own.
    bare.model.apply("Edit Tempo", [](Document& doc, Style&) { doc.tempo = "120"; });
    const int steps = bare.model.undoStack().count();
    room.show();
    EXPECT_EQ(bare.form.tempoLineEdit->text(), "120");
    EXPECT_EQ(bare.model.undoStack().count(), steps);
    Document read;
    room.read(read);
    EXPECT_EQ(read.title, "Alone");
    EXPECT_EQ(read.tempo, "120");
    EXPECT_EQ(read.capo, 2);
}

TEST(Rooms, PageSettingsChangeTheStyleAndMarkWhatTheyRefuse) {
    Bare bare(twoSections());
    PageSettings room(PageSettings::of(bare.form), bare.model, bare.status, bare.marks);
    bare.show();
    EXPECT_EQ(room.selectedPageSize(), "A4");
    bare.form.pageSizeComboBox->setCurrentText("Letter");
    EXPECT_EQ(bare.model.style().pageSize, (PageSize{612, 792}));
    EXPECT_EQ(bare.undoText(), "Change Page Size");

    // The guitar chart: chord boxes unless tablature lines are chosen, a step undone as any.
    QComboBox* guitar = bare.form.guitarChartComboBox;
    EXPECT_EQ(guitar->currentText(), "Chord boxes");
    guitar->setCurrentText("Tablature lines");
    EXPECT_EQ(bare.model.style().guitarChart, GuitarChartStyle::Lines);
    EXPECT_EQ(bare.undoText(), "Change Guitar Chart");
    bare.model.undoStack().undo();
    EXPECT_EQ(bare.model.style().guitarChart, GuitarChartStyle::Boxes);
    room.show();
    EXPECT_EQ(guitar->currentText(), "Chord boxes");

    bare.type(bare.form.leftMarginLineEdit, "abc");
    EXPECT_DOUBLE_EQ(bare.model.style().leftMargin, 10);
    EXPECT_TRUE(bare.marks.marked(bare.form.leftMarginLineEdit));
    EXPECT_TRUE(bare.status.currentMessage().contains("not a number"));
    bare.type(bare.form.leftMarginLineEdit, "15");
    EXPECT_DOUBLE_EQ(bare.model.style().leftMargin, 15);
    EXPECT_FALSE(bare.marks.marked(bare.form.leftMarginLineEdit));

    // Two bars of four beats of 99 mm do not fit across a Letter page.
    bare.type(bare.form.beatWidthLineEdit, "99");
    EXPECT_TRUE(bare.marks.marked(bare.form.beatWidthLineEdit));
    EXPECT_DOUBLE_EQ(bare.model.style().unitWidth, 10);
}

TEST(Rooms, TheChordEditorAddsUpdatesMovesAndRemovesChords) {
    Bare bare;
    ChordEditor room(ChordEditor::of(bare.form), bare.model, bare.status, bare.marks);
    QSignalSpy names(&room, &ChordEditor::chordsChanged);
    bare.show();
    for (const auto& [name, guitar] : {std::pair{"Am", "x02210"}, {"F", "133211"}}) {
        bare.type(bare.form.chordNameLineEdit, name);
        bare.type(bare.form.guitarVoicingLineEdit, guitar);
        bare.click(bare.form.addChordButton);
    }
    ChordTableView* table = bare.form.chordTableView;
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->cell(0, 1), "x,0,2,2,1,0");
    EXPECT_EQ(bare.undoText(), "Add Chord F");

    bare.clickRow(table, 0);
    EXPECT_EQ(bare.form.chordNameLineEdit->text(), "Am");
    bare.type(bare.form.chordNameLineEdit, "Am7");
    bare.type(bare.form.guitarVoicingLineEdit, "");
    bare.click(bare.form.updateChordButton);
    EXPECT_EQ(bare.model.document().chordList[0]->name, "Am7");
    EXPECT_EQ(table->cell(0, 1), "x,0,2,2,1,0");

    ASSERT_TRUE(Bare::drag(table, 1, 0));
    EXPECT_EQ(bare.undoText(), "Move Chord");
    EXPECT_EQ(table->cell(0, 0), "F");
    EXPECT_EQ(bare.model.document().chordList[1]->name, "Am7");

    bare.clickRow(table, 0);
    bare.click(bare.form.removeChordButton);
    ASSERT_EQ(bare.model.document().chordList.size(), 1u);
    EXPECT_EQ(bare.undoText(), "Remove Chord F");
    QApplication::processEvents();
    // Add, Add, Update, the drag and Remove each change the names the picker lists.
    EXPECT_EQ(names.count(), 5);
}

TEST(Rooms, TheSectionEditorAddsRenamesAndRemovesSections) {
    Bare bare;
    SectionEditor room(SectionEditor::of(bare.form), bare.model, bare.status);
    QSignalSpy changed(&room, &SectionEditor::sectionsChanged);
    QSignalSpy picked(&room, &SectionEditor::sectionPicked);
    bare.show();
    for (const char* name : {"Verse", "Chorus"}) {
        bare.type(bare.form.sectionNameLineEdit, name);
        bare.click(bare.form.addSectionButton);
    }
    EXPECT_EQ(bare.form.sectionTableView->rowCount(), 2);
    EXPECT_EQ(changed.count(), 2);

    bare.clickRow(bare.form.sectionTableView, 1);
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).toString(), "Chorus");
    bare.form.sectionTimeSignatureSpinBox->setValue(3);
    EXPECT_EQ(bare.model.document().sectionList[1].timeSignature, 3);
    bare.type(bare.form.sectionNameLineEdit, "Bridge");
    bare.click(bare.form.updateSectionButton);
    EXPECT_EQ(bare.model.document().sectionList[1].name, "Bridge");
    EXPECT_EQ(bare.model.document().sectionList[1].timeSignature, 3);

    bare.clickRow(bare.form.sectionTableView, 0);
    bare.click(bare.form.removeSectionButton);
    ASSERT_EQ(bare.model.document().sectionList.size(), 1u);
    EXPECT_EQ(bare.undoText(), "Remove Section Verse");
    EXPECT_EQ(changed.count(), 4);
}

TEST(Rooms, TheBlockEditorEditsTheBlocksOfTheSectionItShows) {
    Bare bare(twoSections());
    BlockEditor room(BlockEditor::of(bare.form), bare.model, bare.status, bare.marks);
    bare.show();
    EXPECT_EQ(bare.form.blockSectionComboBox->currentText(), "Intro");
    EXPECT_EQ(room.shownSection(), 0u);
    EXPECT_EQ(bare.form.blockTableView->rowCount(), 2);
    EXPECT_EQ(bare.form.blockChordComboBox->count(), 3);  // None, C, G

    room.showSection("Verse");
    EXPECT_EQ(room.shownSection(), 1u);
    bare.form.blockChordComboBox->setCurrentText("C");
    bare.type(bare.form.blockLengthLineEdit, "3");
    bare.click(bare.form.addBlockButton);
    // Read anew each time: undo puts another copy of the document in place.
    const auto verse = [&bare] { return bare.model.document().sectionList[1].blockList; };
    ASSERT_EQ(verse().size(), 2u);
    EXPECT_EQ(verse()[1].chord->name, "C");
    EXPECT_FALSE(verse()[1].notes);
    EXPECT_EQ(bare.form.blockTableView->cell(1, 1), "3.0");

    // The selected block's marks, each a step.
    EXPECT_FALSE(bare.form.blockFormGroupBox->isEnabled());
    bare.clickRow(bare.form.blockTableView, 1);
    EXPECT_EQ(bare.form.blockLengthLineEdit->text(), "3.0");
    ASSERT_TRUE(bare.form.blockFormGroupBox->isEnabled());
    bare.click(bare.form.blockSegnoCheckBox);
    EXPECT_TRUE(verse()[1].marks.segno);
    EXPECT_EQ(bare.undoText(), "Set Segno");

    // A drag moves the block with its marks, as one step that Undo takes back.
    const int steps = bare.model.undoStack().count();
    ASSERT_TRUE(Bare::drag(bare.form.blockTableView, 1, 0));
    EXPECT_EQ(bare.model.undoStack().count(), steps + 1);
    EXPECT_EQ(bare.undoText(), "Move Block");
    EXPECT_TRUE(verse()[0].marks.segno);
    EXPECT_EQ(verse()[0].chord->name, "C");
    bare.model.undoStack().undo();
    EXPECT_TRUE(verse()[1].marks.segno);
    EXPECT_EQ(bare.form.blockTableView->cell(0, 0), "G");

    // Refilled after an undo, the fields keep what they held, the chord picked among them.
    bare.form.blockChordComboBox->setCurrentText("G");
    bare.type(bare.form.blockLengthLineEdit, "1.5");
    bare.model.undoStack().undo();
    room.show();
    EXPECT_EQ(bare.form.blockChordComboBox->currentText(), "G");
    EXPECT_EQ(bare.form.blockLengthLineEdit->text(), "1.5");
}

TEST(Rooms, DocumentFilesSaveOpenAndRememberTheDocument) {
    test::TempDir dir;
    Bare bare(twoSections());
    int formsRead = 0;
    int documentsShown = 0;
    DocumentFiles files(DocumentFiles::of(bare.form),
                        {[&] { ++formsRead; }, [&] { ++documentsShown; }}, bare.model, bare.status);
    files.setDialogOptions(QFileDialog::DontUseNativeDialog);
    QSignalSpy paths(&files, &DocumentFiles::pathChanged);
    bare.show();
    bare.model.apply("Edit Title", [](Document& doc, Style&) { doc.title = "Kept"; });

    const QString path = QString::fromStdString((dir / "kept.qbml").string());
    bare.modals.chooseFile(path);
    files.save();
    EXPECT_EQ(formsRead, 1);
    EXPECT_FALSE(bare.model.isModified());
    EXPECT_EQ(bare.model.filePath(), path);
    EXPECT_EQ(readDocument(dir / "kept.qbml").document.title, "Kept");

    files.newDocument();  // nothing unsaved: no question
    EXPECT_EQ(bare.model.document(), Document{});
    files.open(path);
    EXPECT_EQ(bare.model.document().title, "Kept");
    EXPECT_EQ(documentsShown, 2);
    EXPECT_EQ(paths.count(), 3);
    EXPECT_EQ(files.recent().paths().front(), path);
    EXPECT_EQ(bare.form.menuOpenRecent->actions().size(), 1);
    EXPECT_TRUE(bare.modals.allAnswered());
}

TEST(Rooms, ChartExportWritesTheChartThePreviewShows) {
    test::TempDir dir;
    Document song = twoSections();
    song.title = "Exported Alone";
    Bare bare(song);
    int rendered = 0;
    ChartExport chart(bare.form.tabWidget, {nullptr, [&] { ++rendered; }}, bare.model, bare.status);
    chart.setDialogOptions(QFileDialog::DontUseNativeDialog);
    bare.show();
    bare.modals.chooseFile(QString::fromStdString((dir / "alone.pdf").string()));
    chart.exportChart("pdf");
    EXPECT_EQ(rendered, 1);
    const test::PdfDocument pdf = test::readPdf(test::readText(dir / "alone.pdf"));
    ASSERT_EQ(pdf.pages.size(), 1u);
    EXPECT_NE(pdf.pages[0].find("Exported Alone"), nullptr);
    EXPECT_TRUE(bare.modals.allAnswered());
}

TEST(Rooms, ChordNamesAreAWayOfViewingNotAStep) {
    Bare bare(twoSections());
    ChordNamesMenu menu(bare.form.menuView, bare.model, bare.status);
    auto* nashville = bare.window.findChild<QAction*>("actionNames_nashville");
    ASSERT_NE(nashville, nullptr);
    nashville->trigger();
    EXPECT_EQ(bare.model.chartView().names, music::NameStyle::Nashville);
    EXPECT_EQ(bare.model.undoStack().count(), 0);
    EXPECT_FALSE(bare.model.isModified());
    EXPECT_EQ(gui::settings().value("chordNames").toString(), "nashville");
    // The numbers need a key: the one they were counted in is said.
    EXPECT_TRUE(bare.status.currentMessage().contains("numbered in C"))
        << bare.status.currentMessage().toStdString();
}

TEST(Rooms, ThePreviewSaysWhyALiveRenderFailedUntilOneSucceeds) {
    Bare bare(twoSections());
    PreviewPane pane(*bare.form.pdfArea, bare.model, bare.status);
    bare.show();
    pane.renderNow();
    ASSERT_TRUE(pane.lastPreview());
    const QByteArray good = *pane.lastPreview();

    // A top margin below the bottom of an A4 page leaves no room for the chart.
    bare.model.apply("Edit Top margin", [](Document&, Style& style) { style.topMargin = 400; });
    QTRY_VERIFY_WITH_TIMEOUT(bare.status.currentMessage().startsWith("Preview not updated: "),
                             20000);
    EXPECT_EQ(pane.failure(), bare.status.currentMessage());
    EXPECT_EQ(*pane.lastPreview(), good);
    EXPECT_EQ(bare.form.pdfArea->pdf(), good);

    bare.model.apply("Edit Top margin", [](Document&, Style& style) { style.topMargin = 12; });
    QTRY_VERIFY_WITH_TIMEOUT(*pane.lastPreview() != good, 20000);
    EXPECT_TRUE(bare.status.currentMessage().isEmpty());
    EXPECT_TRUE(pane.failure().isEmpty());
    EXPECT_TRUE(bare.modals.allAnswered());
}

// A message shown before the window is (one about the document opened) takes the place of the
// transport's line, and the line comes back when the message goes.
TEST(Rooms, TheTransportsLineMakesWayForAMessageShownBeforeTheWindow) {
    ::setenv("QUILLBAR_AUDIO_DRIVER", "none", 1);
    Bare bare(twoSections());
    TransportBar bar(
        bare.model, *bare.form.pdfArea, bare.status, [] { return std::nullopt; }, &bare.window);
    QTRY_VERIFY_WITH_TIMEOUT(!bar.unavailable().isEmpty(), 20000);
    auto* line = bare.status.findChild<QLabel*>("transportStatus");
    ASSERT_TRUE(line);
    bare.status.showMessage("The guitar voicing of chord E7#9 cannot be fingered");
    bare.show();
    EXPECT_FALSE(line->isVisible());
    bare.status.clearMessage();
    EXPECT_TRUE(line->isVisible());
}

TEST(Rooms, TheTransportPlaysTheSongToItsEndAndRestsAtItsStart) {
    test::TempDir dir;
    const auto wav = dir / "out.wav";
    ::setenv("QUILLBAR_AUDIO_DRIVER", "file", 1);
    ::setenv("QUILLBAR_AUDIO_FILE", wav.c_str(), 1);
    Document song = twoSections();
    song.tempo = "600";
    Bare bare(song);
    TransportBar bar(
        bare.model, *bare.form.pdfArea, bare.status, [] { return std::nullopt; }, &bare.window);
    ::setenv("QUILLBAR_AUDIO_DRIVER", "none", 1);
    bare.show();
    QTRY_VERIFY_WITH_TIMEOUT(bar.player() || !bar.unavailable().isEmpty(), 20000);
    ASSERT_TRUE(bar.player()) << bar.unavailableDetails().toStdString();
    EXPECT_DOUBLE_EQ(bar.findChild<QDoubleSpinBox*>("transportTempo")->value(), 600);
    bar.findChild<QComboBox*>("transportCountIn")->setCurrentIndex(0);
    std::vector<std::pair<std::size_t, std::size_t>> heard;
    QObject::connect(&bar, &TransportBar::positionChanged, [&] {
        const auto cursor = bare.form.pdfArea->cursor();
        if (bar.state() != play::Position::State::Stopped && cursor &&
            (heard.empty() || heard.back() != *cursor)) {
            heard.push_back(*cursor);
        }
    });
    bar.findChild<QAction*>("transportPlay")->trigger();
    EXPECT_EQ(bar.state(), play::Position::State::Playing);
    QTRY_VERIFY_WITH_TIMEOUT(bar.state() == play::Position::State::Stopped, 30000);
    const std::vector<std::pair<std::size_t, std::size_t>> order = {{0, 0}, {0, 1}, {1, 0}};
    EXPECT_EQ(heard, order);
    EXPECT_EQ(bare.form.pdfArea->cursor(), order.front());
    EXPECT_GT(std::filesystem::file_size(wav), 44u);
}

}  // namespace
}  // namespace quillbar
