// The main form's keyboard letters and label sizes, on the real window; and the recent
// documents list behind File > Open Recent.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <map>
#include <vector>

#include "editor/gui_support.h"
#include "editor/recent_files.h"
#include "support/temp_dir.h"

namespace quillbar {
namespace {

// The letter after a single '&' ("&&" is a literal ampersand), or 0.
QChar mnemonic(const QString& text) {
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&') {
            if (text[i + 1] != '&') {
                return text[i + 1].toUpper();
            }
            ++i;
        }
    }
    return QChar();
}

// Who claims each letter in one context, to name the clash in a failure.
class Letters {
  public:
    explicit Letters(QString context) : context_(std::move(context)) {}

    void add(const QString& owner, const QString& text) {
        const QChar letter = mnemonic(text);
        if (!letter.isNull()) {
            owners_[letter].push_back(owner + " \"" + text + "\"");
        }
    }
    void addAll(const Letters& other) {
        for (const auto& [letter, owners] : other.owners_) {
            owners_[letter] += owners;
        }
    }
    // Fails for every letter claimed twice.
    void expectUnique() const {
        for (const auto& [letter, owners] : owners_) {
            EXPECT_EQ(owners.size(), 1u)
                << context_.toStdString() << ": Alt+" << QString(letter).toStdString() << " is "
                << owners.join(", ").toStdString();
        }
    }
    void expectNone(const QString& letters) const {
        for (const QChar letter : letters) {
            const auto found = owners_.find(letter);
            EXPECT_TRUE(found == owners_.end())
                << context_.toStdString() << ": Alt+" << QString(letter).toStdString()
                << " belongs to the menu bar but " << found->second.join(", ").toStdString()
                << " takes it";
        }
    }

  private:
    QString context_;
    std::map<QChar, QStringList> owners_;
};

QString nameOf(const QObject* object) {
    return object->objectName().isEmpty() ? QString(object->metaObject()->className())
                                          : object->objectName();
}

// The letters of the labels, buttons and group boxes under `root`, leaving out those under
// `skip`. Labels are checked for a buddy on the way: without one their letter does nothing.
Letters controlLetters(const QString& context, QWidget* root, QWidget* skip) {
    Letters letters(context);
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (skip != nullptr && skip->isAncestorOf(widget)) {
            continue;
        }
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            letters.add(nameOf(label), label->text());
            if (!mnemonic(label->text()).isNull()) {
                EXPECT_NE(label->buddy(), nullptr)
                    << "label \"" << label->text().toStdString() << "\" has no buddy";
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            letters.add(nameOf(button), button->text());
        } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
            letters.add(nameOf(box), box->title());
        }
    }
    return letters;
}

class WindowKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        test::resetSettings();
        window_ = test::makeWindow();
        window_->resize(1200, 800);
        window_->show();
        QApplication::processEvents();
        tabs_ = window_->findChild<QTabWidget*>("tabWidget");
        menuBar_ = window_->findChild<QMenuBar*>("menuBar");
        ASSERT_NE(tabs_, nullptr);
        ASSERT_NE(menuBar_, nullptr);
    }

    std::unique_ptr<DocumentWindow> window_;
    QTabWidget* tabs_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
};

TEST_F(WindowKeys, EveryLetterOpensOneThing) {
    Letters bar("menu bar");
    QString barLetters;
    for (QAction* action : menuBar_->actions()) {
        bar.add(action->objectName() + "/" + nameOf(action->menu()), action->text());
        barLetters += mnemonic(action->text());
    }
    bar.expectUnique();
    EXPECT_EQ(barLetters, "FEV");

    // Within each menu, among its items (submenus included).
    for (QMenu* menu : window_->findChildren<QMenu*>()) {
        Letters items(nameOf(menu));
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                items.add(action->menu() ? nameOf(action->menu()) : nameOf(action), action->text());
            }
        }
        items.expectUnique();
    }

    // What is always on show besides the menu bar: the tab titles and the controls outside the
    // tabs; then each tab page with them.
    Letters always("outside the tabs");
    for (int i = 0; i < tabs_->count(); ++i) {
        always.add("tab " + tabs_->widget(i)->objectName(), tabs_->tabText(i));
    }
    always.addAll(controlLetters("outside the tabs", window_->centralWidget(), tabs_));
    always.expectNone(barLetters);

    for (int i = 0; i < tabs_->count(); ++i) {
        QWidget* page = tabs_->widget(i);
        Letters onShow(page->objectName());
        onShow.addAll(always);
        const Letters own = controlLetters(page->objectName(), page, nullptr);
        own.expectNone(barLetters);
        onShow.addAll(own);
        onShow.expectUnique();
    }
}

// Each tab in turn: no label or button narrower than its text.
void expectNothingClipped(QTabWidget* tabs) {
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QApplication::processEvents();
        QWidget* page = tabs->widget(i);
        SCOPED_TRACE(page->objectName().toStdString());
        int checked = 0;
        for (QLabel* label : page->findChildren<QLabel*>()) {
            if (label->isVisible() && !label->text().isEmpty()) {
                EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
                ++checked;
            }
        }
        for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
            if (button->isVisible() && !button->text().isEmpty()) {
                EXPECT_GE(button->width(), button->sizeHint().width())
                    << button->text().toStdString();
                ++checked;
            }
        }
        EXPECT_GT(checked, 0);
    }
}

TEST_F(WindowKeys, LabelsAndButtonsAreNeverClipped) {
    expectNothingClipped(tabs_);
}

// The splitter must not let the form pane be narrower than any tab needs, tabs not yet shown
// included: dragged as far left as it goes, then every tab visited.
TEST_F(WindowKeys, AFormPaneSqueezedToItsMinimumClipsNothing) {
    auto* splitter = window_->findChild<QSplitter*>("splitter");
    ASSERT_NE(splitter, nullptr);
    splitter->setSizes({0, splitter->width()});
    QApplication::processEvents();
    expectNothingClipped(tabs_);
}

TEST_F(WindowKeys, ThePreviewTakesAtLeastHalfTheWidth) {
    auto* splitter = window_->findChild<QSplitter*>("splitter");
    auto* preview = window_->findChild<QWidget*>("pdfArea");
    ASSERT_NE(splitter, nullptr);
    ASSERT_NE(preview, nullptr);
    EXPECT_GE(preview->width() * 2, splitter->width() - splitter->handleWidth());
}

TEST_F(WindowKeys, TheNewMenusAreInPlace) {
    auto* file = window_->findChild<QMenu*>("menuFile");
    auto* recent = window_->findChild<QMenu*>("menuOpenRecent");
    auto* view = window_->findChild<QMenu*>("menuView");
    ASSERT_NE(file, nullptr);
    ASSERT_NE(recent, nullptr);
    ASSERT_NE(view, nullptr);
    const QList<QAction*> items = file->actions();
    const int open = items.indexOf(window_->findChild<QAction*>("actionOpen"));
    ASSERT_GE(open, 0);
    ASSERT_LT(open + 1, items.size());
    EXPECT_EQ(items[open + 1], recent->menuAction());

    const std::pair<const char*, const char*> zoom[] = {
        {"actionZoomIn", "Ctrl++"}, {"actionZoomOut", "Ctrl+-"}, {"actionFitWidth", "Ctrl+0"}};
    QStringList inView;
    for (QAction* action : view->actions()) {
        inView << action->objectName();
    }
    for (const auto& [name, keys] : zoom) {
        auto* action = window_->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->shortcut(), QKeySequence(keys)) << name;
        EXPECT_TRUE(inView.contains(name)) << name;
    }
}

// Recent documents, on a settings file of the test's own.
struct Folder {
    QString file(const QString& name) const {
        return QString::fromStdString((dir_ / name.toStdString()).string());
    }
    QString touch(const QString& name) const {
        test::writeText(file(name).toStdString(), "x");
        return file(name);
    }
    QString ini() const { return QString::fromStdString((dir_ / "settings.ini").string()); }
    QString path() const { return QString::fromStdString(dir_.path().string()); }

    test::TempDir dir_;
};

TEST(RecentFiles, NewestFirstOnceEachAtMostTen) {
    Folder folder;
    QSettings settings(folder.ini(), QSettings::IniFormat);
    RecentFiles recent(settings);
    EXPECT_TRUE(recent.paths().isEmpty());
    QStringList added;
    for (int i = 0; i < 12; ++i) {
        added.prepend(folder.touch(QString("song%1.qbml").arg(i)));
        recent.add(added.front());
    }
    EXPECT_EQ(recent.paths(), added.mid(0, 10));

    // The same file by another spelling moves to the front instead of appearing twice.
    const QString dirPath = folder.path();
    recent.add(dirPath + "/sub/../song5.qbml");
    recent.add(dirPath + "//./song7.qbml");
    QStringList expected = added.mid(0, 10);
    expected.removeAll(folder.file("song5.qbml"));
    expected.removeAll(folder.file("song7.qbml"));
    expected.prepend(folder.file("song5.qbml"));
    expected.prepend(folder.file("song7.qbml"));
    EXPECT_EQ(recent.paths(), expected);

    // A relative path is made absolute against the working folder.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dirPath));
    recent.add("song9.qbml");
    QDir::setCurrent(before);
    EXPECT_EQ(recent.paths().front(), folder.file("song9.qbml"));
    EXPECT_EQ(recent.paths().count(folder.file("song9.qbml")), 1);
    EXPECT_EQ(recent.paths().size(), 10);

    recent.remove(dirPath + "/./song5.qbml");
    EXPECT_FALSE(recent.paths().contains(folder.file("song5.qbml")));
    EXPECT_EQ(recent.paths().size(), 9);
    recent.remove(folder.file("never added"));
    EXPECT_EQ(recent.paths().size(), 9);
}

TEST(RecentFiles, MissingFilesAreDropped) {
    Folder folder;
    QSettings settings(folder.ini(), QSettings::IniFormat);
    RecentFiles recent(settings);
    recent.add(folder.touch("a.qbml"));
    recent.add(folder.touch("gone.qbml"));
    recent.add(folder.touch("b.qbml"));
    recent.add(folder.file("never.qbml"));
    ASSERT_TRUE(QFile::remove(folder.file("gone.qbml")));
    EXPECT_EQ(recent.dropMissing(),
              (QStringList{folder.file("never.qbml"), folder.file("gone.qbml")}));
    EXPECT_EQ(recent.paths(), (QStringList{folder.file("b.qbml"), folder.file("a.qbml")}));
    EXPECT_TRUE(recent.dropMissing().isEmpty());
}

TEST(RecentFiles, TheListOutlivesTheProgramAndKeepsToItsKey) {
    Folder folder;
    {
        QSettings settings(folder.ini(), QSettings::IniFormat);
        RecentFiles recent(settings);
        recent.add(folder.touch("first.qbml"));
        recent.add(folder.touch("second.qbml"));
        RecentFiles other(settings, "otherList");
        other.add(folder.touch("third.qbml"));
    }
    ASSERT_TRUE(test::readText(folder.ini().toStdString()).find("second.qbml") !=
                std::string::npos);
    {
        QSettings settings(folder.ini(), QSettings::IniFormat);
        RecentFiles recent(settings);
        EXPECT_EQ(recent.paths(),
                  (QStringList{folder.file("second.qbml"), folder.file("first.qbml")}));
        EXPECT_EQ(RecentFiles(settings, "otherList").paths(),
                  QStringList{folder.file("third.qbml")});
        recent.clear();
        EXPECT_TRUE(recent.paths().isEmpty());
    }
    QSettings settings(folder.ini(), QSettings::IniFormat);
    EXPECT_TRUE(RecentFiles(settings).paths().isEmpty());
    EXPECT_EQ(RecentFiles(settings, "otherList").paths().size(), 1);
}

}  // namespace
}  // namespace quillbar
