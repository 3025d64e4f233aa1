#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chart/renderer.h"
#include "chart/resources.h"
#include "chart/style.h"
#include "common/error.h"
#include "document/text.h"
#include "document_io.h"
#include "layout/font_registry.h"
#include "verbs.h"

namespace quillbar::cli {

namespace {

struct RenderRequest {
    Input input;
    std::string output;
    Style style;  // a new editor's, changed by the options
};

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

void render(const RenderRequest& request) {
    refuseOverwritingInput(request.input, request.output);
    const Document document = readDocument(request.input);
    registerChartFonts(resourceDirectory());
    auto& fonts = layout::FontRegistry::instance();
    if (fonts.find(request.style.font) == nullptr) {
        // Any font the system has may be named by its family.
        fonts.registerBestMatch(request.style.font, request.style.font, true);
    }
    const Renderer renderer(document, request.style);
    std::string pdf;
    try {
        pdf = renderer.stream();
    } catch (const quillbar::Error& error) {
        // What cannot be drawn is a property of the song: the message says which song.
        const std::string name =
            request.input.path == "-"
                ? std::string("standard input")
                : std::filesystem::path(request.input.path).filename().string();
        throw quillbar::Error(name + ": " + error.what());
    }
    writeOutput(request.output, pdf);
}

}  // namespace

void addRender(CLI::App& app) {
    CLI::App* verb = app.add_subcommand("render", "Render a document's chart as a PDF.");
    auto request = std::make_shared<RenderRequest>();
    const Style defaults;
    addInput(*verb, request->input);
    addOutput(*verb, request->output, "the PDF file to write");

    verb->add_option_function<std::string>(
            "-p,--page-size",
            [request](const std::string& name) {
                request->style.pageSize = *lookup(pageSizeDict, name);
            },
            "the paper (default " + nameOf(pageSizeDict, defaults.pageSize) + ")")
        ->type_name(namesOf(pageSizeDict, false))
        ->check(oneOf(pageSizeDict));
    verb->add_option_function<std::string>(
            "-u,--unit",
            [request](const std::string& name) { request->style.unit = *lookup(unitDict, name); },
            "the unit of the beat width (default " + nameOf(unitDict, defaults.unit) + ")")
        ->type_name(namesOf(unitDict, false))
        ->check(oneOf(unitDict));
    verb->add_option_function<std::string>(
            "-b,--beat-width",
            [request](const std::string& text) { request->style.unitWidth = number(text); },
            "the width of a beat, in the unit, above 0 (default " +
                formatPlainNumber(defaults.unitWidth) + ")")
        ->type_name("NUMBER")
        ->check(measure(true));
    verb->add_option_function<std::string>(
            "-m,--margins",
            [request](const std::string& text) {
                const std::vector<std::string_view> parts = split(text, ',');
                request->style.leftMargin = number(parts[0]);
                request->style.topMargin = number(parts[1]);
                request->style.rightMargin = number(parts[2]);
                request->style.bottomMargin = number(parts[3]);
            },
            "the page margins in millimetres, 0 or more (default " +
                formatPlainNumber(defaults.leftMargin) + " each)")
        ->type_name("LEFT,TOP,RIGHT,BOTTOM")
        ->check(margins());
    verb->add_option_function<std::string>(
            "-l,--line-spacing",
            [request](const std::string& text) { request->style.lineSpacing = number(text); },
            "the spacing of the title block's lines, above 0 (default " +
                formatPlainNumber(defaults.lineSpacing) + ")")
        ->type_name("NUMBER")
        ->check(measure(true));
    verb->add_option_function<std::string>(
            "-f,--font", [request](const std::string& name) { request->style.font = name; },
            "FreeSans, HelveticaNeue or an installed font's family (default " + defaults.font + ")")
        ->type_name("NAME");

    verb->final_callback([request] { render(*request); });
}

}  // namespace quillbar::cli
