// Songbooks made from real song files and read back with MuPDF: the contents against where each
// song starts, the page numbers, the bookmarks, and each song's pages against the song alone.

#include "chart/songbook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>

#include "chart/renderer.h"
#include "common/error.h"
#include "formats/formats.h"
#include "support/pdf_reader.h"
#include "support/temp_dir.h"

namespace quillbar {
namespace {

const std::string examples = std::string(QUILLBAR_SOURCE_DIR) + "/examples/";

Document readSong(const std::string& path, bool) {
    return readDocument(std::filesystem::path(path)).document;
}

std::string writeBook(const Songbook& book) {
    std::FILE* file = std::tmpfile();
    book.write(file);
    std::fflush(file);
    std::string bytes(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
    return bytes;
}

struct ContentsLine {
    std::string title;
    int page;
};

// The contents as read back: a title at the frame's left edge, and on its baseline a number.
std::vector<ContentsLine> contentsOf(const test::PdfPage& page, const Style& style) {
    std::vector<ContentsLine> lines;
    for (const test::PdfLine& title : page.lines) {
        if (std::abs(title.x - style.leftMargin * mm) > 0.01 || title.text == "Contents") {
            continue;
        }
        for (const test::PdfLine& number : page.lines) {
            if (&number != &title && std::abs(number.baseline - title.baseline) < 0.01 &&
                std::regex_match(number.text, std::regex(R"(\d+)"))) {
                lines.push_back({title.text, std::stoi(number.text)});
            }
        }
    }
    return lines;
}

// The page's number as its footer shows it: a line of digits centred below the frame; -1 when
// there is none.
int footerNumber(const test::PdfPage& page, const Style& style) {
    int number = -1;
    for (const test::PdfLine& line : page.lines) {
        if (line.baseline < style.bottomMargin * mm &&
            std::regex_match(line.text, std::regex(R"(\d+)"))) {
            const double centre = (line.x + line.chars.back().right) / 2;
            EXPECT_NEAR(centre, page.width / 2, 0.5) << line.text;
            EXPECT_GT(line.baseline, 0);
            number = std::stoi(line.text);
        }
    }
    return number;
}

TEST(Songbook, ContentsPageNumbersAndBookmarksMatchWhereEachSongStarts) {
    const std::vector<std::string> files = {"paper-lanterns.qbml", "twelve-bar-blues.qbml",
                                            "harbour-waltz.qbma"};
    std::vector<std::string> paths;
    for (const std::string& file : files) {
        paths.push_back(examples + file);
    }
    const Style style;
    for (const std::string& title : {std::string(), std::string("Harbour Session")}) {
        SCOPED_TRACE("title page: " + title);
        Songbook book(paths, style, ChartView(), {title, false}, readSong);
        std::vector<std::pair<int, std::size_t>> progress;
        book.plan([&](int pass, std::size_t done, std::size_t total, const std::string&) {
            EXPECT_EQ(total, 3u);
            progress.emplace_back(pass, done);
        });
        const test::PdfDocument pdf = test::readPdf(writeBook(book));
        ASSERT_EQ(static_cast<int>(pdf.pages.size()), book.pageCount());
        EXPECT_EQ(progress.size(), 3u);
        EXPECT_EQ(pdf.title, title);

        const int front = title.empty() ? 0 : 1;
        if (!title.empty()) {
            EXPECT_NE(pdf.pages[0].find(title), nullptr);
        }
        const std::vector<ContentsLine> contents = contentsOf(pdf.pages[front], style);
        ASSERT_EQ(contents.size(), files.size());
        ASSERT_EQ(pdf.outline.size(), files.size());
        int expectedStart = front + 2;  // after the one contents page
        for (std::size_t i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(files[i]);
            const Document song = readSong(paths[i], false);
            const test::PdfDocument alone = test::readPdf(Renderer(song, style).stream());
            EXPECT_EQ(contents[i].title, song.title);
            EXPECT_EQ(contents[i].page, expectedStart);
            EXPECT_EQ(pdf.outline[i].title, song.title);
            EXPECT_EQ(pdf.outline[i].page, expectedStart);
            EXPECT_EQ(pdf.outline[i].depth, 0);
            // The song's pages are its chart exactly as alone, plus the page number.
            for (std::size_t p = 0; p < alone.pages.size(); ++p) {
                const test::PdfPage& page = pdf.pages[expectedStart - 1 + p];
                EXPECT_EQ(footerNumber(page, style), expectedStart + static_cast<int>(p));
                ASSERT_EQ(page.lines.size(), alone.pages[p].lines.size() + 1);
                for (std::size_t l = 0; l < alone.pages[p].lines.size(); ++l) {
                    const test::PdfLine& want = alone.pages[p].lines[l];
                    const test::PdfLine& got = page.lines[l];
                    EXPECT_EQ(got.text, want.text);
                    EXPECT_NEAR(got.x, want.x, 1e-3);
                    EXPECT_NEAR(got.baseline, want.baseline, 1e-3);
                }
            }
            expectedStart += static_cast<int>(alone.pages.size());
        }
        EXPECT_EQ(expectedStart - 1, book.pageCount());
        // The title and contents pages carry no number.
        for (int p = 0; p <= front; ++p) {
            EXPECT_EQ(footerNumber(pdf.pages[p], style), -1);
        }
    }
}

TEST(Songbook, ContentsRunOverPagesAndCutTitlesThatDoNotFit) {
    test::TempDir dir;
    const Style style{.pageSize = {148 * mm, 210 * mm}};
    const std::string longTitle(300, 'W');
    std::vector<std::string> paths;
    for (int i = 1; i <= 50; ++i) {
        Document song;
        song.title = i == 7 ? longTitle : "Song " + std::to_string(i);
        // Every third song runs over two pages.
        song.sectionList.resize(i % 3 == 0 ? 14 : 1);
        for (std::size_t s = 0; s < song.sectionList.size(); ++s) {
            song.sectionList[s].name = "Part " + std::to_string(s + 1);
            song.sectionList[s].blockList.push_back(Block(4));
        }
        const std::string path = (dir / ("song-" + std::to_string(i) + ".qbml")).string();
        writeDocument(song, path);
        paths.push_back(path);
    }
    // A song without a title is listed by its file name.
    Document untitled;
    writeDocument(untitled, dir / "nameless tune.qbml");
    paths.push_back((dir / "nameless tune.qbml").string());

    Songbook book(paths, style, ChartView(), {"Fifty-one", false}, readSong);
    book.plan();
    const int perPage = book.entriesPerContentsPage();
    ASSERT_GT(perPage, 5);
    ASSERT_LT(perPage, 51);
    EXPECT_EQ(book.contentsPages(), (51 + perPage - 1) / perPage);
    const test::PdfDocument pdf = test::readPdf(writeBook(book));
    ASSERT_EQ(static_cast<int>(pdf.pages.size()), book.pageCount());

    std::vector<ContentsLine> contents;
    for (int p = 1; p <= book.contentsPages(); ++p) {
        EXPECT_NE(pdf.pages[p].find("Contents"), nullptr);
        for (const ContentsLine& line : contentsOf(pdf.pages[p], style)) {
            contents.push_back(line);
        }
    }
    ASSERT_EQ(contents.size(), 51u);
    ASSERT_EQ(pdf.outline.size(), 51u);
    for (std::size_t i = 0; i < contents.size(); ++i) {
        SCOPED_TRACE(i);
        const SongbookEntry& entry = book.entries()[i];
        EXPECT_EQ(contents[i].page, entry.firstPage);
        EXPECT_EQ(pdf.outline[i].page, entry.firstPage);
        const int next =
            i + 1 < contents.size() ? book.entries()[i + 1].firstPage : book.pageCount() + 1;
        EXPECT_EQ(entry.firstPage + entry.pages, next);
        EXPECT_EQ(entry.pages > 1, i < 50 && (i + 1) % 3 == 0);
        EXPECT_EQ(footerNumber(pdf.pages[entry.firstPage - 1], style), entry.firstPage);
        if (i == 6) {
            // Cut with an ellipsis to fit the line beside its page number; the bookmark at 200
            // characters.
            EXPECT_TRUE(contents[i].title.starts_with("WWWW"));
            EXPECT_TRUE(contents[i].title.ends_with("\u2026")) << contents[i].title;
            EXPECT_LT(contents[i].title.size(), longTitle.size());
            EXPECT_EQ(pdf.outline[i].title, longTitle.substr(0, 200) + "\u2026");
        } else if (i == 50) {
            EXPECT_EQ(contents[i].title, "nameless tune");
            EXPECT_EQ(pdf.outline[i].title, "nameless tune");
        } else {
            EXPECT_EQ(contents[i].title, "Song " + std::to_string(i + 1));
        }
    }
    EXPECT_EQ(book.entries().front().firstPage, 1 + book.contentsPages() + 1);
}

TEST(Songbook, BadSongsStopTheBookOrAreLeftOut) {
    test::TempDir dir;
    test::writeText(dir / "bad.qbma", "\\tempi 120");
    // Reads, but cannot be drawn: two bars of 64 beats are wider than the page.
    Document tooWide;
    tooWide.title = "Too Wide";
    tooWide.timeSignature = 64;
    tooWide.sectionList.resize(1);
    tooWide.sectionList[0].blockList.push_back(Block(4));
    writeDocument(tooWide, dir / "wide.qbml");
    const std::vector<std::string> paths = {
        (dir / "bad.qbma").string(), examples + "harbour-waltz.qbma",
        (dir / "missing.qbml").string(), (dir / "wide.qbml").string()};

    Songbook strict(paths, Style(), ChartView(), {}, readSong);
    try {
        strict.plan();
        FAIL() << "a bad song was accepted";
    } catch (const Error& error) {
        EXPECT_EQ(error.what(), paths[0] +
                                    ", line 1: Command tempi not understood. The commands are "
                                    "title, subtitle, arranger, composer, tempo, timesig, chord, "
                                    "section and rem.");
    }

    Songbook lenient(paths, Style(), ChartView(), {"", true}, readSong);
    std::vector<std::string> skipped;
    lenient.plan({}, [&](const std::string& path, const std::string& message) {
        skipped.push_back(message);
        // Each message names the song by its path, as the reader's own do.
        EXPECT_TRUE(message.starts_with(path + ": ") || message.starts_with(path + ", line "))
            << message;
    });
    ASSERT_EQ(skipped.size(), 3u);
    EXPECT_NE(skipped[1].find("missing.qbml"), std::string::npos);
    EXPECT_NE(skipped[2].find("do not fit across the page"), std::string::npos) << skipped[2];
    ASSERT_EQ(lenient.entries().size(), 1u);
    EXPECT_EQ(lenient.entries()[0].firstPage, 2);
    EXPECT_EQ(test::readPdf(writeBook(lenient)).outline.size(), 1u);

    Songbook none({(dir / "bad.qbma").string()}, Style(), ChartView(), {"", true}, readSong);
    EXPECT_THROW(none.plan(), Error);

    // The page numbers need room below the chart.
    EXPECT_THROW(Songbook(paths, Style{.bottomMargin = 3}, ChartView(), {}, readSong), Error);
}

// A song with repeats, endings, a bridge in 3/4 and D.S. al Coda, read from ChordPro as the book
// reads it: its pages in the book are its chart alone, the form as the chart draws it.
TEST(Songbook, CarriesTheFormOfEachSong) {
    const std::string form = std::string(QUILLBAR_FIXTURES) + "/chordpro/harbour-form.cho";
    const Document song = readSong(form, false);
    ASSERT_TRUE(song.sectionList[0].blockList[0].marks.repeatStart);
    ASSERT_EQ(song.sectionList[1].timeSignature, 3);

    const Style style;
    Songbook book({form}, style, ChartView(), {}, readSong);
    book.plan();
    const test::PdfDocument pdf = test::readPdf(writeBook(book));
    const test::PdfDocument alone = test::readPdf(Renderer(song, style).stream());
    ASSERT_EQ(pdf.pages.size(), alone.pages.size() + 1);  // after the contents
    for (std::size_t p = 0; p < alone.pages.size(); ++p) {
        const test::PdfPage& page = pdf.pages[p + 1];
        ASSERT_EQ(page.lines.size(), alone.pages[p].lines.size() + 1);  // and the page number
        for (std::size_t l = 0; l < alone.pages[p].lines.size(); ++l) {
            EXPECT_EQ(page.lines[l].text, alone.pages[p].lines[l].text);
            EXPECT_NEAR(page.lines[l].x, alone.pages[p].lines[l].x, 1e-3);
            EXPECT_NEAR(page.lines[l].baseline, alone.pages[p].lines[l].baseline, 1e-3);
        }
    }
}

}  // namespace
}  // namespace quillbar
