// File ▸ Export as PNG and SVG pictures, through the save dialog of a real window.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QImage>
#include <QSet>
#include <QXmlStreamReader>
#include <set>

#include "editor/application.h"
#include "editor/editor_driver.h"

namespace quillbar {
namespace {

using test::Driver;
using test::Modals;
using test::qpath;
using test::readText;
using test::TempDir;

// Answers the save dialog with a file name and, when given, one of its file types.
Modals::Answer exportTo(const QString& path, const QString& type = {}) {
    return test::answerFileDialog(path, [type](QFileDialog& dialog) {
        if (!type.isEmpty()) {
            ASSERT_TRUE(dialog.nameFilters().contains(type));
            dialog.selectNameFilter(type);
        }
    });
}

std::set<std::string> filesIn(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The texts of an SVG's <text> elements; fails the test when it is not well-formed XML.
std::vector<QString> svgTexts(const std::filesystem::path& file) {
    QFile in(qpath(file));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&in);
    std::vector<QString> texts;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement &&
            xml.name() == QLatin1String("text")) {
            texts.push_back(xml.readElementText());
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return texts;
}

class ExportPictures : public ::testing::Test {
  protected:
    void SetUp() override { test::resetSettings(); }
    TempDir dir;
};

TEST_F(ExportPictures, TheExtensionPicksTheFormatOneFileAPage) {
    Driver user(test::examplePath("paper-lanterns.qbml"));  // two A4 pages
    user.modals().expect(exportTo(qpath(dir / "lanterns.png")));
    user.trigger(user.form().actionSave_PDF);
    user.modals().expect(exportTo(qpath(dir / "lanterns.SVG")));
    user.trigger(user.form().actionSave_PDF);
    EXPECT_TRUE(user.modals().allAnswered());
    EXPECT_EQ(user.modals().unexpected(), 0);
    EXPECT_EQ(filesIn(dir), (std::set<std::string>{"lanterns-1.png", "lanterns-2.png",
                                                   "lanterns-1.SVG", "lanterns-2.SVG"}));

    // A4 at 150 dpi, white at the edges, the chart drawn in black.
    for (const char* name : {"lanterns-1.png", "lanterns-2.png"}) {
        SCOPED_TRACE(name);
        const QImage png(qpath(dir / name), "PNG");
        ASSERT_FALSE(png.isNull());
        EXPECT_EQ(png.size(), QSize(1240, 1754));
        EXPECT_EQ(png.pixel(0, 0), qRgb(255, 255, 255));
        EXPECT_EQ(png.pixel(1239, 1753), qRgb(255, 255, 255));
        int dark = 0;
        for (int y = 0; y < png.height(); y += 2) {
            for (int x = 0; x < png.width(); x += 2) {
                dark += qGray(png.pixel(x, y)) < 128;
            }
        }
        EXPECT_GT(dark, 1000);
    }
    const std::vector<QString> texts = svgTexts(dir / "lanterns-1.SVG");
    for (const char* chord : {"Paper Lanterns", "Cadd9", "D/F\u266f", "Am7"}) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), QString::fromUtf8(chord)), texts.end())
            << chord;
    }
    // The export folder is remembered as for a PDF.
    EXPECT_EQ(gui::settings().value("lastExportPath").toString(), qpath(dir.path()));
}

TEST_F(ExportPictures, ANameWithoutExtensionTakesTheChosenType) {
    Driver user;
    user.type(user.form().titleLineEdit, "Short");  // one page
    user.modals().expect(exportTo(qpath(dir / "short"), "SVG images (*.svg)"));
    user.trigger(user.form().actionSave_PDF);
    user.modals().expect(exportTo(qpath(dir / "short"), "PNG images (*.png)"));
    user.trigger(user.form().actionSave_PDF);
    EXPECT_TRUE(user.modals().allAnswered());
    EXPECT_EQ(filesIn(dir), (std::set<std::string>{"short.svg", "short.png"}));
    EXPECT_EQ(QImage(qpath(dir / "short.png")).size(), QSize(1240, 1754));
    const std::vector<QString> texts = svgTexts(dir / "short.svg");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Short"), texts.end());
}

// The Export submenu names each entry by what it writes, each with a mnemonic of its own. PNG… and
// SVG… offer their own type first: a name without an extension gets theirs.
TEST_F(ExportPictures, EachEntryOfTheSubmenuWritesWhatItNames) {
    Driver user;
    user.type(user.form().titleLineEdit, "Short");  // one page
    QStringList texts;
    QSet<QChar> mnemonics;
    for (const QAction* action : user.form().menuExport->actions()) {
        texts << action->text();
        const int amp = action->text().indexOf('&');
        ASSERT_GE(amp, 0) << action->text().toStdString();
        EXPECT_FALSE(mnemonics.contains(action->text()[amp + 1].toLower()));
        mnemonics.insert(action->text()[amp + 1].toLower());
    }
    EXPECT_EQ(texts, (QStringList{"&PDF\u2026", "P&NG\u2026", "&SVG\u2026", "&ChordPro\u2026"}));

    user.modals().expect(exportTo(qpath(dir / "short")));
    user.trigger(user.form().actionExportPNG);
    user.modals().expect(exportTo(qpath(dir / "short")));
    user.trigger(user.form().actionExportSVG);
    user.modals().expect(exportTo(qpath(dir / "chart.pdf")));
    user.trigger(user.form().actionSave_PDF);
    EXPECT_TRUE(user.modals().allAnswered());
    EXPECT_EQ(filesIn(dir), (std::set<std::string>{"short.png", "short.svg", "chart.pdf"}));
    EXPECT_EQ(QImage(qpath(dir / "short.png")).size(), QSize(1240, 1754));
    EXPECT_TRUE(readText(dir / "chart.pdf").starts_with("%PDF-"));
}

}  // namespace
}  // namespace quillbar
