#include <gtest/gtest.h>

#include "document/document.h"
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
