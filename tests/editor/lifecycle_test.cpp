// New, Open, Save, Save As, Export, closing, the unsaved-changes check and the remembered folders.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCloseEvent>
#include <QLabel>

#include "editor/application.h"
#include "editor/editor_driver.h"
#include "formats/formats.h"
#include "support/pdf_reader.h"
#include "support/run.h"

namespace quillbar {
namespace {

using test::Driver;
using test::Modals;
using test::qpath;
using test::readText;
using test::TempDir;
using test::writeText;

// Answers a file dialog, noting the folder it started in.
Modals::Answer choose(const QString& path, QString* startedIn = nullptr) {
    return test::answerFileDialog(path, [startedIn](QFileDialog& dialog) {
        if (startedIn != nullptr) {
            *startedIn = dialog.directory().absolutePath();
        }
    });
}

Modals::Answer cancel(QString* caption = nullptr, QString* filter = nullptr) {
    return [caption, filter](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        if (caption != nullptr) {
            *caption = dialog->windowTitle();
        }
        if (filter != nullptr) {
            *filter = dialog->nameFilters().join(";;");
        }
        dialog->reject();
    };
}

class Lifecycle : public ::testing::Test {
  protected:
    void SetUp() override { test::resetSettings(); }
    TempDir dir;
};

TEST_F(Lifecycle, SaveOnANewDocumentAsksForAPath) {
    Driver user;
    user.type(user.form().titleLineEdit, "First Song");
    QString caption, filter;
    user.modals().expect(cancel(&caption, &filter));
    user.trigger(user.form().actionSave);
    EXPECT_EQ(caption, "Save file");
    EXPECT_EQ(filter, "Quillbar ML files (*.xml *.qbml)");
    EXPECT_FALSE(user.window().model().filePath());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0);

    const auto path = dir / "first.qbml";
    QString startedIn;
    user.modals().expect(choose(qpath(path), &startedIn));
    user.trigger(user.form().actionSave);
    EXPECT_EQ(startedIn, QDir::homePath());
    EXPECT_EQ(readDocument(path).document.title, "First Song");
    EXPECT_EQ(user.window().windowTitle(), QString("Quillbar \u2013\u00A0first.qbml"));
    EXPECT_EQ(gui::settings().value("workingPath").toString(), qpath(dir.path()));
    EXPECT_EQ(user.window().model().savedDocument(), user.doc());

    // Save again writes in place without asking; Save As asks, starting in the same folder.
    user.type(user.form().subtitleLineEdit, "again");
    user.trigger(user.form().actionSave);
    EXPECT_EQ(readDocument(path).document.subtitle, "again");
    const auto copy = dir / "copy.qbml";
    user.modals().expect(choose(qpath(copy), &startedIn));
    user.trigger(user.form().actionSave_as);
    EXPECT_EQ(startedIn, qpath(dir.path()));
    EXPECT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(*user.window().model().filePath(), qpath(copy));
    EXPECT_TRUE(user.modals().allAnswered());
}

TEST_F(Lifecycle, OpensXmlAndMacroFilesAndRecordsOnlyGoodReads) {
    Driver user;
    const auto macro = dir / "SONG.QBMA";
    writeText(macro, "\\title From macro\n\\chord C piano C,E,G\n\\section V\nC,4");
    QString startedIn, filter;
    user.modals().expect([&](QWidget* modal) {
        filter = qobject_cast<QFileDialog*>(modal)->nameFilters().join(";;");
        choose(qpath(macro), &startedIn)(modal);
    });
    user.trigger(user.form().actionOpen);
    // Each format is labelled as in every other dialog (the table of formats).
    EXPECT_EQ(filter,
              "All Quillbar files (*.xml *.qbml *.qbma *.cho *.chopro *.chordpro *.crd *.pro "
              "*.html *.htm);;"
              "Quillbar ML files (*.xml *.qbml);;Quillbar Macro files (*.qbma);;"
              "ChordPro files (*.cho *.chopro *.chordpro *.crd *.pro);;"
              "iReal Pro playlists (*.html *.htm)");
    EXPECT_EQ(startedIn, QDir::homePath());
    EXPECT_EQ(user.doc().title, "From macro");
    EXPECT_EQ(user.form().titleLineEdit->text(), "From macro");
    EXPECT_EQ(user.window().windowTitle(), QString("Quillbar \u2013\u00A0SONG.QBMA"));
    EXPECT_EQ(user.form().pdfArea->scrollAreaLayout->count(), 1);

    // An unreadable file: the box, and nothing else changes, so a later Save goes where the
    // document came from... which for a macro file means asking for a path.
    const auto broken = dir / "broken.qbml";
    writeText(broken, "<quillbar><title>Broken</title><section><block/></section></quillbar>");
    const Document before = user.doc();
    user.modals().expect(choose(qpath(broken), &startedIn));
    user.modals().press(QMessageBox::Ok);
    user.trigger(user.form().actionOpen);
    EXPECT_EQ(startedIn, qpath(dir.path()));
    EXPECT_EQ(user.modals().titles().back(), "File cannot be opened");
    EXPECT_EQ(user.doc(), before);
    EXPECT_EQ(*user.window().model().filePath(), qpath(macro));
    EXPECT_EQ(user.form().titleLineEdit->text(), "From macro");
    EXPECT_EQ(user.window().windowTitle(), QString("Quillbar \u2013\u00A0SONG.QBMA"));

    // A document read from a macro file is never written over: Save asks.
    user.type(user.form().titleLineEdit, "Changed");
    const auto saved = dir / "song.qbml";
    user.modals().expect(choose(qpath(saved)));
    user.trigger(user.form().actionSave);
    EXPECT_EQ(readText(macro), "\\title From macro\n\\chord C piano C,E,G\n\\section V\nC,4");
    EXPECT_EQ(readDocument(saved).document.title, "Changed");

    // A failed open after an XML file was read: a later Save writes to the good file only.
    user.modals().expect(choose(qpath(broken)));
    user.modals().press(QMessageBox::Ok);
    user.trigger(user.form().actionOpen);
    user.type(user.form().titleLineEdit, "Changed again");
    user.trigger(user.form().actionSave);
    EXPECT_EQ(readDocument(saved).document.title, "Changed again");
    EXPECT_EQ(readText(broken),
              "<quillbar><title>Broken</title><section><block/></section></quillbar>");
    EXPECT_TRUE(user.modals().allAnswered());
}

TEST_F(Lifecycle, MacroPathsAreNeverWritten) {
    Driver user;
    user.type(user.form().titleLineEdit, "Song");
    const auto macro = dir / "song.qbma";
    user.modals().expect(choose(qpath(macro)));
    user.modals().press(QMessageBox::Ok);
    user.trigger(user.form().actionSave_as);
    EXPECT_EQ(user.modals().titles().back(), "Macro files cannot be written");
    EXPECT_FALSE(std::filesystem::exists(macro));
    EXPECT_FALSE(user.window().model().filePath());
    EXPECT_EQ(user.window().windowTitle(), "Quillbar");
    EXPECT_NE(user.window().model().savedDocument(), user.doc());  // still unsaved

    // The check's Save answer, then a macro path: nothing written, the caller stops.
    user.modals().press(QMessageBox::Save);
    user.modals().expect(choose(qpath(macro)));
    user.modals().press(QMessageBox::Ok);
    EXPECT_FALSE(user.window().saveWarning());
    EXPECT_FALSE(std::filesystem::exists(macro));
    EXPECT_TRUE(user.modals().allAnswered());
}

TEST_F(Lifecycle, TheCheckAsksOnlyAboutChangesAndStopsWhenCancelled) {
    const auto path = dir / "blues.qbml";
    writeDocument(readDocument(test::examplePath("twelve-bar-blues.qbml").toStdString()).document,
                  path);
    Driver user(qpath(path));
    // Unchanged: nothing to ask.
    EXPECT_TRUE(user.window().saveWarning());
    user.type(user.form().tempoLineEdit, "100");

    // Cancel: New stops.
    user.modals().press(QMessageBox::Cancel);
    user.trigger(user.form().actionNew);
    EXPECT_EQ(user.doc().title, "Twelve Bar Blues in A");

    // Discard: a new document, nothing written.
    const std::string original = readText(path);
    user.modals().press(QMessageBox::Discard);
    user.trigger(user.form().actionNew);
    EXPECT_EQ(user.doc(), Document());
    EXPECT_EQ(user.window().windowTitle(), "Quillbar");
    EXPECT_TRUE(user.form().titleLineEdit->text().isEmpty());
    EXPECT_EQ(user.form().chordTableView->rowCount(), 0);
    EXPECT_EQ(user.form().pdfArea->scrollAreaLayout->count(), 1);  // one blank page
    EXPECT_EQ(readText(path), original);

    // Save answered without a path, then the dialog cancelled: nothing written, New stops.
    user.type(user.form().titleLineEdit, "Unsaved");
    QString startedIn;
    user.modals().press(QMessageBox::Save);
    user.modals().expect([&](QWidget* modal) {
        startedIn = qobject_cast<QFileDialog*>(modal)->directory().absolutePath();
        qobject_cast<QDialog*>(modal)->reject();
    });
    user.trigger(user.form().actionNew);
    EXPECT_EQ(startedIn, QDir::homePath());
    EXPECT_EQ(user.doc().title, "Unsaved");
    EXPECT_FALSE(user.window().model().filePath());
    EXPECT_TRUE(user.modals().allAnswered());
}

TEST_F(Lifecycle, ClosingTheWindowRunsTheCheck) {
    const auto path = dir / "song.qbml";
    writeDocument(Document({}, {}, "Song"), path);
    Driver user(qpath(path));
    user.type(user.form().titleLineEdit, "Song, changed");

    user.modals().press(QMessageBox::Cancel);
    EXPECT_FALSE(user.window().close());
    EXPECT_TRUE(user.window().isVisible());

    user.modals().press(QMessageBox::Discard);
    EXPECT_TRUE(user.window().close());
    EXPECT_EQ(readDocument(path).document.title, "Song");

    user.window().show();
    user.modals().press(QMessageBox::Save);
    EXPECT_TRUE(user.window().close());
    EXPECT_EQ(readDocument(path).document.title, "Song, changed");

    // The Close action only asks. A Save answer saves: the document is the file's, and a later
    // check has nothing to ask.
    user.window().show();
    user.type(user.form().titleLineEdit, "Third");
    user.modals().press(QMessageBox::Save);
    user.trigger(user.form().actionClose);
    EXPECT_TRUE(user.window().isVisible());
    EXPECT_EQ(readDocument(path).document.title, "Third");
    EXPECT_FALSE(user.window().model().isModified());
    user.trigger(user.form().actionClose);
    EXPECT_EQ(user.modals().titles().size(), 4u);
    EXPECT_TRUE(user.modals().allAnswered());
}

TEST_F(Lifecycle, ExportRemembersItsOwnFolder) {
    Driver user(test::examplePath("harbour-waltz.qbma"));
    TempDir exports;
    const auto pdf = exports / "waltz.pdf";
    QString startedIn, filter;
    user.modals().expect([&](QWidget* modal) {
        filter = qobject_cast<QFileDialog*>(modal)->nameFilters().join(";;");
        choose(qpath(pdf), &startedIn)(modal);
    });
    user.trigger(user.form().actionSave_PDF);
    EXPECT_EQ(filter, "PDF files (*.pdf);;PNG images (*.png);;SVG images (*.svg)");
    EXPECT_EQ(startedIn, QDir::homePath());
    EXPECT_EQ(test::readPdf(readText(pdf)).title, "Harbour Waltz");

    // The next export starts in the export folder; Open still in the document's.
    const auto noteFolder = [&](QWidget* modal) {
        startedIn = qobject_cast<QFileDialog*>(modal)->directory().absolutePath();
        qobject_cast<QDialog*>(modal)->reject();
    };
    user.modals().expect(noteFolder);
    user.trigger(user.form().actionSave_PDF);
    EXPECT_EQ(startedIn, qpath(exports.path()));
    user.modals().expect(noteFolder);
    user.trigger(user.form().actionOpen);
    EXPECT_EQ(startedIn, qpath(std::filesystem::path(QUILLBAR_SOURCE_DIR) / "examples"));
    EXPECT_TRUE(user.modals().allAnswered());
    EXPECT_EQ(gui::settings().value("lastExportPath").toString(), qpath(exports.path()));
    // Exporting changes neither path, snapshot nor title.
    EXPECT_EQ(user.window().windowTitle(), QString("Quillbar \u2013\u00A0harbour-waltz.qbma"));
}

TEST_F(Lifecycle, FailedSavesAndExportsSayWhyAndChangeNothing) {
    const auto path = dir / "song.qbml";
    writeDocument(Document({}, {}, "Song"), path);
    Driver user(qpath(path));
    user.type(user.form().titleLineEdit, "Changed");

    const auto missing = dir / "no-such-folder" / "song.qbml";
    user.modals().expect(choose(qpath(missing)));
    user.modals().press(QMessageBox::Ok);
    user.trigger(user.form().actionSave_as);
    const test::SeenBox& box = user.modals().seen().back();
    EXPECT_EQ(box.title, "Save failed");
    EXPECT_TRUE(box.informativeText.contains("No such file or directory"));
    EXPECT_EQ(*user.window().model().filePath(), qpath(path));
    EXPECT_EQ(user.window().model().savedDocument().title, "Song");

    // A chart that cannot be rendered: the preview warning, then the export's own, and no file.
    user.type(user.form().topMarginLineEdit, "150");
    user.type(user.form().bottomMarginLineEdit, "150");
    user.modals().press(QMessageBox::Ok);  // Preview failed
    const auto pdf = dir / "song.pdf";
    user.modals().expect(choose(qpath(pdf)));
    user.modals().press(QMessageBox::Ok);  // Export failed
    user.trigger(user.form().actionSave_PDF);
    // The boxes, and the file dialogs in between.
    ASSERT_EQ(user.modals().titles().size(), 5u);
    EXPECT_EQ(user.modals().seen()[2].title, "Preview failed");
    EXPECT_EQ(user.modals().seen()[2].text, "Could not update the preview.");
    EXPECT_EQ(user.modals().seen()[4].title, "Export failed");
    EXPECT_TRUE(user.modals().seen()[4].informativeText.contains("no room"));
    EXPECT_FALSE(std::filesystem::exists(pdf));
    EXPECT_EQ(user.window().windowTitle(), QString("Quillbar \u2013\u00A0song.qbml"));
}

TEST_F(Lifecycle, AFailedPreviewKeepsTheLastChart) {
    {
        Driver user(test::examplePath("paper-lanterns.qbml"));
        ASSERT_EQ(user.form().pdfArea->scrollAreaLayout->count(), 2);
        const QByteArray before = *user.window().lastPreview();
        user.type(user.form().beatWidthLineEdit, "0.001");  // a line of far too many beats
        user.modals().press(QMessageBox::Ok);
        user.click(user.form().generateButton);
        EXPECT_EQ(user.modals().seen().back().title, "Preview failed");
        EXPECT_EQ(*user.window().lastPreview(), before);
        EXPECT_EQ(user.form().pdfArea->scrollAreaLayout->count(), 2);
    }

    // The very first render failing leaves the preview empty.
    Driver fresh;
    fresh.type(fresh.form().bottomMarginLineEdit, "290");
    fresh.type(fresh.form().titleLineEdit, "Title");
    fresh.modals().press(QMessageBox::Ok);
    fresh.click(fresh.form().generateButton);
    EXPECT_FALSE(fresh.window().lastPreview());
    EXPECT_EQ(fresh.form().pdfArea->scrollAreaLayout->count(), 0);
}

TEST_F(Lifecycle, AFileWithoutAFolderLeavesTheOpenDialogAtHome) {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(QUILLBAR_SOURCE_DIR) / "examples");
    {
        Driver user("paper-lanterns.qbml");
        EXPECT_EQ(gui::settings().value("workingPath").toString(), "");
        QString startedIn;
        user.modals().expect([&](QWidget* modal) {
            startedIn = qobject_cast<QFileDialog*>(modal)->directory().absolutePath();
            qobject_cast<QDialog*>(modal)->reject();
        });
        user.trigger(user.form().actionOpen);
        EXPECT_EQ(startedIn, QDir::homePath());
    }
    std::filesystem::current_path(previous);
}

TEST_F(Lifecycle, EditActionsWorkOnTheFocusedField) {
    Driver user;
    user.showTab(Driver::Song);
    user.type(user.form().titleLineEdit, "Hello");
    user.form().titleLineEdit->setFocus();
    QApplication::setActiveWindow(&user.window());
    ASSERT_EQ(QApplication::focusWidget(), user.form().titleLineEdit);
    user.trigger(user.form().actionUndo);
    EXPECT_NE(user.form().titleLineEdit->text(), "Hello");
    user.trigger(user.form().actionRedo);
    EXPECT_EQ(user.form().titleLineEdit->text(), "Hello");
    user.form().titleLineEdit->selectAll();
    user.trigger(user.form().actionCut);
    EXPECT_EQ(user.form().titleLineEdit->text(), "");
    user.trigger(user.form().actionPaste);
    user.trigger(user.form().actionPaste);
    EXPECT_EQ(user.form().titleLineEdit->text(), "HelloHello");

    // Cut, copy and paste in a spin box do nothing, and nothing is reported.
    user.form().timeSignatureSpinBox->setFocus();
    user.trigger(user.form().actionCut);
    user.trigger(user.form().actionPaste);
    EXPECT_EQ(user.form().timeSignatureSpinBox->value(), 4);
    EXPECT_EQ(user.modals().seen().size(), 0u);
}

// Exporting the chart over the song's own file, however the path is spelled, would lose the song.
TEST_F(Lifecycle, ExportOverTheOpenDocumentIsRefused) {
    const auto song = dir.path() / "song.qbml";
    std::filesystem::copy_file(test::examplePath("paper-lanterns.qbml").toStdString(), song);
    const std::string before = readText(song);
    std::filesystem::create_symlink(song, dir.path() / "link.pdf");
    Driver user(qpath(song));
    for (const auto& spelled : {song, dir.path() / "." / "song.qbml", dir.path() / "link.pdf"}) {
        user.modals().chooseFile(qpath(spelled));
        user.modals().press(QMessageBox::Ok);
        user.trigger(user.form().actionSave_PDF);
        ASSERT_FALSE(user.modals().seen().empty());
        EXPECT_EQ(user.modals().seen().back().title, "Export failed");
        EXPECT_TRUE(user.modals().seen().back().informativeText.contains("document being edited"));
        EXPECT_EQ(readText(song), before);
        user.modals().clear();
    }
}

TEST_F(Lifecycle, AboutShowsTheDialog) {
    Driver user;
    user.modals().cancelDialog();
    user.trigger(user.form().actionAbout);
    EXPECT_EQ(user.modals().titles(), std::vector<QString>{"About Quillbar"});
}

}  // namespace
}  // namespace quillbar
