// Charts exported to files: the format an output's name asks for, the files a chart makes, the
// all-or-nothing write, and exports on several threads at once.

#include "chart/export.h"

#include <gtest/gtest.h>

#include <thread>

#include "common/error.h"
#include "formats/file_io.h"
#include "formats/formats.h"
#include "support/pdf_reader.h"
#include "support/temp_dir.h"

namespace quillbar {
namespace {

const std::string examples = std::string(QUILLBAR_SOURCE_DIR) + "/examples/";

Document example(const std::string& file) {
    return readDocument(examples + file).document;
}

TEST(ChartExport, TheOutputsExtensionPicksTheFormat) {
    const std::pair<const char*, const char*> cases[] = {
        {"song.png", "png"}, {"a/Song.PNG", "png"}, {"song.Svg", "svg"}, {"song.pdf", "pdf"},
        {"song", "pdf"},     {"png", "pdf"},        {"-", "pdf"},        {"song.qbml", "pdf"},
    };
    for (const auto& [output, id] : cases) {
        EXPECT_EQ(chartFormatOf(output).id, id) << output;
    }
    std::vector<std::string_view> ids;
    for (const Format* format : chartFormats()) {
        ids.push_back(format->id);
    }
    EXPECT_EQ(ids, (std::vector<std::string_view>{"pdf", "png", "svg"}));
    EXPECT_THROW(exportChart(Document(), Style(), ChartView(), *formatNamed("chordpro"), "x.cho"),
                 Error);
}

// Paper Lanterns fills two A4 pages: one PDF, or a picture a page named after the output.
TEST(ChartExport, MakesOnePdfOrAPictureAPage) {
    const Document lanterns = example("paper-lanterns.qbml");
    const Style style;
    const auto pdf = exportChart(lanterns, style, ChartView(), *formatNamed("pdf"), "out/song.pdf");
    ASSERT_EQ(pdf.size(), 1u);
    EXPECT_EQ(pdf[0].path, "out/song.pdf");
    EXPECT_EQ(test::readPdf(pdf[0].bytes).pages.size(), 2u);

    const auto svg = exportChart(lanterns, style, ChartView(), *formatNamed("svg"), "out/song.svg");
    ASSERT_EQ(svg.size(), 2u);
    EXPECT_EQ(svg[0].path, "out/song-1.svg");
    EXPECT_EQ(svg[1].path, "out/song-2.svg");
    EXPECT_NE(svg[0].bytes.find("Paper Lanterns"), std::string::npos);

    ExportOptions second;
    second.onlyPage = 2;
    int calls = 0;
    second.progress = [&calls](int, int total) {
        ++calls;
        EXPECT_EQ(total, 2);
    };
    const auto one =
        exportChart(lanterns, style, ChartView(), *formatNamed("svg"), "page.svg", second);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].path, "page.svg");
    EXPECT_EQ(one[0].bytes, svg[1].bytes);
    EXPECT_GE(calls, 1);

    ExportOptions third;
    third.onlyPage = 3;
    try {
        exportChart(lanterns, style, ChartView(), *formatNamed("png"), "page.png", third);
        ADD_FAILURE() << "no error";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "The chart has 2 pages, so there is no page 3.");
    }
}

// When a file cannot be written, the files this write made go again; one that was there before
// stays, whole.
TEST(ChartExport, WritesAllFilesOrNone) {
    test::TempDir dir;
    writeFileAtomically(dir / "song-2.png", "old");
    std::filesystem::create_directory(dir / "song-3.png");  // a folder cannot be replaced
    const std::vector<ExportFile> files = {
        {dir / "song-1.png", "one"}, {dir / "song-2.png", "two"}, {dir / "song-3.png", "three"}};
    EXPECT_THROW(writeAllOrNothing(files), Error);
    EXPECT_FALSE(std::filesystem::exists(dir / "song-1.png"));
    EXPECT_EQ(readFile(dir / "song-2.png"), "two");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "song-3.png"));

    std::filesystem::remove(dir / "song-3.png");
    writeAllOrNothing(files);
    EXPECT_EQ(readFile(dir / "song-3.png"), "three");

    // A writer that makes no file at a path (standard output) has nothing to take back.
    std::string out;
    const FileWriter toMemory = [&out](const std::filesystem::path& path, std::string_view bytes) {
        if (path == "-") {
            out += bytes;
            return;
        }
        throw Error("Cannot write " + path.string());
    };
    EXPECT_THROW(writeAllOrNothing({{"-", "page"}, {dir / "x.png", "x"}}, toMemory), Error);
    EXPECT_EQ(out, "page");
}

// The fonts guard their own caches: charts exported on several threads at once, with no lock
// taken by the caller, come out as they do one at a time.
TEST(ChartExport, ExportsOnSeveralThreadsAtOnce) {
    const Document documents[] = {example("paper-lanterns.qbml"), example("twelve-bar-blues.qbml")};
    const Style style;
    const char* const ids[] = {"svg", "png"};
    std::vector<std::string> alone;
    for (const char* id : ids) {
        for (const Document& document : documents) {
            for (const ExportFile& file : exportChart(document, style, ChartView(),
                                                      *formatNamed(id), std::string("x.") + id)) {
                alone.push_back(file.bytes);
            }
        }
    }
    constexpr int threadCount = 4;
    std::vector<std::vector<std::string>> together(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            for (const char* id : ids) {
                for (const Document& document : documents) {
                    for (const ExportFile& file :
                         exportChart(document, style, ChartView(), *formatNamed(id),
                                     std::string("x.") + id)) {
                        together[t].push_back(file.bytes);
                    }
                }
            }
            // A PDF alongside, read back whole.
            const auto pdf =
                exportChart(documents[t % 2], style, ChartView(), *formatNamed("pdf"), "x.pdf");
            EXPECT_FALSE(test::readPdf(pdf.at(0).bytes).pages.empty());
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < threadCount; ++t) {
        EXPECT_TRUE(together[t] == alone) << "thread " << t;
    }
}

}  // namespace
}  // namespace quillbar
