// Charts drawn as PNG and SVG pictures, read back: PNGs with cairo's reader, SVGs with libxml2.

#include "layout/pictures.h"

#include <cairo.h>
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "chart/renderer.h"
#include "common/error.h"
#include "formats/formats.h"
#include "layout/image_canvas.h"
#include "layout/pixel_canvas.h"
#include "layout/recording_canvas.h"
#include "layout/svg_canvas.h"

namespace quillbar::layout {
namespace {

const std::string examples = std::string(QUILLBAR_SOURCE_DIR) + "/examples/";

Document example(const std::string& file) {
    Document document;
    document = readDocument(examples + file).document;
    return document;
}

Pictures chartPictures(ChartFormat format, const Document& document, const Style& style,
                       PictureOptions options = {}) {
    const Renderer renderer(document, style);
    const PageTemplate page = pageTemplate(style);
    return drawPictures(format, page.pageWidth, page.pageHeight, options,
                        [&](Canvas& canvas) { renderer.draw(canvas); });
}

// A PNG read back into pixels.
class Png {
  public:
    explicit Png(const std::string& bytes) {
        struct Reader {
            const std::string& bytes;
            std::size_t at = 0;
        } reader{bytes};
        surface_.reset(cairo_image_surface_create_from_png_stream(
            [](void* closure, unsigned char* data, unsigned int length) {
                auto* r = static_cast<Reader*>(closure);
                if (r->bytes.size() - r->at < length) {
                    return CAIRO_STATUS_READ_ERROR;
                }
                std::copy_n(r->bytes.data() + r->at, length, data);
                r->at += length;
                return CAIRO_STATUS_SUCCESS;
            },
            &reader));
        if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS) {
            throw Error("not a PNG");
        }
        cairo_surface_flush(surface_.get());
    }
    int width() const { return cairo_image_surface_get_width(surface_.get()); }
    int height() const { return cairo_image_surface_get_height(surface_.get()); }
    // The grey level of a pixel, 0 black to 255 white.
    int grey(int x, int y) const {
        const unsigned char* row =
            cairo_image_surface_get_data(surface_.get()) +
            static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface_.get());
        const auto pixel = *reinterpret_cast<const std::uint32_t*>(row + 4 * x);
        return static_cast<int>(((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF)) / 3);
    }
    int darkPixels() const {
        int dark = 0;
        for (int y = 0; y < height(); ++y) {
            for (int x = 0; x < width(); ++x) {
                dark += grey(x, y) < 128;
            }
        }
        return dark;
    }

  private:
    struct Deleter {
        void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    };
    std::unique_ptr<cairo_surface_t, Deleter> surface_;
};

// A figure's pieces drawn together look as they do drawn one by one: on any canvas, which draws
// them one by one unless it knows better, and on cairo's, which strokes and fills them at once.
TEST(Canvas, DrawsAFigureAsItsPieces) {
    const Figure figure{{{10, 10, 90, 10}, {10, 30, 10, 90}, {30, 40, 80, 85}},
                        {{60, 25, 6}, {25, 70, 4}}};
    for (const auto& [stroke, fill] : {std::pair{true, false}, {false, true}, {true, true}}) {
        RecordingCanvas pieces;
        pieces.Canvas::figure(figure, stroke, fill);
        std::vector<DrawOp::Kind> kinds;
        for (const DrawOp& op : pieces.ops()) {
            kinds.push_back(op.kind);
            EXPECT_EQ(op.stroke, op.kind == DrawOp::Kind::Circle && stroke);
            EXPECT_EQ(op.fill, op.kind == DrawOp::Kind::Circle && fill);
        }
        using Kind = DrawOp::Kind;
        const std::vector<Kind> expected =
            stroke ? std::vector{Kind::Line, Kind::Line, Kind::Line, Kind::Circle, Kind::Circle}
                   : std::vector{Kind::Circle, Kind::Circle};
        EXPECT_EQ(kinds, expected);

        ImageCanvas together(100, 100, 144);
        together.figure(figure, stroke, fill);
        ImageCanvas apart(100, 100, 144);
        pieces.replay(apart);
        const Png one(together.finish().at(0));
        const Png other(apart.finish().at(0));
        // Stroked together, neighbouring edges may be smoothed a shade apart; nothing more.
        int most = 0;
        for (int y = 0; y < one.height(); ++y) {
            for (int x = 0; x < one.width(); ++x) {
                most = std::max(most, std::abs(one.grey(x, y) - other.grey(x, y)));
            }
        }
        EXPECT_LE(most, 16) << stroke << fill;
        EXPECT_GT(one.darkPixels(), 600);
        EXPECT_NEAR(one.darkPixels(), other.darkPixels(), 5) << stroke << fill;
    }
}

TEST(PngPictures, AreThePageAtTheResolutionAskedWhiteWithTheChartDrawn) {
    const Document document = example("paper-lanterns.qbml");
    Style style;  // A4
    const struct {
        double dpi;
        int width, height;
    } cases[] = {{150, 1240, 1754}, {72, 595, 842}, {300, 2480, 3508}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        PictureOptions options;
        options.dpi = c.dpi;
        const Pictures pictures = chartPictures(ChartFormat::Png, document, style, options);
        ASSERT_EQ(pictures.pageCount, 2);
        ASSERT_EQ(pictures.files.size(), 2u);
        for (const std::string& file : pictures.files) {
            const Png png(file);
            EXPECT_EQ(png.width(), c.width);
            EXPECT_EQ(png.height(), c.height);
            for (const auto& [x, y] : {std::pair{0, 0},
                                       {c.width - 1, 0},
                                       {0, c.height - 1},
                                       {c.width - 1, c.height - 1}}) {
                EXPECT_EQ(png.grey(x, y), 255);
            }
            // Lines and text, but far from all of the page.
            const double darkShare = double(png.darkPixels()) / (c.width * c.height);
            EXPECT_GT(darkShare, 0.002);
            EXPECT_LT(darkShare, 0.2);
        }
    }
}

TEST(PngPictures, PlaceWhatIsDrawnWherePointsSayFromTheBottomLeft) {
    // 2 pixels a point: a black square 10 pt from the left and 20 pt up, a white hole in it
    // drawn through a translation, and on the second page a line across.
    ImageCanvas canvas(100, 50, 144);
    canvas.rect(10, 20, 20, 20, false, true);
    canvas.saveState();
    canvas.translate(15, 25);
    canvas.setFillColor(Color::White);
    canvas.rect(0, 0, 10, 10, false, true);
    canvas.restoreState();
    canvas.showPage();
    canvas.line(0, 25, 100, 25);
    const std::vector<std::string> files = canvas.finish();
    ASSERT_EQ(files.size(), 2u);
    const Png first(files[0]);
    ASSERT_EQ(first.width(), 200);
    ASSERT_EQ(first.height(), 100);
    // Square: x 20..60 px, y (from the top) 20..60 px; hole x 30..50, y 30..50.
    EXPECT_EQ(first.grey(22, 22), 0);
    EXPECT_EQ(first.grey(58, 58), 0);
    EXPECT_EQ(first.grey(40, 40), 255);
    EXPECT_EQ(first.grey(18, 40), 255);
    EXPECT_EQ(first.grey(40, 62), 255);
    // The second page starts white again: nothing of the square is left.
    const Png second(files[1]);
    EXPECT_EQ(second.grey(22, 22), 255);
    EXPECT_LT(second.grey(100, 50), 128);
    EXPECT_EQ(second.grey(100, 45), 255);
}

TEST(PngPictures, OnePageAloneIsThatPageOfTheWholeChart) {
    const Document document = example("twelve-bar-blues.qbml");
    const Style style;
    const Pictures all = chartPictures(ChartFormat::Png, document, style);
    ASSERT_EQ(all.files.size(), 2u);
    for (int page : {1, 2}) {
        PictureOptions options;
        options.onlyPage = page;
        const Pictures one = chartPictures(ChartFormat::Png, document, style, options);
        EXPECT_EQ(one.pageCount, 2);
        ASSERT_EQ(one.files.size(), 1u);
        EXPECT_EQ(one.files.front(), all.files[page - 1]) << "page " << page;
    }
    PictureOptions past;
    past.onlyPage = 3;
    const Pictures none = chartPictures(ChartFormat::Png, document, style, past);
    EXPECT_EQ(none.pageCount, 2);
    EXPECT_TRUE(none.files.empty());
}

TEST(PngPictures, AResolutionThatGivesNoPixelsIsRefused) {
    EXPECT_THROW(ImageCanvas(100, 100, 0), Error);
    EXPECT_THROW(ImageCanvas(100, 100, 0.1), Error);  // under half a pixel
}

// Pages drawn straight into pixels a caller holds, as the preview draws them: the very pixels
// of the PNG picture of the page, with no more of the chart laid out than the pages asked for.
TEST(PixelPages, AreThePngPagesAndLayOutNoFurtherThanAsked) {
    // Letter is whole points: at 72 dpi both canvases draw a pixel a point.
    Style style;
    style.pageSize = *lookup(pageSizeDict, "Letter");
    // A guitar voicing puts chord boxes on the first page, which pages after it skip drawing.
    const auto c =
        std::make_shared<Chord>("C", VoicingMap{{"guitar", {"x", "3", "2", "0", "1", "0"}}});
    std::vector<Section> sections;
    for (int i = 0; i < 12; ++i) {
        sections.emplace_back(std::vector<Block>(16, Block(4, c)), "Part " + std::to_string(i + 1));
    }
    const Document document({c}, sections, "Pixels");
    const Renderer renderer(document, style);
    PictureOptions options;
    options.dpi = 72;
    const Pictures pngs = chartPictures(ChartFormat::Png, document, style, options);
    ASSERT_GE(pngs.pageCount, 5);

    struct Case {
        std::vector<int> pages;  // asked for, from 1
        bool stop;
        int laidOut;  // pages the flow went through
    };
    const Case cases[] = {
        {{2}, true, 3},
        {{1, 3}, true, 4},
        {{pngs.pageCount}, true, pngs.pageCount},
        {{2}, false, pngs.pageCount},
        {{}, false, pngs.pageCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pages.empty() ? 0 : c.pages.back());
        const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, 612);
        std::vector<std::vector<unsigned char>> buffers;
        std::vector<PixelCanvas::Target> targets;
        for (int page : c.pages) {
            buffers.emplace_back(static_cast<std::size_t>(stride) * 792, 0x55);
            targets.push_back({page, 612, 792, buffers.back().data(), stride});
        }
        PixelCanvas canvas(612, 792, targets, c.stop);
        renderer.draw(canvas);
        canvas.finish();
        EXPECT_EQ(canvas.pageCount(), c.laidOut);
        for (std::size_t i = 0; i < c.pages.size(); ++i) {
            const Png png(pngs.files.at(static_cast<std::size_t>(c.pages[i] - 1)));
            int differing = 0;
            for (int y = 0; y < 792; ++y) {
                const auto* row = buffers[i].data() + static_cast<std::ptrdiff_t>(y) * stride;
                for (int x = 0; x < 612; ++x) {
                    const auto pixel = *reinterpret_cast<const std::uint32_t*>(row + 4 * x);
                    const int grey = static_cast<int>(
                        ((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF)) / 3);
                    differing += grey != png.grey(x, y);
                }
            }
            EXPECT_EQ(differing, 0) << "page " << c.pages[i];
        }
    }
    // A buffer too small for its size is refused before anything is drawn.
    std::vector<unsigned char> small(16);
    EXPECT_THROW(PixelCanvas(612, 792, {{1, 612, 792, small.data(), 16}}, true), Error);
}

// The <text> elements of an SVG: content, x, y, font-family, direction.
struct SvgText {
    std::string text, x, y, family, direction;
};

struct Svg {
    std::vector<SvgText> texts;
    std::string style;  // the <style> element's content
    std::string title;
    std::string width, height, viewBox;
    int shapes = 0;  // line, rect and circle elements
};

std::string attribute(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

std::string content(xmlNode* node) {
    xmlChar* value = xmlNodeGetContent(node);
    std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

// Parses the SVG strictly (no recovery, no network); fails the test when it is not well-formed.
Svg parseSvg(const std::string& bytes) {
    Svg svg;
    xmlDoc* doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "chart.svg", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    EXPECT_NE(doc, nullptr) << "not well-formed XML";
    if (doc == nullptr) {
        return svg;
    }
    xmlNode* root = xmlDocGetRootElement(doc);
    EXPECT_STREQ(reinterpret_cast<const char*>(root->name), "svg");
    EXPECT_STREQ(reinterpret_cast<const char*>(root->ns->href), "http://www.w3.org/2000/svg");
    svg.width = attribute(root, "width");
    svg.height = attribute(root, "height");
    svg.viewBox = attribute(root, "viewBox");
    for (xmlNode* node = root->children; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) {
            continue;
        }
        const std::string name = reinterpret_cast<const char*>(node->name);
        if (name == "text") {
            svg.texts.push_back({content(node), attribute(node, "x"), attribute(node, "y"),
                                 attribute(node, "font-family"), attribute(node, "direction")});
        } else if (name == "style") {
            svg.style = content(node);
        } else if (name == "title") {
            svg.title = content(node);
        } else if (name == "line" || name == "rect" || name == "circle") {
            ++svg.shapes;
        }
    }
    xmlFreeDoc(doc);
    return svg;
}

std::string fromBase64(std::string_view text) {
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned value = 0;
    int bits = 0;
    for (const char c : text) {
        const std::size_t digit = alphabet.find(c);
        if (digit == std::string::npos) {
            break;  // the padding
        }
        value = (value << 6) | static_cast<unsigned>(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    return bytes;
}

TEST(SvgPictures, HoldTheChartsWordsAsTextWhereThePdfDrawsThem) {
    const Document document = example("paper-lanterns.qbml");
    const Style style;
    PictureOptions options;
    options.title = "Lanterns <&>";
    const Pictures pictures = chartPictures(ChartFormat::Svg, document, style, options);
    ASSERT_EQ(pictures.files.size(), 2u);
    const Svg svg = parseSvg(pictures.files[0]);
    EXPECT_EQ(svg.title, "Lanterns <&>");
    EXPECT_EQ(svg.width, "595.276pt");
    EXPECT_EQ(svg.height, "841.89pt");
    EXPECT_EQ(svg.viewBox, "0 0 595.276 841.89");
    EXPECT_GT(svg.shapes, 50);
    // The font is embedded under the name the text uses, cut down to the page's characters.
    const std::string start = "@font-face{font-family:'FreeSans';src:url(data:font/ttf;base64,";
    const std::size_t at = svg.style.find(start);
    ASSERT_NE(at, std::string::npos);
    const std::size_t from = at + start.size();
    const std::string embedded =
        fromBase64(svg.style.substr(from, svg.style.find(')', from) - from));
    EXPECT_LT(embedded.size(), 60000u);  // the whole of FreeSans is some 700 kB
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(embedded.data()),
                                 static_cast<FT_Long>(embedded.size()), 0, &face),
              0);
    for (const char32_t drawn : std::u32string(U"PaperLantrns♯♩=01234Cadd")) {
        EXPECT_NE(FT_Get_Char_Index(face, drawn), 0u) << static_cast<unsigned>(drawn);
    }
    EXPECT_EQ(FT_Get_Char_Index(face, U'Q'), 0u);  // on no page of this chart
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // Every string the renderer draws on the first page, at the PDF canvas's pen position.
    const Renderer renderer(document, style);
    RecordingCanvas recording;
    renderer.draw(recording);
    const Font* font = nullptr;
    double size = 0;
    int compared = 0;
    for (const DrawOp& op : recording.ops()) {
        if (op.kind == DrawOp::Kind::ShowPage) {
            break;
        }
        if (op.kind == DrawOp::Kind::SetFont) {
            font = &FontRegistry::instance().get(op.text);
            size = op.a;
            continue;
        }
        if (op.kind != DrawOp::Kind::String && op.kind != DrawOp::Kind::CentredString) {
            continue;
        }
        SCOPED_TRACE(op.text);
        double x = op.originX + op.a;
        if (op.kind == DrawOp::Kind::CentredString) {
            x -= font->width(op.text, size) / 2;
        }
        const double y = 841.89 - (op.originY + op.b);
        const auto found = std::find_if(svg.texts.begin(), svg.texts.end(), [&](const SvgText& t) {
            return t.text == op.text && std::abs(std::stod(t.x) - x) < 0.001 &&
                   std::abs(std::stod(t.y) - y) < 0.001;
        });
        EXPECT_NE(found, svg.texts.end()) << "at " << x << ", " << y;
        ++compared;
    }
    EXPECT_GT(compared, 40);
    for (const char* chord : {"G", "Cadd9", "D/F♯", "Em", "Am7"}) {
        EXPECT_TRUE(std::any_of(svg.texts.begin(), svg.texts.end(), [&](const SvgText& t) {
            return t.text == chord;
        })) << chord;
    }
}

TEST(SvgPictures, StayWellFormedWhateverTheText) {
    SvgCanvas canvas(200, 100, "Title \x01 \"quoted\"");
    canvas.setFont("FreeSans", 10);
    // Markup, a control character, a malformed byte, and right-to-left text.
    canvas.drawString(10, 50, "a < b && \"c\" > d\x02 \xff");
    canvas.drawString(10, 30, "שלום");
    canvas.setFillColor(Color::White);
    canvas.rect(50, 10, -20, -5, true, true);  // a rectangle given from its other corner
    const std::vector<std::string> files = canvas.finish();
    ASSERT_EQ(files.size(), 1u);
    const Svg svg = parseSvg(files[0]);
    ASSERT_EQ(svg.texts.size(), 2u);
    EXPECT_EQ(svg.title, "Title  \"quoted\"");
    EXPECT_EQ(svg.texts[0].text, "a < b && \"c\" > d \uFFFD");
    EXPECT_EQ(svg.texts[0].x, "10");
    EXPECT_EQ(svg.texts[0].y, "50");
    // A right-to-left run is anchored at its right end.
    EXPECT_EQ(svg.texts[1].text, "שלום");
    EXPECT_EQ(svg.texts[1].direction, "rtl");
    EXPECT_NEAR(std::stod(svg.texts[1].x), 10 + canvas.stringWidth("שלום"), 0.001);
    EXPECT_NE(files[0].find("<rect x=\"30\" y=\"90\" width=\"20\" height=\"5\" fill=\"#fff\" "
                            "stroke=\"#000\" stroke-width=\"1\"/>"),
              std::string::npos);
}

// Which format an output's name asks for is tested with the format table (chart/export_test).
TEST(PicturePaths, NumberSeveralPages) {
    const struct {
        const char* output;
        int page, pages;
        const char* path;
    } paths[] = {{"song.png", 1, 1, "song.png"},
                 {"song.png", 1, 2, "song-1.png"},
                 {"out/my.song.SVG", 12, 12, "out/my.song-12.SVG"}};
    for (const auto& c : paths) {
        EXPECT_EQ(pagePicturePath(c.output, c.page, c.pages), c.path);
    }
}

}  // namespace
}  // namespace quillbar::layout
