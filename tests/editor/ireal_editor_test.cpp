// iReal Pro songs in the editor: a playlist file opens the song picked from its list, as an
// import; Edit ▸ Paste iReal Pro Link opens the song of a link on the clipboard.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>

#include "editor/editor_driver.h"
#include "editor/song_picker.h"
#include "formats/formats.h"
#include "support/ireal_links.h"

namespace quillbar {
namespace {

using test::Driver;
using test::irealLink;
using test::irealPlaylist;
using test::irealSong;
using test::Modals;
using test::qpath;
using test::readText;
using test::TempDir;
using test::writeText;

std::string sessionPlaylist() {
    return irealPlaylist({irealSong("Blues For Ann", "*A[T44F7 |Bb7 |F7 |C7 Z"),
                          irealSong("Waltz, The", "[T34C |G7 |C Z", "Other Ann", "G"),
                          irealSong("Slow Twelve", "[T12C |F |C |G7 Z", "Kept As Written")},
                         "Session");
}

Modals::Answer choose(const QString& path) {
    return test::answerFileDialog(path);
}

// Answers the song picker: `act` gets the dialog, after `rows` has noted what it lists.
Modals::Answer inPicker(std::function<void(SongPickerDialog&)> act, QStringList* rows = nullptr) {
    return [act = std::move(act), rows](QWidget* modal) {
        auto* picker = qobject_cast<SongPickerDialog*>(modal);
        ASSERT_NE(picker, nullptr) << modal->windowTitle().toStdString();
        if (rows != nullptr) {
            QTreeWidget* list = picker->songList();
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* item = list->topLevelItem(i);
                *rows << item->text(0) + " | " + item->text(1) + " | " + item->text(2);
            }
        }
        act(*picker);
        if (picker->isVisible()) {
            ADD_FAILURE() << "the picker is still open";
            picker->reject();
        }
    };
}

void doubleClickRow(SongPickerDialog& picker, int row) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    QTreeWidget* list = picker.songList();
    const QRect rect = list->visualItemRect(list->topLevelItem(row));
    ASSERT_FALSE(rect.isEmpty());
    // A double click is a press and release, then a press that is the double click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

QAction* pasteLinkAction(Driver& user) {
    return user.window().findChild<QAction*>("actionPasteIRealLink");
}

class IRealEditor : public ::testing::Test {
  protected:
    void SetUp() override { test::resetSettings(); }
    TempDir dir;
};

TEST_F(IRealEditor, APlaylistOpensTheSongPickedFromItsListAsAnImport) {
    // A text file of links: its name claims no format, its first bytes do.
    const auto list = dir / "session.txt";
    writeText(list, sessionPlaylist() + "\n");
    Driver user;
    QStringList rows;
    QString label;
    user.modals().expect(choose(qpath(list)));
    user.modals().expect(inPicker(
        [&label](SongPickerDialog& picker) {
            label = picker.findChild<QLabel*>()->text();
            doubleClickRow(picker, 1);
        },
        &rows));
    user.modals().press(QMessageBox::Ok);  // the import's notes
    user.trigger(user.form().actionOpen);

    EXPECT_EQ(rows, (QStringList{"1 | Blues For Ann | Some Writer", "2 | The Waltz | Ann Other",
                                 "3 | Slow Twelve | Kept As Written"}));
    EXPECT_EQ(label, "Session (session.txt) holds 3 songs. Choose the one to open.");
    EXPECT_EQ(user.form().titleLineEdit->text(), "The Waltz");
    EXPECT_EQ(user.form().composerLineEdit->text(), "Ann Other");
    EXPECT_EQ(user.doc().timeSignature, 3);
    ASSERT_EQ(user.modals().seen().size(), 3u);
    EXPECT_EQ(user.modals().seen().back().title, "Imported with notes");
    EXPECT_TRUE(user.modals().seen().back().text.contains("session.txt"));
    EXPECT_EQ(*user.window().model().filePath(), qpath(list));
    EXPECT_TRUE(user.window().recentDocuments().paths().contains(qpath(list)));

    // Save never writes over the playlist: it asks for a .qbml.
    const auto saved = dir / "waltz.qbml";
    user.modals().expect(choose(qpath(saved)));
    user.trigger(user.form().actionSave);
    EXPECT_EQ(readText(list), sessionPlaylist() + "\n");
    EXPECT_EQ(readDocument(saved).document.title, "The Waltz");
    EXPECT_EQ(*user.window().model().filePath(), qpath(saved));
    EXPECT_TRUE(user.modals().allAnswered());
    EXPECT_EQ(user.modals().unexpected(), 0);
}

TEST_F(IRealEditor, ThePickersFieldNarrowsTheListAndCancelOpensNothing) {
    const auto list = dir / "session.html";
    writeText(list, "<a href=\"" + sessionPlaylist() + "\">Session</a>");
    Driver user(test::examplePath("paper-lanterns.qbml"));
    const Document before = user.doc();
    user.modals().expect(choose(qpath(list)));
    user.modals().cancelDialog();
    user.trigger(user.form().actionOpen);
    EXPECT_EQ(user.doc(), before);
    EXPECT_EQ(*user.window().model().filePath(), test::examplePath("paper-lanterns.qbml"));
    EXPECT_FALSE(user.window().recentDocuments().paths().contains(qpath(list)));

    // Typing narrows the list to the titles holding the text; Return opens the selected song.
    int shown = -1;
    user.modals().expect(choose(qpath(list)));
    user.modals().expect(inPicker([&shown](SongPickerDialog& picker) {
        QTest::keyClicks(picker.findField(), "twelve");
        shown = 0;
        for (int i = 0; i < picker.songList()->topLevelItemCount(); ++i) {
            shown += picker.songList()->topLevelItem(i)->isHidden() ? 0 : 1;
        }
        QTest::keyClick(picker.findField(), Qt::Key_Return);
    }));
    user.modals().press(QMessageBox::Ok);
    user.trigger(user.form().actionOpen);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(user.form().titleLineEdit->text(), "Slow Twelve");
    // Its bars of 12/8, counted in four dotted beats, fit the page as it is.
    EXPECT_EQ(user.form().beatWidthLineEdit->text(), "10");
    EXPECT_FALSE(user.window().model().isModified());
    EXPECT_TRUE(user.modals().allAnswered());
}

TEST_F(IRealEditor, ASongOfOneOpensWithoutAListAndABadSongIsLeftOutOfIt) {
    const auto one = dir / "one.html";
    writeText(one, irealLink(irealSong("Alone", "C |F |")));
    Driver user;
    user.modals().expect(choose(qpath(one)));
    user.modals().press(QMessageBox::Ok);
    user.trigger(user.form().actionOpen);
    EXPECT_EQ(user.form().titleLineEdit->text(), "Alone");
    EXPECT_EQ(user.modals().titles(), (std::vector<QString>{"Open file", "Imported with notes"}));

    // The list says what it leaves out; a file of nothing readable cannot be opened.
    const auto mixed = dir / "mixed.html";
    writeText(mixed,
              irealPlaylist({irealSong("Good", "C |"), irealSong("Broken", "C |D ?|")}, "Mixed"));
    QString leftOut;
    int listed = 0;
    user.modals().clear();
    user.modals().expect(choose(qpath(mixed)));
    user.modals().expect(inPicker([&](SongPickerDialog& picker) {
        listed = picker.songList()->topLevelItemCount();
        for (const QLabel* label : picker.findChildren<QLabel*>()) {
            if (!label->toolTip().isEmpty()) {
                leftOut = label->text() + " / " + label->toolTip();
            }
        }
        picker.buttons()->button(QDialogButtonBox::Open)->click();
    }));
    user.modals().press(QMessageBox::Ok);
    user.trigger(user.form().actionOpen);
    EXPECT_EQ(listed, 1);
    EXPECT_TRUE(leftOut.startsWith("1 song cannot be read and is not listed"))
        << leftOut.toStdString();
    EXPECT_TRUE(leftOut.contains("\u201CBroken\u201D is left out")) << leftOut.toStdString();
    EXPECT_EQ(user.form().titleLineEdit->text(), "Good");

    const auto broken = dir / "broken.html";
    writeText(broken, irealLink(irealSong("Broken", "C |D ?|")));
    user.modals().clear();
    user.modals().expect(choose(qpath(broken)));
    user.modals().press(QMessageBox::Ok);
    user.trigger(user.form().actionOpen);
    ASSERT_EQ(user.modals().seen().size(), 2u);
    EXPECT_EQ(user.modals().seen().back().title, "File cannot be opened");
    EXPECT_TRUE(user.modals().seen().back().informativeText.contains("Broken"));
    EXPECT_EQ(user.form().titleLineEdit->text(), "Good");
    EXPECT_TRUE(user.modals().allAnswered());
}

TEST_F(IRealEditor, PasteOpensTheSongOfALinkOnTheClipboard) {
    Driver user;
    QAction* paste = pasteLinkAction(user);
    ASSERT_NE(paste, nullptr);
    EXPECT_TRUE(user.form().menuEdit->actions().contains(paste));
    EXPECT_EQ(paste->shortcut(), QKeySequence("Ctrl+Shift+V"));

    // Nothing to open: a box says what to copy.
    QGuiApplication::clipboard()->setText("just some words");
    user.modals().press(QMessageBox::Ok);
    user.trigger(paste);
    ASSERT_EQ(user.modals().seen().size(), 1u);
    EXPECT_EQ(user.modals().seen()[0].title, "No iReal Pro link");
    EXPECT_TRUE(user.modals().seen()[0].informativeText.contains("irealb://"));
    EXPECT_EQ(user.doc(), Document{});

    // One song: opened at once, unnamed, and Save asks where to keep it.
    QGuiApplication::clipboard()->setText(
        "Have a look: " + QString::fromStdString(irealLink(irealSong("Pasted", "C |G7 |"))));
    user.modals().press(QMessageBox::Ok);  // the import's notes
    user.trigger(paste);
    EXPECT_EQ(user.form().titleLineEdit->text(), "Pasted");
    EXPECT_FALSE(user.window().model().filePath().has_value());
    EXPECT_TRUE(user.window().statusBar()->currentMessage().contains("from the clipboard"));
    const auto saved = dir / "pasted.qbml";
    user.modals().expect(choose(qpath(saved)));
    user.trigger(user.form().actionSave);
    EXPECT_EQ(readDocument(saved).document.title, "Pasted");

    // A playlist's link copied from a page, in its markup: picked from the list.
    auto* data = new QMimeData;
    data->setText("Session");
    data->setHtml(QString::fromStdString("<a href=\"" + sessionPlaylist() + "\">Session</a>"));
    QGuiApplication::clipboard()->setMimeData(data);
    user.modals().clear();
    user.modals().expect(inPicker([](SongPickerDialog& picker) { doubleClickRow(picker, 0); }));
    user.modals().press(QMessageBox::Ok);
    user.trigger(paste);
    EXPECT_EQ(user.form().titleLineEdit->text(), "Blues For Ann");
    EXPECT_EQ(user.modals().titles(),
              (std::vector<QString>{"Choose a song", "Imported with notes"}));

    // The key itself reaches the action.
    QGuiApplication::clipboard()->setText(
        QString::fromStdString(irealLink(irealSong("By Key", "D |"))));
    user.modals().press(QMessageBox::Ok);
    user.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&user.window()));
    user.form().titleLineEdit->setFocus();
    QTest::keyClick(user.form().titleLineEdit, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(user.form().titleLineEdit->text(), "By Key");
    EXPECT_TRUE(user.modals().allAnswered());
    EXPECT_EQ(user.modals().unexpected(), 0);
}

TEST_F(IRealEditor, PasteAsksAboutUnsavedChangesFirst) {
    Driver user;
    user.type(user.form().titleLineEdit, "Unsaved");
    user.form().tabWidget->setFocus();
    QGuiApplication::clipboard()->setText(
        QString::fromStdString(irealLink(irealSong("Pasted", "C |"))));
    user.modals().press(QMessageBox::Cancel);
    user.trigger(pasteLinkAction(user));
    EXPECT_EQ(user.modals().titles(), (std::vector<QString>{"Unsaved changes"}));
    EXPECT_EQ(user.doc().title, "Unsaved");
    EXPECT_TRUE(user.modals().allAnswered());
}

}  // namespace
}  // namespace quillbar
