// View ▸ Chord Names: the preview follows the choice at once, the choice is no step of the
// history and no change of the song, and the next window starts with it.

#include <gtest/gtest.h>

#include <QMenu>
#include <QStatusBar>
#include <QTest>

#include "editor/application.h"
#include "editor/editor_driver.h"
#include "support/pdf_reader.h"

namespace quillbar {
namespace {

using test::Driver;
using test::examplePath;

class ChordNamesView : public ::testing::Test {
  protected:
    void SetUp() override { test::resetSettings(); }
};

std::string previewText(const DocumentWindow& window) {
    if (!window.lastPreview()) {
        return {};
    }
    const QByteArray& pdf = *window.lastPreview();
    return test::readPdf(std::string(pdf.constData(), static_cast<std::size_t>(pdf.size())))
        .allText();
}

bool previewHolds(const DocumentWindow& window, const std::string& part) {
    return previewText(window).find(part) != std::string::npos;
}

QAction* action(DocumentWindow& window, const char* name) {
    auto* found = window.findChild<QAction*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

TEST_F(ChordNamesView, TheMenuChangesThePreviewAtOnceAndIsRemembered) {
    {
        Driver user(examplePath("paper-lanterns.qbml"));
        DocumentWindow& window = user.window();
        QTRY_VERIFY_WITH_TIMEOUT(previewHolds(window, "D/F♯"), 20000);
        auto* menu = window.findChild<QMenu*>("menuChordNames");
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->menuAction()->text(), "Chord &Names");
        EXPECT_TRUE(action(window, "actionNames_written")->isChecked());

        user.trigger(action(window, "actionNames_nashville"));
        EXPECT_TRUE(action(window, "actionNames_nashville")->isChecked());
        EXPECT_FALSE(action(window, "actionNames_written")->isChecked());
        // The song sets no key: its first chord's, G, is used and said.
        QTRY_VERIFY_WITH_TIMEOUT(previewHolds(window, "5/7") && !previewHolds(window, "D/F♯"),
                                 20000);
        EXPECT_TRUE(previewHolds(window, "6m"));
        EXPECT_TRUE(window.statusBar()->currentMessage().contains("numbered in G"))
            << window.statusBar()->currentMessage().toStdString();
        // A view, not an edit.
        EXPECT_EQ(window.model().undoStack().count(), 0);
        EXPECT_FALSE(window.model().isModified());

        // Undoing an edit leaves the names as they are.
        user.type(user.form().titleLineEdit, "Lanterns");
        QTRY_VERIFY_WITH_TIMEOUT(window.model().undoStack().canUndo(), 20000);
        window.model().undoStack().undo();
        EXPECT_EQ(window.model().chartView().names, music::NameStyle::Nashville);
        EXPECT_EQ(window.model().document().title, "Paper Lanterns");

        // With a capo at fret 2 the grid names the sounding chord and its shape, or the shape.
        user.trigger(action(window, "actionNames_written"));
        window.model().apply("Capo", [](Document& document, Style&) { document.capo = 2; });
        QTRY_VERIFY_WITH_TIMEOUT(previewHolds(window, "G (F)"), 20000);
        user.trigger(action(window, "actionCapoNames_shapes"));
        QTRY_VERIFY_WITH_TIMEOUT(!previewHolds(window, "G (F)") && previewHolds(window, "C/E"),
                                 20000);
        // Voicings with open strings cannot be fingered behind the capo: the status bar says so.
        EXPECT_TRUE(window.statusBar()->currentMessage().contains("behind the capo at fret 2"))
            << window.statusBar()->currentMessage().toStdString();
        user.trigger(action(window, "actionNames_roman"));
    }
    // The next window starts as the last one was left.
    EXPECT_EQ(gui::settings().value("chordNames").toString(), "roman");
    EXPECT_EQ(gui::settings().value("capoNames").toString(), "shapes");
    Driver next(examplePath("paper-lanterns.qbml"));
    EXPECT_TRUE(action(next.window(), "actionNames_roman")->isChecked());
    EXPECT_TRUE(action(next.window(), "actionCapoNames_shapes")->isChecked());
    EXPECT_EQ(next.window().model().chartView().names, music::NameStyle::Roman);
    QTRY_VERIFY_WITH_TIMEOUT(previewHolds(next.window(), "V/vii"), 20000);
}

}  // namespace
}  // namespace quillbar
