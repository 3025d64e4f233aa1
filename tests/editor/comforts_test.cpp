// What the window remembers between sessions: the recent documents, its size and the split
// between form and preview.

#include <gtest/gtest.h>

#include <QMenu>
#include <QStatusBar>

#include "editor/editor_driver.h"

namespace quillbar {
namespace {

using test::Driver;
using test::qpath;
using test::TempDir;

class Comforts : public ::testing::Test {
  protected:
    void SetUp() override { test::resetSettings(); }
    TempDir dir;
};

QStringList recentEntries(Driver& user) {
    QStringList names;
    for (QAction* action : user.form().menuOpenRecent->actions()) {
        names << action->data().toString();
    }
    return names;
}

TEST_F(Comforts, OpenRecentListsTheLastDocumentsAndDropsMissingOnes) {
    const auto first = dir.path() / "first.qbml";
    const auto second = dir.path() / "second.qbml";
    std::filesystem::copy_file(test::examplePath("paper-lanterns.qbml").toStdString(), first);
    std::filesystem::copy_file(test::examplePath("twelve-bar-blues.qbml").toStdString(), second);
    {
        Driver user(qpath(first));
        user.modals().chooseFile(qpath(second));
        user.trigger(user.form().actionOpen);
        EXPECT_EQ(recentEntries(user), (QStringList{qpath(second), qpath(first)}));

        // Opening from the list.
        user.form().menuOpenRecent->actions().at(1)->trigger();
        EXPECT_EQ(user.window().model().filePath(), qpath(first));
        EXPECT_EQ(recentEntries(user), (QStringList{qpath(first), qpath(second)}));

        // A file that is gone is taken off the list with a note, and the song stays open.
        std::filesystem::remove(second);
        user.form().menuOpenRecent->actions().at(1)->trigger();
        EXPECT_EQ(user.window().model().filePath(), qpath(first));
        EXPECT_EQ(recentEntries(user), QStringList{qpath(first)});
        EXPECT_TRUE(user.window().statusBar()->currentMessage().contains("no longer exists"))
            << user.window().statusBar()->currentMessage().toStdString();
        EXPECT_EQ(user.modals().titles().size(), 1u);  // the Open dialog alone
    }
    // The list outlives the window.
    Driver again;
    EXPECT_EQ(recentEntries(again), QStringList{qpath(first)});
}

TEST_F(Comforts, TheWindowRemembersItsSizeAndSplit) {
    {
        Driver user;
        user.window().resize(1000, 700);
        user.form().splitter->setSizes({600, 400});
        QApplication::processEvents();
        user.window().close();
    }
    const auto window = test::makeWindow();
    EXPECT_EQ(window->size(), QSize(1000, 700));
    window->show();
    QApplication::processEvents();
    const QList<int> sizes = window->form().splitter->sizes();
    ASSERT_EQ(sizes.size(), 2);
    // The form keeps the larger part, as it was left; by default the preview has it.
    EXPECT_GT(sizes[0], sizes[1]);
}

}  // namespace
}  // namespace quillbar
