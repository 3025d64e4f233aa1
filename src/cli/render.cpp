#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chart/export.h"
#include "chart/renderer.h"
#include "chart/resources.h"
#include "chart/shown_chords.h"
#include "chart/style.h"
#include "common/error.h"
#include "common/text.h"
#include "document_io.h"
#include "layout/font_registry.h"
#include "render_sound.h"
#include "usage.h"
#include "verbs.h"

namespace quillbar::cli {

namespace {

struct RenderRequest {
    Input input;
    std::string output;
    Style style;                            // a new editor's, changed by the options
    ChartView view;                         // how chord names are shown, by the options
    music::TransposeRequest transposition;  // the chart in another key, the file unchanged
    const Format* format = nullptr;         // else by OUTPUT's extension
    double dpi = 150;                       // of a PNG
    int page = 0;                           // the one page to write as a picture, from 1
    SoundRequest sound;                     // how a MIDI or WAV output plays the chart
    bool fitBeatWidth = false;              // no --beat-width: a song's wide bars narrow it
};

// By --format, else by OUTPUT's extension: a chart format or a played one, else PDF.
const Format& formatOf(const RenderRequest& request) {
    if (request.format != nullptr) {
        return *request.format;
    }
    if (const Format* format = quillbar::formatOf(request.output); format && isSound(*format)) {
        return *format;
    }
    return chartFormatOf(request.output);
}

// The formats render writes: the chart's, then the played ones.
std::vector<const Format*> renderFormats() {
    std::vector<const Format*> result = chartFormats();
    for (const Format* format : soundFormats()) {
        result.push_back(format);
    }
    return result;
}

bool isPdf(const Format& format) {
    return format.id == "pdf";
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
Refusal oneOf(const OrderedDict<Value>& dict) {
    return [&dict, names = namesOf(dict, true)](const std::string& text) -> std::string {
        return lookup(dict, text) ? "" : "needs " + names + ", not " + inQuotes(text);
    };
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

Refusal measure(bool positive) {
    return [positive](const std::string& text) { return measureRefusal(text, positive); };
}

// Four margins, LEFT,TOP,RIGHT,BOTTOM, each 0 or more.
std::string marginsRefusal(const std::string& text) {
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
}

// A number the validators have accepted.
double number(std::string_view text) {
    return *parseFiniteNumber(text);
}

// Charts of more pages than this say how far their pictures have come, on a terminal.
constexpr int quietPages = 3;

// The chart's files, a picture a page for pictures. Throws Error.
std::vector<ExportFile> renderFiles(const Document& document, const RenderRequest& request) {
    const Style style =
        request.fitBeatWidth ? fitBeatWidth(request.style, document) : request.style;
    ExportOptions options;
    options.dpi = request.dpi;
    options.onlyPage = request.page;
    bool shown = false;
    if (request.page == 0 && isatty(STDERR_FILENO)) {
        options.progress = [&shown](int done, int total) {
            if (total > quietPages) {
                std::cerr << "\r[page " << done << "/" << total << "]" << std::flush;
                shown = true;
            }
        };
    }
    std::vector<ExportFile> files =
        exportChart(document, style, request.view, formatOf(request), request.output, options);
    if (shown) {
        std::cerr << "\r\x1b[K" << std::flush;
    }
    return files;
}

void render(const RenderRequest& request) {
    refuseOverwritingInput(request.input, request.output);
    InputSong song = readSong(request.input);
    Document& document = song.document;
    std::string transposed;
    if (asksForTransposition(request.transposition)) {
        transposed = transposeForVerb(document, request.transposition, request.input);
    }
    if (isSound(formatOf(request))) {
        writeOutput(request.output,
                    renderSound(document, formatOf(request), request.sound, request.input));
        if (!transposed.empty()) {
            (request.output == "-" ? std::cerr : std::cout) << transposed << "\n";
        }
        return;
    }
    registerStyleFont(request.style);
    std::vector<ExportFile> files;
    try {
        files = renderFiles(document, request);
    } catch (const quillbar::Error& error) {
        // What cannot be drawn is a property of the song: the message says which song.
        throw quillbar::Error(song.name + ": " + error.what());
    }
    if (request.output == "-" && files.size() > 1) {
        throw UsageError("OUTPUT: - takes one page and the chart has " +
                         std::to_string(files.size()) + ": name a file or give --page");
    }
    for (const ExportFile& file : files) {
        refuseOverwritingInput(request.input, file.path.string());
    }
    writeAllOrNothing(files, [](const std::filesystem::path& path, std::string_view bytes) {
        writeOutput(path.string(), bytes);
    });
    // The key the names were read in, the voicings the capo left as written.
    printReport(song.name, chordNameNotes(document, request.view));
    if (!transposed.empty()) {
        (request.output == "-" ? std::cerr : std::cout) << transposed << "\n";
    }
}

}  // namespace

void addPageOptions(CLI::App& verb, Style& style) {
    const Style defaults;
    check(
        verb.add_option_function<std::string>(
                "-p,--page-size",
                [&style](const std::string& name) { style.pageSize = *lookup(pageSizeDict, name); },
                "the paper (default " + nameOf(pageSizeDict, defaults.pageSize) + ")")
            ->type_name(namesOf(pageSizeDict, false)),
        oneOf(pageSizeDict));
    check(verb.add_option_function<std::string>(
                  "-u,--unit",
                  [&style](const std::string& name) { style.unit = *lookup(unitDict, name); },
                  "the unit of the beat width (default " + nameOf(unitDict, defaults.unit) + ")")
              ->type_name(namesOf(unitDict, false)),
          oneOf(unitDict));
    check(verb.add_option_function<std::string>(
                  "-b,--beat-width",
                  [&style](const std::string& text) { style.unitWidth = number(text); },
                  "the width of a beat, in the unit, above 0 (default " +
                      formatPlainNumber(defaults.unitWidth) +
                      ", or narrower for a song whose two widest bars would not fit across the "
                      "page)")
              ->type_name("NUMBER"),
          measure(true));
    check(verb.add_option_function<std::string>(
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
              ->type_name("LEFT,TOP,RIGHT,BOTTOM"),
          marginsRefusal);
    check(verb.add_option_function<std::string>(
                  "-l,--line-spacing",
                  [&style](const std::string& text) { style.lineSpacing = number(text); },
                  "the spacing of the title block's lines, above 0 (default " +
                      formatPlainNumber(defaults.lineSpacing) + ")")
              ->type_name("NUMBER"),
          measure(true));
    check(verb.add_option_function<std::string>(
                  "--guitar-chart",
                  [&style](const std::string& name) {
                      style.guitarChart = *lookup(guitarChartDict, name);
                  },
                  "how the guitar chart draws the voicings: as chord boxes or as lines of "
                  "tablature (default " +
                      nameOf(guitarChartDict, defaults.guitarChart) + ")")
              ->type_name(namesOf(guitarChartDict, false)),
          oneOf(guitarChartDict));
    verb.add_option_function<std::string>(
            "-f,--font", [&style](const std::string& name) { style.font = name; },
            "FreeSans, HelveticaNeue or an installed font's family (default " + defaults.font + ")")
        ->type_name("NAME");
}

// The name styles by their command-line words.
const OrderedDict<music::NameStyle>& nameStyleDict() {
    static const OrderedDict<music::NameStyle> dict = [] {
        OrderedDict<music::NameStyle> styles;
        for (const music::NameStyleEntry& entry : music::nameStyles()) {
            styles.emplace_back(std::string(entry.id), entry.style);
        }
        return styles;
    }();
    return dict;
}

void addNameOptions(CLI::App& verb, ChartView& view) {
    check(verb.add_option_function<std::string>(
                  "--names",
                  [&view](const std::string& id) { view.names = *lookup(nameStyleDict(), id); },
                  "how chord names are shown: as written, in jazz symbols, as Nashville numbers "
                  "or Roman numerals in the song's key (default written)")
              ->type_name(namesOf(nameStyleDict(), false)),
          oneOf(nameStyleDict()));
    check(
        verb.add_option_function<std::string>(
                "--capo-names",
                [&view](const std::string& name) { view.capoNames = *lookup(capoNamesDict, name); },
                "with a capo, the grid names each chord as it sounds and its shape, or only "
                "the shapes (default both)")
            ->type_name(namesOf(capoNamesDict, false)),
        oneOf(capoNamesDict));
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
    // Named from the format table: PDF, PNG, SVG, MIDI and WAV today.
    std::string names;
    std::string pictures;
    const std::vector<const Format*> targets = renderFormats();
    for (std::size_t i = 0; i < targets.size(); ++i) {
        names += (i == 0                    ? ""
                  : i + 1 == targets.size() ? " or "
                                            : ", ") +
                 std::string(targets[i]->name);
        if (!isPdf(*targets[i]) && !isSound(*targets[i])) {
            pictures += (pictures.empty() ? "" : " or ") + targets[i]->extensionList();
        }
    }
    CLI::App* verb = app.add_subcommand(
        "render", "Render a document's chart as a " + names + " file; MIDI and WAV play it.");
    auto request = std::make_shared<RenderRequest>();
    addInput(*verb, request->input);
    addOutput(*verb, request->output,
              "the file to write: " + pictures +
                  " for pictures, one a page (name-1.png, name-2.png ... for several), .mid or "
                  ".midi for MIDI, .wav for audio, else a PDF");
    addFillVoicings(*verb, request->input);

    addPageOptions(*verb, request->style);
    addNameOptions(*verb, request->view);
    addTranspositionOptions(*verb, request->transposition, "--transpose");
    std::string ids;
    std::vector<std::string> idList;
    for (const Format* format : renderFormats()) {
        ids += (ids.empty() ? "" : "|") + std::string(format->id);
        idList.emplace_back(format->id);
    }
    check(
        verb->add_option_function<std::string>(
                "--format", [request](const std::string& id) { request->format = formatNamed(id); },
                "the format whatever OUTPUT's extension: for - as OUTPUT")
            ->type_name(ids),
        [idList](const std::string& text) -> std::string {
            if (std::find(idList.begin(), idList.end(), text) != idList.end()) {
                return "";
            }
            std::string names;
            for (std::size_t i = 0; i < idList.size(); ++i) {
                names += (i == 0 ? "" : i + 1 == idList.size() ? " or " : ", ") + idList[i];
            }
            return "needs " + names + ", not " + inQuotes(text);
        });
    check(verb->add_option_function<std::string>(
                  "--dpi", [request](const std::string& text) { request->dpi = number(text); },
                  "the resolution of a PNG, in pixels per inch, above 0 and at most 2400 (default "
                  "150)")
              ->type_name("N"),
          [](const std::string& text) -> std::string {
              const std::optional<double> value = parseFiniteNumber(text);
              return value && *value > 0 && *value <= 2400
                         ? ""
                         : "needs a number above 0 and at most 2400, not " + inQuotes(text);
          });
    check(verb->add_option_function<std::string>(
                  "--page",
                  [request](const std::string& text) { request->page = *parseInteger(text); },
                  "write only this page (from 1) of a PNG or SVG, at OUTPUT as given")
              ->type_name("N"),
          [](const std::string& text) -> std::string {
              const std::optional<int> value = parseInteger(text);
              return value && *value >= 1 ? ""
                                          : "needs a page number from 1, not " + inQuotes(text);
          });
    addSoundOptions(*verb, request->sound);

    verb->final_callback([request, verb] {
        // --from and --prefer only say how to transpose.
        if (!asksForTransposition(request->transposition) &&
            verb->count("--from") + verb->count("--prefer") > 0) {
            refuseOption(verb->count("--from") > 0 ? "--from" : "--prefer",
                         "needs --transpose or --to");
        }
        request->fitBeatWidth = verb->count("--beat-width") == 0;
        const Format& format = formatOf(*request);
        if (request->page > 0 && (isPdf(format) || isSound(format))) {
            refuseOption("--page", "needs a PNG or SVG OUTPUT (or --format)");
        }
        refuseSoundOptions(*verb, format);
        render(*request);
    });
}

}  // namespace quillbar::cli
