#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chart/renderer.h"
#include "chart/resources.h"
#include "chart/style.h"
#include "common/error.h"
#include "document/text.h"
#include "document_io.h"
#include "layout/canvas.h"
#include "layout/font_registry.h"
#include "layout/page_counter.h"
#include "layout/pictures.h"
#include "verbs.h"

namespace quillbar::cli {

namespace {

struct RenderRequest {
    Input input;
    std::string output;
    Style style;                                // a new editor's, changed by the options
    music::TransposeRequest transposition;      // the chart in another key, the file unchanged
    std::optional<layout::ChartFormat> format;  // else by OUTPUT's extension
    double dpi = 150;                           // of a PNG
    int page = 0;                               // the one page to write as a picture, from 1
};

layout::ChartFormat formatOf(const RenderRequest& request) {
    return request.format ? *request.format : layout::chartFormatOf(request.output);
}

std::string inQuotes(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// The names of a dictionary, joined: "A4|A5|Letter|Legal", or for a sentence "A4, A5, Letter or
// Legal".
template <typename Value>
std::string namesOf(const OrderedDict<Value>& dict, bool sentence) {
    std::string names;
    for (std::size_t i = 0; i < dict.size(); ++i) {
        if (i > 0) {
            names += !sentence ? "|" : i + 1 == dict.size() ? " or " : ", ";
        }
        names += dict[i].first;
    }
    return names;
}

template <typename Value>
std::string nameOf(const OrderedDict<Value>& dict, const Value& value) {
    for (const auto& [key, entry] : dict) {
        if (entry == value) {
            return key;
        }
    }
    return {};
}

// Accepts the names of `dict` only; the refusal names the value and what is taken instead.
template <typename Value>
CLI::Validator oneOf(const OrderedDict<Value>& dict) {
    return CLI::Validator(
        [&dict, names = namesOf(dict, true)](std::string& text) -> std::string {
            return lookup(dict, text) ? "" : "needs " + names + ", not " + inQuotes(text);
        },
        "");
}

// Why `text` is not a length the page can take (a finite number, above 0 where `positive`, else
// at least 0), or nothing when it is one.
std::string measureRefusal(std::string_view text, bool positive) {
    const std::optional<double> value = parseFiniteNumber(text);
    if (!value) {
        return "needs a number, not " + inQuotes(text);
    }
    if (positive ? !(*value > 0) : *value < 0) {
        return std::string("needs ") + (positive ? "a number above 0" : "0 or more") + ", not " +
               inQuotes(text);
    }
    return {};
}

CLI::Validator measure(bool positive) {
    return CLI::Validator([positive](std::string& text) { return measureRefusal(text, positive); },
                          "");
}

// Four margins, LEFT,TOP,RIGHT,BOTTOM, each 0 or more.
CLI::Validator margins() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            const std::vector<std::string_view> parts = split(text, ',');
            if (parts.size() != 4) {
                return "needs LEFT,TOP,RIGHT,BOTTOM, not " + inQuotes(text);
            }
            for (const std::string_view part : parts) {
                if (std::string refusal = measureRefusal(part, false); !refusal.empty()) {
                    return refusal;
                }
            }
            return {};
        },
        "");
}

// A number the validators have accepted.
double number(std::string_view text) {
    return *parseFiniteNumber(text);
}

// Charts of more pages than this say how far their pictures have come, on a terminal.
constexpr int quietPages = 3;

// The chart's pages as pictures, each with the file it goes to. Throws Error.
std::vector<std::pair<std::string, std::string>> renderPictures(const Renderer& renderer,
                                                                const RenderRequest& request) {
    const std::scoped_lock hold(Renderer::fontLock());
    const layout::PageTemplate page = renderer.pageTemplate();
    layout::PictureOptions options;
    options.dpi = request.dpi;
    options.onlyPage = request.page;
    options.title = renderer.document.title;
    int total = 0;
    if (request.page == 0 && isatty(STDERR_FILENO)) {
        layout::PageCounter counter;
        renderer.draw(counter);
        total = counter.pages();
    }
    if (total > quietPages) {
        options.pageDone = [total](int done) {
            std::cerr << "\r[page " << done << "/" << total << "]" << std::flush;
        };
    }
    const layout::Pictures pictures =
        layout::drawPictures(formatOf(request), page.pageWidth, page.pageHeight, options,
                             [&renderer](layout::Canvas& canvas) { renderer.draw(canvas); });
    if (total > quietPages) {
        std::cerr << "\r\x1b[K" << std::flush;
    }
    std::vector<std::pair<std::string, std::string>> files;
    if (request.page > 0) {
        if (pictures.files.empty()) {
            throw quillbar::Error("The chart has " + std::to_string(pictures.pageCount) +
                                  (pictures.pageCount == 1 ? " page" : " pages") +
                                  ", so there is no page " + std::to_string(request.page) + ".");
        }
        files.emplace_back(request.output, pictures.files.front());
        return files;
    }
    if (request.output == "-" && pictures.pageCount > 1) {
        throw CLI::ValidationError("OUTPUT", "- takes one page and the chart has " +
                                                 std::to_string(pictures.pageCount) +
                                                 ": name a file or give --page");
    }
    for (std::size_t i = 0; i < pictures.files.size(); ++i) {
        files.emplace_back(
            layout::pagePicturePath(request.output, static_cast<int>(i) + 1, pictures.pageCount)
                .string(),
            std::move(pictures.files[i]));
    }
    return files;
}

// Writes every file or, when one cannot be written, takes back those this call made. A file
// that was replaced stays replaced, but each one is whole: old or new.
void writeAll(const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<std::string> made;
    try {
        for (const auto& [path, bytes] : files) {
            const bool existed = path != "-" && std::filesystem::exists(path);
            writeOutput(path, bytes);
            if (!existed && path != "-") {
                made.push_back(path);
            }
        }
    } catch (...) {
        for (const std::string& path : made) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
        throw;
    }
}

void render(const RenderRequest& request) {
    refuseOverwritingInput(request.input, request.output);
    Document document = readDocument(request.input);
    std::string transposed;
    if (asksForTransposition(request.transposition)) {
        transposed = transposeForVerb(document, request.transposition, request.input);
    }
    registerStyleFont(request.style);
    const Renderer renderer(document, request.style);
    std::vector<std::pair<std::string, std::string>> files;
    try {
        if (formatOf(request) == layout::ChartFormat::Pdf) {
            files.emplace_back(request.output, renderer.stream());
        } else {
            files = renderPictures(renderer, request);
        }
    } catch (const quillbar::Error& error) {
        // What cannot be drawn is a property of the song: the message says which song.
        const std::string name =
            request.input.path == "-"
                ? std::string("standard input")
                : std::filesystem::path(request.input.path).filename().string();
        throw quillbar::Error(name + ": " + error.what());
    }
    for (const auto& file : files) {
        refuseOverwritingInput(request.input, file.first);
    }
    writeAll(files);
    if (!transposed.empty()) {
        (request.output == "-" ? std::cerr : std::cout) << transposed << "\n";
    }
}

}  // namespace

void addPageOptions(CLI::App& verb, Style& style) {
    const Style defaults;
    verb.add_option_function<std::string>(
            "-p,--page-size",
            [&style](const std::string& name) { style.pageSize = *lookup(pageSizeDict, name); },
            "the paper (default " + nameOf(pageSizeDict, defaults.pageSize) + ")")
        ->type_name(namesOf(pageSizeDict, false))
        ->check(oneOf(pageSizeDict));
    verb.add_option_function<std::string>(
            "-u,--unit",
            [&style](const std::string& name) { style.unit = *lookup(unitDict, name); },
            "the unit of the beat width (default " + nameOf(unitDict, defaults.unit) + ")")
        ->type_name(namesOf(unitDict, false))
        ->check(oneOf(unitDict));
    verb.add_option_function<std::string>(
            "-b,--beat-width",
            [&style](const std::string& text) { style.unitWidth = number(text); },
            "the width of a beat, in the unit, above 0 (default " +
                formatPlainNumber(defaults.unitWidth) + ")")
        ->type_name("NUMBER")
        ->check(measure(true));
    verb.add_option_function<std::string>(
            "-m,--margins",
            [&style](const std::string& text) {
                const std::vector<std::string_view> parts = split(text, ',');
                style.leftMargin = number(parts[0]);
                style.topMargin = number(parts[1]);
                style.rightMargin = number(parts[2]);
                style.bottomMargin = number(parts[3]);
            },
            "the page margins in millimetres, 0 or more (default " +
                formatPlainNumber(defaults.leftMargin) + " each)")
        ->type_name("LEFT,TOP,RIGHT,BOTTOM")
        ->check(margins());
    verb.add_option_function<std::string>(
            "-l,--line-spacing",
            [&style](const std::string& text) { style.lineSpacing = number(text); },
            "the spacing of the title block's lines, above 0 (default " +
                formatPlainNumber(defaults.lineSpacing) + ")")
        ->type_name("NUMBER")
        ->check(measure(true));
    verb.add_option_function<std::string>(
            "-f,--font", [&style](const std::string& name) { style.font = name; },
            "FreeSans, HelveticaNeue or an installed font's family (default " + defaults.font + ")")
        ->type_name("NAME");
}

void registerStyleFont(const Style& style) {
    registerChartFonts(resourceDirectory());
    auto& fonts = layout::FontRegistry::instance();
    if (fonts.find(style.font) == nullptr) {
        // Any font the system has may be named by its family.
        fonts.registerBestMatch(style.font, style.font, true);
    }
}

void addRender(CLI::App& app) {
    CLI::App* verb =
        app.add_subcommand("render", "Render a document's chart as a PDF, PNG or SVG file.");
    auto request = std::make_shared<RenderRequest>();
    addInput(*verb, request->input);
    addOutput(*verb, request->output,
              "the file to write: .png or .svg for pictures, one a page (name-1.png, name-2.png "
              "... for several), else a PDF");
    addFillVoicings(*verb, request->input);

    addPageOptions(*verb, request->style);
    addTranspositionOptions(*verb, request->transposition, "--transpose");
    verb->add_option_function<std::string>(
            "--format",
            [request](const std::string& name) {
                request->format = name == "png"   ? layout::ChartFormat::Png
                                  : name == "svg" ? layout::ChartFormat::Svg
                                                  : layout::ChartFormat::Pdf;
            },
            "the format whatever OUTPUT's extension: for - as OUTPUT")
        ->type_name("pdf|png|svg")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                return text == "pdf" || text == "png" || text == "svg"
                           ? ""
                           : "needs pdf, png or svg, not " + inQuotes(text);
            },
            ""));
    verb->add_option_function<std::string>(
            "--dpi", [request](const std::string& text) { request->dpi = number(text); },
            "the resolution of a PNG, in pixels per inch, above 0 and at most 2400 (default 150)")
        ->type_name("N")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                const std::optional<double> value = parseFiniteNumber(text);
                return value && *value > 0 && *value <= 2400
                           ? ""
                           : "needs a number above 0 and at most 2400, not " + inQuotes(text);
            },
            ""));
    verb->add_option_function<std::string>(
            "--page", [request](const std::string& text) { request->page = *parseInteger(text); },
            "write only this page (from 1) of a PNG or SVG, at OUTPUT as given")
        ->type_name("N")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                const std::optional<int> value = parseInteger(text);
                return value && *value >= 1 ? ""
                                            : "needs a page number from 1, not " + inQuotes(text);
            },
            ""));

    verb->final_callback([request, verb] {
        // --from and --prefer only say how to transpose.
        if (!asksForTransposition(request->transposition) &&
            verb->count("--from") + verb->count("--prefer") > 0) {
            throw CLI::ValidationError(verb->count("--from") > 0 ? "--from" : "--prefer",
                                       "needs --transpose or --to");
        }
        if (request->page > 0 && formatOf(*request) == layout::ChartFormat::Pdf) {
            throw CLI::ValidationError("--page", "needs a PNG or SVG OUTPUT (or --format)");
        }
        render(*request);
    });
}

}  // namespace quillbar::cli
