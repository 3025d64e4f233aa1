#include <gtest/gtest.h>

#include "document/document.h"
#include "support/pdf_reader.h"
#include "support/run.h"

namespace quillbar {
namespace {

using test::readText;
using test::run;
using test::TempDir;
using test::writeText;

const std::string cli = QUILLBAR_CLI;
const std::string examples = std::string(QUILLBAR_SOURCE_DIR) + "/examples/";

TEST(Cli, ChecksTheExamples) {
    const std::pair<const char*, const char*> cases[] = {
        {"twelve-bar-blues.qbml",
         "\"Twelve Bar Blues in A\": 3 chords, 3 sections, 26 blocks, 112 beats\n"},
        {"paper-lanterns.qbml", "\"Paper Lanterns\": 8 chords, 6 sections, 55 blocks, 232 beats\n"},
        {"harbour-waltz.qbma", "\"Harbour Waltz\": 5 chords, 3 sections, 26 blocks, 84 beats\n"},
    };
    for (const auto& [file, summary] : cases) {
        const auto result = run(cli, {"check", examples + file});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, summary);
    }
}

TEST(Cli, ConvertsAMacroFileAndWritesStandardOutput) {
    TempDir dir;
    const auto output = dir / "waltz.qbml";
    auto result = run(cli, {"convert", examples + "harbour-waltz.qbma", output.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    Document fromMacro;
    fromMacro.loadMacro(examples + "harbour-waltz.qbma");
    EXPECT_EQ(Document::newFromXML(output), fromMacro);

    result = run(cli, {"convert", output.string(), "-"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, readText(output));
}

TEST(Cli, ReportsFailuresAndLeavesNothingBehind) {
    TempDir dir;
    writeText(dir / "bad.QBMA", "\\tempi 120");
    const auto output = dir / "out.qbml";
    auto result = run(cli, {"convert", (dir / "bad.QBMA").string(), output.string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Command tempi not understood.\n");
    EXPECT_FALSE(std::filesystem::exists(output));

    result = run(cli, {"check", (dir / "missing.qbml").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("No such file"), std::string::npos);

    for (const std::vector<std::string>& usage :
         {std::vector<std::string>{}, {"check"}, {"convert", "a"}, {"frobnicate", "a"}}) {
        result = run(cli, usage);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find("usage:"), std::string::npos);
    }
}

}  // namespace
}  // namespace quillbar

namespace quillbar {
namespace {

TEST(CliRender, RendersTheTitleBlockOfEveryExample) {
    TempDir dir;
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"twelve-bar-blues.qbml",
         {"Twelve Bar Blues in A", "A shuffle in the classic form", "Composer: Traditional",
          "Arranger: Quillbar examples", "♩ = 96 bpm"}},
        {"paper-lanterns.qbml",
         {"Paper Lanterns", "for voice, guitar and piano", "Composer: Mara Ellison",
          "Arranger: Jonah Reyes", "♩ = 104 bpm"}},
        {"harbour-waltz.qbma", {"Harbour Waltz", "Composer: Ines Calder", "♩ = 84 (gently) bpm"}},
    };
    for (const auto& [file, texts] : cases) {
        const auto output = dir / (std::string(file) + ".pdf");
        const auto result = run(cli, {"render", examples + file, output.string()});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const test::PdfDocument pdf = test::readPdf(readText(output));
        ASSERT_FALSE(pdf.pages.empty());
        EXPECT_EQ(pdf.title, texts.front());
        for (const std::string& text : texts) {
            EXPECT_NE(pdf.pages[0].find(text), nullptr) << file << ": " << text;
        }
        const auto check = run("/usr/bin/qpdf", {"--check", output.string()});
        EXPECT_EQ(check.exitCode, 0) << check.out;
    }
}

TEST(CliRender, TakesEveryStyleOption) {
    const auto result =
        run(cli, {"render", examples + "twelve-bar-blues.qbml", "-", "--page-size", "Legal",
                  "--unit", "inch", "--beat-width", "0.3", "--margins", "20,15,20,15",
                  "--line-spacing", "1.5", "--font", "HelveticaNeue"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const test::PdfDocument pdf = test::readPdf(result.out);
    EXPECT_DOUBLE_EQ(pdf.pages[0].width, 612);
    EXPECT_DOUBLE_EQ(pdf.pages[0].height, 1008);
    const test::PdfLine* title = pdf.pages[0].find("Twelve Bar Blues in A");
    ASSERT_NE(title, nullptr);
    // Top margin 15 mm; line spacing 1.5 puts the first baseline 0.75 × 36 points lower.
    EXPECT_NEAR(title->baseline, 1008 - 15 * 72 / 25.4 - 27, 0.01);
    EXPECT_EQ(title->fontName.find("FreeSans"), std::string::npos);
}

TEST(CliRender, FailsWithoutLeavingAFile) {
    TempDir dir;
    const auto output = dir / "out.pdf";
    const std::string input = examples + "twelve-bar-blues.qbml";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {{"--margins", "150,10,150,10"}, 1, "The page leaves no room for the chart"},
        {{"--font", "No Such Family"}, 1, "No system font of the family No Such Family"},
        {{"--page-size", "A3"}, 2, "unknown page size A3"},
        {{"--unit", "furlong"}, 2, "unknown unit furlong"},
        {{"--beat-width", "wide"}, 2, "--beat-width needs a number"},
        {{"--margins", "1,2,3"}, 2, "--margins needs LEFT,TOP,RIGHT,BOTTOM"},
        {{"--line-spacing"}, 2, "--line-spacing needs a value"},
        {{"--colour", "red"}, 2, "unknown option --colour"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"render", input, output.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto result = run(cli, args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

}  // namespace
}  // namespace quillbar
