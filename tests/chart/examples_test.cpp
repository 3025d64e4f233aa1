// Whole renders of the shipped examples, read back with MuPDF.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "chart/chord_progression.h"
#include "chart/renderer.h"
#include "formats/formats.h"
#include "layout/font_registry.h"
#include "support/pdf_reader.h"

namespace quillbar {
namespace {

const std::string examples = std::string(QUILLBAR_SOURCE_DIR) + "/examples/";

Document load(const std::string& file) {
    Document document;
    if (file.ends_with(".qbma")) {
        document = readDocument(examples + file).document;
    } else {
        document = readDocument(examples + file).document;
    }
    return document;
}

double textWidth(const std::string& text, double size) {
    return layout::FontRegistry::instance().get("FreeSans").width(text, size);
}

const test::PdfLine* at(const test::PdfPage& page, const std::string& text, double x,
                        double baseline) {
    for (const test::PdfLine& line : page.lines) {
        if (line.text == text && std::abs(line.x - x) < 0.01 &&
            std::abs(line.baseline - baseline) < 0.01) {
            return &line;
        }
    }
    return nullptr;
}

TEST(Examples, RenderEveryChordNameBeatNumberAndHeadingInPlace) {
    const Style style{.guitarChart = GuitarChartStyle::Lines};
    const double left = 10 * mm;
    const double b = 10 * mm;
    const std::pair<const char*, std::size_t> cases[] = {
        {"twelve-bar-blues.qbml", 2}, {"paper-lanterns.qbml", 2}, {"harbour-waltz.qbma", 2}};
    for (const auto& [file, pageCount] : cases) {
        SCOPED_TRACE(file);
        const Document doc = load(file);
        const test::PdfDocument pdf = test::readPdf(Renderer(doc, style).stream());
        EXPECT_EQ(pdf.pages.size(), pageCount);

        // The chart headings, then the sections' headings in order across the pages.
        std::vector<std::pair<std::size_t, const test::PdfLine*>> headings;
        for (std::size_t p = 0; p < pdf.pages.size(); ++p) {
            for (const test::PdfLine& line : pdf.pages[p].lines) {
                if (line.fontSize == 18 && std::abs(line.x - left) < 0.01) {
                    headings.emplace_back(p, &line);
                }
            }
        }
        ASSERT_EQ(headings.size(), doc.sectionList.size() + 2);
        EXPECT_EQ(headings[0].second->text, "Guitar chord voicings");
        EXPECT_EQ(headings[1].second->text, "Piano chord voicings");

        // Every piece's chord name, continuation pages included: the characters of the chord
        // names drawn (MuPDF may join close neighbours into one line) are those expected.
        std::string namesExpected;
        std::string namesFound;
        for (std::size_t s = 0; s < doc.sectionList.size(); ++s) {
            const Section& section = doc.sectionList[s];
            const auto [pageIndex, heading] = headings[s + 2];
            EXPECT_EQ(heading->text, *section.name);
            const test::PdfPage& page = pdf.pages[pageIndex];

            // The progression starts 2 mm below its heading's line.
            const double top = heading->baseline + 0.75 * 20.7 - 20.7 - 2 * mm;
            const int ts = doc.timeSignature;
            const int W = 2 * ts * static_cast<int>(190 * mm / b / (2 * ts));
            for (int u = 0; u < W; ++u) {
                const std::string number = std::to_string(u % ts + 1);
                EXPECT_NE(
                    at(page, number, left + 0.7 * mm + (u + 0.5) * b - textWidth(number, 12) / 2,
                       top - 10.35),
                    nullptr)
                    << *section.name << " beat " << u;
            }
            // The first line's chord names, centred in their boxes.
            double p = 0;
            for (const Block& piece : ChordProgression::wrapBlocks(section.blockList, W)) {
                if (p == W) {
                    break;
                }
                const std::string& name = piece.chord->name;
                EXPECT_NE(at(page, name,
                             left + 0.7 * mm + (p + piece.length / 2) * b - textWidth(name, 18) / 2,
                             top - 5 * mm - 10 * mm - 6.525),
                          nullptr)
                    << *section.name << " " << name;
                p += piece.length;
            }
            for (const Block& piece : ChordProgression::wrapBlocks(section.blockList, W)) {
                namesExpected += piece.chord ? piece.chord->name : "";
            }
        }
        for (const test::PdfPage& page : pdf.pages) {
            for (const test::PdfLine& line : page.lines) {
                if (line.fontSize == 18 && line.x > left + 0.01 && line.text != doc.subtitle) {
                    std::copy_if(line.text.begin(), line.text.end(), std::back_inserter(namesFound),
                                 [](char c) { return c != ' '; });
                }
            }
        }
        std::sort(namesExpected.begin(), namesExpected.end());
        std::sort(namesFound.begin(), namesFound.end());
        EXPECT_EQ(namesFound, namesExpected);
    }
}

TEST(Examples, ALargeChartRenders) {
    // 100 sections of 64 blocks, 40 chords with both voicings.
    std::vector<ChordPtr> chords;
    const char* roots[] = {"C", "D", "E", "F", "G", "A", "B", "Bb"};
    const char* kinds[] = {"", "m", "7", "maj7", "m7"};
    for (const char* root : roots) {
        for (const char* kind : kinds) {
            chords.push_back(std::make_shared<Chord>(
                std::string(root) + kind, VoicingMap{{"guitar", {"x", "3", "2", "0", "1", "0"}},
                                                     {"piano", {"C", "E", "G"}}}));
        }
    }
    std::vector<Section> sections;
    for (int s = 0; s < 100; ++s) {
        std::vector<Block> blocks;
        for (int i = 0; i < 64; ++i) {
            blocks.emplace_back(i % 3 == 0 ? 2 : 4, chords[(s + i) % chords.size()],
                                i % 5 == 0 ? std::optional<std::string>("x") : std::nullopt);
        }
        sections.emplace_back(std::move(blocks), "Section " + std::to_string(s + 1));
    }
    const Document doc(chords, sections, "Large");
    const Style style;
    const test::PdfDocument pdf = test::readPdf(Renderer(doc, style).stream());
    EXPECT_GT(pdf.pages.size(), 100u);
    int lastHeadings = 0;
    for (const test::PdfPage& page : pdf.pages) {
        lastHeadings += page.find("Section 100") != nullptr;
    }
    EXPECT_EQ(lastHeadings, 1);
}

}  // namespace
}  // namespace quillbar
