#include "editor/dialogs.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocumentFragment>

#include "editor/gui_support.h"
#include "ui_aboutdialog.h"
#include "ui_guitardialog.h"

namespace quillbar {
namespace {

using test::Modals;

TEST(MessageBoxes, HaveTheirTextsIconsAndButtons) {
    struct Expected {
        std::unique_ptr<QMessageBox> box;
        QMessageBox::Icon icon;
        const char *title, *text, *informative;
    };
    using B = QMessageBox;
    Expected boxes[] = {
        {std::make_unique<UnsavedMessageBox>(), B::Question, "Unsaved changes",
         "The document has been modified.", "Do you want to save your changes?"},
        {std::make_unique<UnreadableMessageBox>(), B::Warning, "File cannot be opened",
         "The file you have selected cannot be opened.",
         "Please make sure it is in the right format."},
        {std::make_unique<ChordNameWarningMessageBox>(), B::Warning, "Unnamed chord",
         "Chords must have a name.", "Please give your chord a name and try again."},
        {std::make_unique<SectionNameWarningMessageBox>(), B::Warning, "Unnamed section",
         "Sections must have a unique name.",
         "Please give your section a unique name and try again."},
        {std::make_unique<VoicingWarningMessageBox>(), B::Warning, "Malformed voicing",
         "The voicing you entered was not understood and has not been applied.",
         "Please try re-entering it in the correct format."},
        {std::make_unique<LengthWarningMessageBox>(), B::Warning, "Block without valid length",
         "Blocks must have a whole number length.",
         "Please enter a valid length for your block and try again."},
    };
    for (const Expected& e : boxes) {
        EXPECT_EQ(e.box->icon(), e.icon);
        EXPECT_EQ(e.box->windowTitle(), e.title);
        EXPECT_EQ(e.box->text(), e.text);
        EXPECT_EQ(e.box->informativeText(), e.informative);
        EXPECT_EQ(e.box->parent(), nullptr);
        if (e.icon == B::Question) {
            EXPECT_EQ(e.box->standardButtons(), B::Save | B::Discard | B::Cancel);
            EXPECT_EQ(e.box->defaultButton(), e.box->button(B::Save));
        } else {
            EXPECT_EQ(e.box->standardButtons(), B::Ok);
            EXPECT_EQ(e.box->defaultButton(), e.box->button(B::Ok));
        }
    }
}

TEST(MessageBoxes, UnsavedBoxClosedWithEscapeAnswersCancel) {
    Modals modals;
    modals.expect([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(UnsavedMessageBox().exec(), QMessageBox::Cancel);
}

TEST(GuitarDialog, JoinsTheStringsLowEFirst) {
    Modals modals;
    const auto fill = [](std::vector<QString> marks, bool accept) {
        return [marks, accept](QWidget* widget) {
            auto* dialog = qobject_cast<GuitarDialog*>(widget);
            ASSERT_NE(dialog, nullptr);
            QLineEdit* fields[] = {dialog->dialog->ELineEdit, dialog->dialog->ALineEdit,
                                   dialog->dialog->DLineEdit, dialog->dialog->GLineEdit,
                                   dialog->dialog->BLineEdit, dialog->dialog->eLineEdit};
            for (std::size_t i = 0; i < marks.size(); ++i) {
                fields[i]->setText(marks[i]);
            }
            accept ? dialog->accept() : dialog->reject();
        };
    };
    modals.expect(fill({"x", "3", "2", "0", "1", "0"}, true));
    EXPECT_EQ(GuitarDialog().getVoicing(), QString("x,3,2,0,1,0"));
    modals.expect(fill({}, true));
    EXPECT_EQ(GuitarDialog().getVoicing(), QString(",,,,,"));
    modals.expect(fill({"1", "2"}, false));
    EXPECT_EQ(GuitarDialog().getVoicing(), std::nullopt);
}

TEST(AboutDialog, ShowsTheIconAndTheVersion) {
    Modals modals;
    QString version;
    QSize icon;
    QSize label;
    modals.expect([&](QWidget* widget) {
        auto* about = qobject_cast<AboutDialog*>(widget);
        ASSERT_NE(about, nullptr);
        version = about->dialog->versionLabel->text();
        icon = about->dialog->iconLabel->pixmap(Qt::ReturnByValue).size();
        label = about->dialog->iconLabel->size();
        about->accept();
    });
    AboutDialog about;
    EXPECT_EQ(version, "Version 0.4.2");
    // The square icon fills its square label without distortion.
    EXPECT_EQ(icon, label);
    EXPECT_EQ(label, QSize(128, 128));
}

TEST(AboutDialog, NamesTheLicenceAndWhereTheSourceIs) {
    Modals modals;
    QString licence, link, source;
    bool shown = false;
    modals.expect([&](QWidget* widget) {
        auto* about = qobject_cast<AboutDialog*>(widget);
        ASSERT_NE(about, nullptr);
        QLabel* label = about->dialog->licenseLabel;
        shown = label->isVisible() && about->dialog->sourceLabel->isVisible();
        licence = QTextDocumentFragment::fromHtml(label->text()).toPlainText();
        // The licence's name links to its text, which the label opens in a browser.
        const auto href = QRegularExpression("href=\"([^\"]*)\"").match(label->text());
        link = label->openExternalLinks() ? href.captured(1) : QString();
        source = about->dialog->sourceLabel->text();
        about->accept();
    });
    AboutDialog about;
    EXPECT_TRUE(shown);
    EXPECT_TRUE(licence.contains("free software"));
    EXPECT_TRUE(
        licence.contains("GNU Affero General Public License, version 3 or (at your option) "
                         "any later version"))
        << licence.toStdString();
    EXPECT_EQ(link, "https://www.gnu.org/licenses/agpl-3.0.html");
    EXPECT_TRUE(source.contains("quillbar-0.4.2.tar.xz")) << source.toStdString();
}

}  // namespace
}  // namespace quillbar
