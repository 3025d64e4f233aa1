// Replays the inputs the fuzzers once failed on, through the code their fuzzer drives.

#include <gtest/gtest.h>

#include "chart/renderer.h"
#include "common/error.h"
#include "formats/ireal/chart.h"
#include "formats/ireal/ireal.h"
#include "formats/macro_format.h"
#include "formats/xml_format.h"
#include "support/temp_dir.h"

namespace quillbar {
namespace {

std::vector<std::filesystem::path> inputs(const char* fuzzer) {
    std::vector<std::filesystem::path> files;
    const auto folder = std::filesystem::path(QUILLBAR_FIXTURES) / "fuzz" / fuzzer;
    if (std::filesystem::is_directory(folder)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            files.push_back(entry.path());
        }
    }
    return files;
}

Document read(const std::string& text) {
    return !text.empty() && text.front() == '\\' ? parseMacro(text, Document())
                                                 : parseXML(text, "fixture");
}

TEST(FuzzRegressions, ReadWriteAndRenderWithoutFault) {
    const Style style;
    for (const char* fuzzer : {"xml", "macro", "render"}) {
        for (const auto& path : inputs(fuzzer)) {
            SCOPED_TRACE(path.string());
            const std::string text = test::readText(path);
            try {
                const Document document =
                    std::string(fuzzer) == "macro" ? parseMacro(text, Document()) : read(text);
                if (std::string(fuzzer) == "render") {
                    Renderer(document, style).stream();
                } else {
                    // What was read and can be written reads back.
                    std::string written;
                    try {
                        written = writeXML(document);
                    } catch (const Error&) {
                        continue;
                    }
                    EXPECT_NO_THROW(parseXML(written, "written"));
                }
            } catch (const Error&) {
            }
        }
    }
}

// The iReal Pro reader's inputs: a chart read straight when the file starts with '#', else a file
// of links; what it accepts is written and read back.
TEST(FuzzRegressions, IRealInputsReadAndWriteBack) {
    for (const auto& path : inputs("ireal")) {
        SCOPED_TRACE(path.string());
        const std::string text = test::readText(path);
        std::vector<Document> documents;
        try {
            if (!text.empty() && text.front() == '#') {
                Report report;
                documents.emplace_back();
                ireal::detail::readChart(std::string_view(text).substr(1), documents.back(),
                                         report);
            } else {
                for (ireal::Song& song : ireal::readPlaylist(text, "fixture").songs) {
                    documents.push_back(std::move(song.document));
                }
            }
        } catch (const Error&) {
            continue;
        }
        for (const Document& document : documents) {
            std::string written;
            try {
                written = writeXML(document);
            } catch (const Error&) {
                continue;
            }
            EXPECT_NO_THROW(parseXML(written, "written"));
        }
    }
}

}  // namespace
}  // namespace quillbar
