#include "chart/renderer.h"

#include <gtest/gtest.h>

#include "chart/write_text.h"
#include "common/error.h"
#include "layout/paragraph.h"
#include "layout/recording_canvas.h"
#include "support/pdf_reader.h"
#include "support/temp_dir.h"

namespace quillbar {
namespace {

using layout::DrawOp;
using layout::RecordingCanvas;

// One line per item, e.g. "Title: Song", "spacer 14.17", "tempo 120".
std::vector<std::string> summary(const layout::ItemList& items) {
    std::vector<std::string> lines;
    for (const auto& item : items) {
        char text[64];
        if (auto* p = dynamic_cast<const layout::Paragraph*>(item.get())) {
            lines.push_back(p->style().name + ": " + p->text());
        } else if (auto* s = dynamic_cast<const layout::Spacer*>(item.get())) {
            std::snprintf(text, sizeof text, "spacer %.2f", s->height());
            lines.push_back(text);
        } else if (auto* t = dynamic_cast<const Tempo*>(item.get())) {
            lines.push_back("tempo " + t->tempo);
        } else {
            lines.push_back(item->describe());
        }
    }
    return lines;
}

std::vector<std::string> itemsOf(const Document& document, const Style& style = Style()) {
    return summary(Renderer(document, style).items());
}

ChordPtr chord(const std::string& name, VoicingMap voicings = {}) {
    return std::make_shared<Chord>(name, std::move(voicings));
}

using Lines = std::vector<std::string>;

TEST(Renderer, BuildsTheTitleBlockInOrder) {
    EXPECT_EQ(itemsOf(Document()), Lines{});
    EXPECT_EQ(itemsOf(Document({}, {}, "Song")), (Lines{"Title: Song", "spacer 14.17"}));
    Document tempoOnly;
    tempoOnly.tempo = "fast";
    EXPECT_EQ(itemsOf(tempoOnly), (Lines{"tempo fast", "spacer 14.17"}));
    Document composer;
    composer.composer = "Ann";
    composer.subtitle = "";  // empty texts count as not given
    EXPECT_EQ(itemsOf(composer), (Lines{"spacer 5.67", "Credits: Composer: Ann", "spacer 14.17"}));
    const Document all({}, {}, "T", "S", "C", "A", 4, "96");
    EXPECT_EQ(itemsOf(all), (Lines{"Title: T", "Subtitle: S", "spacer 5.67", "Credits: Composer: C",
                                   "Credits: Arranger: A", "tempo 96", "spacer 14.17"}));
}

TEST(Renderer, AddsChartHeadingsOnlyForVoicingsThatExist) {
    EXPECT_EQ(itemsOf(Document({chord("C"), chord("G")})), Lines{});
    const auto headings = itemsOf(Document({chord("C"), chord("G", {{"piano", {"G", "B", "D"}}})}));
    ASSERT_FALSE(headings.empty());
    EXPECT_EQ(headings[0], "Heading: Piano chord voicings");
    EXPECT_EQ(std::count(headings.begin(), headings.end(), "Heading: Guitar chord voicings"), 0);

    EXPECT_TRUE(instChartCheck({chord("C", {{"guitar", {"x", "3", "2", "0", "1", "0"}}})},
                               Instrument::Guitar));
    EXPECT_FALSE(instChartCheck({chord("C", {{"guitar", {"x", "3", "2", "0", "1", "0"}}})},
                                Instrument::Piano));
    EXPECT_FALSE(instChartCheck({}, Instrument::Guitar));
}

TEST(Renderer, GivesEachSectionWithoutBlocksItsHeadingAlone) {
    const Document doc({}, {Section({}, "Intro"), Section({}, "Verse")});
    EXPECT_EQ(itemsOf(doc), (Lines{"Heading: Intro", "Heading: Verse"}));
}

TEST(Renderer, FramesThePageByTheMargins) {
    for (const auto& [name, size] : pageSizeDict) {
        Style style;
        style.pageSize = size;
        style.leftMargin = 12;
        style.rightMargin = 8;
        style.topMargin = 15;
        style.bottomMargin = 20;
        const layout::PageTemplate page = pageTemplate(style);
        EXPECT_EQ(page.id, "AllPages");
        EXPECT_DOUBLE_EQ(page.pageWidth, size.width) << name;
        EXPECT_DOUBLE_EQ(page.frame.x, 12 * mm);
        EXPECT_DOUBLE_EQ(page.frame.y, 20 * mm);
        EXPECT_DOUBLE_EQ(page.frame.width, size.width - 20 * mm) << name;
        EXPECT_DOUBLE_EQ(page.frame.height, size.height - 35 * mm) << name;
    }
    const Style defaults;
    const auto frame = pageTemplate(defaults).frame;
    EXPECT_NEAR(frame.width, 190 * mm, 1e-9);
    EXPECT_NEAR(frame.height, 277 * mm, 1e-9);
}

TEST(WriteText, PlacesTheBaselineAndAlignsTheText) {
    const Style style;
    const double width12 = layout::FontRegistry::instance().get("FreeSans").width("Hi ♭", 12);
    struct Case {
        Align align;
        std::optional<double> hpos;
        DrawOp::Kind kind;
        double x;
    };
    const Case cases[] = {
        {Align::Centre, std::nullopt, DrawOp::Kind::CentredString, 50},
        {Align::Centre, 30, DrawOp::Kind::CentredString, 30},
        {Align::Left, std::nullopt, DrawOp::Kind::String, 0},
        {Align::Left, 7, DrawOp::Kind::String, 7},
        {Align::Right, std::nullopt, DrawOp::Kind::String, 100 - width12},
        {Align::Right, 40, DrawOp::Kind::String, 40 - width12},
    };
    for (const auto& c : cases) {
        RecordingCanvas canvas;
        EXPECT_DOUBLE_EQ(writeText(canvas, style, "Hi ♭", 12, 200, 100, c.align, c.hpos), 13.8);
        ASSERT_EQ(canvas.ops().size(), 2u);
        EXPECT_EQ(canvas.ops()[0].kind, DrawOp::Kind::SetFont);
        EXPECT_EQ(canvas.ops()[0].text, "FreeSans");
        EXPECT_EQ(canvas.ops()[1].kind, c.kind);
        EXPECT_DOUBLE_EQ(canvas.ops()[1].a, c.x);
        EXPECT_DOUBLE_EQ(canvas.ops()[1].b, 200 - 10.35);
    }
}

TEST(Tempo, IsOneLeadingHighWithItsTextAQuarterUp) {
    Style style;
    Tempo tempo("120", getStyleSheet(style).at("Tempo"));
    EXPECT_EQ(tempo.text, "♩ = 120 bpm");
    const layout::Size size = tempo.wrap(300, 5);
    EXPECT_DOUBLE_EQ(size.width, 300);
    EXPECT_DOUBLE_EQ(size.height, 13.8);
    RecordingCanvas canvas;
    tempo.draw(canvas);
    const auto strings = canvas.ops(DrawOp::Kind::String);
    ASSERT_EQ(strings.size(), 1u);
    EXPECT_DOUBLE_EQ(strings[0].a, 0);
    EXPECT_DOUBLE_EQ(strings[0].b, 3.45);
    EXPECT_EQ(canvas.ops()[0].a, 12);
}

// The song's key and capo share the tempo line, and make one without a tempo.
TEST(Tempo, CarriesTheKeyAndCapo) {
    const StyleSheet sheet = getStyleSheet(Style());
    const layout::ParagraphStyle& style = sheet.at("Tempo");
    EXPECT_EQ(Tempo("120", style, music::parseSongKey("E♭"), 3).text,
              "♩ = 120 bpm   Key: E♭   Capo 3");
    EXPECT_EQ(Tempo("", style, music::parseSongKey("C♯m")).text, "Key: C♯m");
    EXPECT_EQ(Tempo("", style, std::nullopt, 12).text, "Capo 12");

    Document keyOnly;
    keyOnly.key = music::parseSongKey("G");
    EXPECT_EQ(itemsOf(keyOnly), (Lines{"tempo ", "spacer 14.17"}));
    keyOnly.title = "Song";
    keyOnly.capo = 2;
    const test::PdfDocument pdf = test::readPdf(Renderer(keyOnly, Style()).stream());
    ASSERT_EQ(pdf.pages.size(), 1u);
    EXPECT_NE(pdf.pages[0].find("Key: G   Capo 2"), nullptr) << pdf.pages[0].allText();
}

TEST(Renderer, RendersTheTitleBlockWhereItBelongs) {
    const Document doc({}, {Section({}, "Verse")}, "Night Train", "Slow blues", "Ann Lee",
                       "Bo Park", 4, "72");
    const Style style;
    const Renderer renderer(doc, style);
    const test::PdfDocument pdf = test::readPdf(renderer.stream());
    ASSERT_EQ(pdf.pages.size(), 1u);
    const test::PdfPage& page = pdf.pages[0];
    EXPECT_NEAR(page.width, 595.28, 0.01);
    EXPECT_NEAR(page.height, 841.89, 0.01);
    EXPECT_EQ(pdf.title, "Night Train");
    EXPECT_EQ(pdf.creator, "Quillbar 0.4.2");

    const auto& font = layout::FontRegistry::instance().get("FreeSans");
    const double top = page.height - 10 * mm;
    const double centre = 10 * mm + 190 * mm / 2;
    struct Expected {
        const char* text;
        double x, baseline;
    };
    const double credits = top - 27.6 - 20.7 - 2 * mm;
    const Expected expected[] = {
        {"Night Train", centre - font.width("Night Train", 24) / 2, top - 0.75 * 27.6},
        {"Slow blues", centre - font.width("Slow blues", 18) / 2, top - 27.6 - 0.75 * 20.7},
        {"Composer: Ann Lee", centre - font.width("Composer: Ann Lee", 12) / 2,
         credits - 0.75 * 13.8},
        {"Arranger: Bo Park", centre - font.width("Arranger: Bo Park", 12) / 2,
         credits - 13.8 - 0.75 * 13.8},
        {"♩ = 72 bpm", 10 * mm, credits - 3 * 13.8 + 3.45},
        {"Verse", 10 * mm, credits - 3 * 13.8 - 5 * mm - 0.75 * 20.7},
    };
    for (const auto& e : expected) {
        const test::PdfLine* line = page.find(e.text);
        ASSERT_NE(line, nullptr) << e.text << "\n" << page.allText();
        EXPECT_NEAR(line->x, e.x, 0.01) << e.text;
        EXPECT_NEAR(line->baseline, e.baseline, 0.01) << e.text;
    }
}

TEST(Renderer, NothingToDrawGivesOneBlankPageOfTheStyleSize) {
    const Document doc;
    Style style;
    style.pageSize = *lookup(pageSizeDict, "Letter");
    const test::PdfDocument pdf = test::readPdf(Renderer(doc, style).stream());
    ASSERT_EQ(pdf.pages.size(), 1u);
    EXPECT_DOUBLE_EQ(pdf.pages[0].width, 612);
    EXPECT_DOUBLE_EQ(pdf.pages[0].height, 792);
    EXPECT_TRUE(pdf.pages[0].lines.empty());
}

TEST(Renderer, AFailedExportLeavesNoFile) {
    const Document doc({}, {}, "Song");
    Style style;
    style.font = "NoSuchFont";
    test::TempDir dir;
    EXPECT_THROW(Renderer(doc, style).savePDF(dir / "out.pdf"), Error);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.pdf"));

    style.font = "FreeSans";
    Renderer(doc, style).savePDF(dir / "out.pdf");
    EXPECT_EQ(test::readPdf(test::readText(dir / "out.pdf")).pages.size(), 1u);
}

TEST(Renderer, HeadingsRunOverPages) {
    std::vector<Section> sections;
    for (int i = 0; i < 100; ++i) {
        sections.emplace_back(std::vector<Block>{}, "Section " + std::to_string(i + 1));
    }
    const Document doc({}, sections);
    const Style style;
    const test::PdfDocument pdf = test::readPdf(Renderer(doc, style).stream());
    // 26.37 points a heading in a 785.2 point frame: 29 a page.
    ASSERT_EQ(pdf.pages.size(), 4u);
    EXPECT_NE(pdf.pages[3].find("Section 100"), nullptr);
}

// What cannot be drawn is named by the start of its text, on one line: a title of 20,001 lines or
// a section named by a whole page of text would otherwise fill the message.
TEST(Renderer, FailuresQuoteTextsShortly) {
    std::string tall = "Tall";
    for (int i = 0; i < 20000; ++i) {
        tall += "\nline";
    }
    // A block of negative length cannot be drawn: the message names its section.
    Section wide(std::vector<Block>{Block(-1)}, std::string(5000, 'S'));
    const struct {
        Document doc;
        Style style;
        std::string start;
    } cases[] = {
        {Document({}, {}, tall), Style{}, "the paragraph \"Tall\u21B5line\u21B5line"},
        {Document({}, {wide}), Style{}, "Section SSSS"},
    };
    for (const auto& c : cases) {
        try {
            Renderer(c.doc, c.style).stream();
            ADD_FAILURE() << c.start;
        } catch (const Error& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.rfind(c.start, 0), 0u) << message.substr(0, 200);
            EXPECT_LT(message.size(), 300u) << message.substr(0, 200);
            EXPECT_EQ(message.find('\n'), std::string::npos);
            EXPECT_NE(message.find("more characters)"), std::string::npos) << message;
        }
    }
}

}  // namespace
}  // namespace quillbar
