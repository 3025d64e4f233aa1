// quillbar-cli: reads, checks, converts and renders chord charts without a window.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "chart/renderer.h"
#include "chart/resources.h"
#include "chart/style.h"
#include "common/error.h"
#include "common/version.h"
#include "document/document.h"
#include "document/file_io.h"
#include "document/text.h"
#include "document/xml_format.h"
#include "layout/font_registry.h"

namespace {

using quillbar::Document;
using quillbar::Error;

constexpr const char* usageText =
    "usage: quillbar-cli render INPUT OUTPUT.pdf [--page-size A4|A5|Letter|Legal]\n"
    "           [--unit mm|cm|inch|point|pica] [--beat-width N]\n"
    "           [--margins LEFT,TOP,RIGHT,BOTTOM] [--line-spacing F] [--font NAME]\n"
    "       quillbar-cli convert INPUT OUTPUT.qbml\n"
    "       quillbar-cli check INPUT\n"
    "\n"
    "INPUT is a document (.qbml or .xml) or a macro file (.qbma). OUTPUT - is standard output.\n"
    "Margins are millimetres; the beat width is in the unit given (default: 10 mm).\n";

struct UsageError {
    std::string message;
};

// Reads a document as the editor opens it: macro files by their extension, anything else as XML.
Document readDocument(const std::string& input) {
    Document document;
    if (quillbar::isMacroPath(input)) {
        document.loadMacro(input);
    } else {
        document.loadXML(input);
    }
    return document;
}

// Writes bytes to a file, atomically, or to standard output for "-".
void writeOutput(const std::string& output, std::string_view bytes) {
    if (output == "-") {
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
            std::fflush(stdout) != 0) {
            throw Error(std::string("Cannot write to standard output: ") + std::strerror(errno));
        }
        return;
    }
    quillbar::writeFileAtomically(output, bytes);
}

// Refuses, before anything is read or rendered, an output that would replace the input itself:
// the same file however it is spelt (another path, a hard or symbolic link).
void refuseOverwritingInput(const std::string& input, const std::string& output) {
    if (output != "-" && quillbar::isSameFile(input, output)) {
        throw Error("Cannot write " + output + ": it is the input file.");
    }
}

// A text on one line: line breaks, tabs and other control characters are shown escaped.
std::string oneLine(std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            result += "\\n";
        } else if (byte == '\r') {
            result += "\\r";
        } else if (byte == '\t') {
            result += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            result += std::string("\\x") + hex[byte >> 4] + hex[byte & 15];
        } else if (byte == 0xc2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            // U+0080 to U+009F, the C1 controls (U+0085 is a line break to some programs).
            const auto code = static_cast<unsigned char>(text[++i]);
            result += std::string("\\u00") + hex[code >> 4] + hex[code & 15];
        } else if (byte == 0xe2 && i + 2 < text.size() && text[i + 1] == '\x80' &&
                   (text[i + 2] == '\xa8' || text[i + 2] == '\xa9')) {
            // U+2028 and U+2029, the line and paragraph separators.
            result += text[i + 2] == '\xa8' ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            result += static_cast<char>(byte);
        }
    }
    return result;
}

std::string plural(std::size_t count, const char* noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

int check(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        throw UsageError{"check takes one INPUT"};
    }
    const Document document = readDocument(args[0]);
    std::size_t blocks = 0;
    double beats = 0;
    for (const auto& section : document.sectionList) {
        blocks += section.blockList.size();
        for (const auto& block : section.blockList) {
            beats += block.length;
        }
    }
    const std::string total = quillbar::formatPlainNumber(beats);
    std::cout << (document.title.empty() ? "(untitled)" : "\"" + oneLine(document.title) + "\"")
              << ": " << plural(document.chordList.size(), "chord") << ", "
              << plural(document.sectionList.size(), "section") << ", " << plural(blocks, "block")
              << ", " << total << (total == "1" ? " beat" : " beats") << "\n";
    return 0;
}

double numberOption(const std::string& option, const std::string& text) {
    const std::optional<double> value = quillbar::parseFiniteNumber(text);
    if (!value) {
        throw UsageError{option + " needs a number, not \"" + text + "\""};
    }
    return *value;
}

// A number the page can take: at least 0, or above 0 where `positive`; the value is named.
double measureOption(const std::string& option, const std::string& text, bool positive) {
    const double value = numberOption(option, text);
    if (positive ? !(value > 0) : value < 0) {
        throw UsageError{option + " needs " + (positive ? "a number above 0" : "0 or more") +
                         ", not \"" + text + "\""};
    }
    return value;
}

// The style a new editor starts with, changed by the render options.
quillbar::Style styleFromOptions(const std::vector<std::string>& options) {
    quillbar::Style style;
    std::optional<double> beatWidth;
    for (std::size_t i = 0; i < options.size(); i += 2) {
        const std::string& option = options[i];
        if (i + 1 >= options.size()) {
            throw UsageError{option + " needs a value"};
        }
        const std::string& value = options[i + 1];
        if (option == "--page-size") {
            const quillbar::PageSize* size = quillbar::lookup(quillbar::pageSizeDict, value);
            if (size == nullptr) {
                throw UsageError{"unknown page size " + value};
            }
            style.pageSize = *size;
        } else if (option == "--unit") {
            const double* unit = quillbar::lookup(quillbar::unitDict, value);
            if (unit == nullptr) {
                throw UsageError{"unknown unit " + value};
            }
            style.unit = *unit;
        } else if (option == "--beat-width") {
            beatWidth = measureOption(option, value, true);
        } else if (option == "--margins") {
            const std::vector<std::string_view> parts = quillbar::split(value, ',');
            if (parts.size() != 4) {
                throw UsageError{"--margins needs LEFT,TOP,RIGHT,BOTTOM"};
            }
            style.leftMargin = measureOption(option, std::string(parts[0]), false);
            style.topMargin = measureOption(option, std::string(parts[1]), false);
            style.rightMargin = measureOption(option, std::string(parts[2]), false);
            style.bottomMargin = measureOption(option, std::string(parts[3]), false);
        } else if (option == "--line-spacing") {
            style.lineSpacing = measureOption(option, value, true);
        } else if (option == "--font") {
            style.font = value;
        } else {
            throw UsageError{"unknown option " + option};
        }
    }
    if (beatWidth) {
        style.unitWidth = *beatWidth;
    }
    return style;
}

int render(const std::vector<std::string>& args) {
    if (args.size() < 2 || args[0].starts_with("--") || args[1].starts_with("--")) {
        throw UsageError{"render takes INPUT and OUTPUT, then options"};
    }
    const quillbar::Style style = styleFromOptions({args.begin() + 2, args.end()});
    refuseOverwritingInput(args[0], args[1]);
    const Document document = readDocument(args[0]);
    quillbar::registerChartFonts(quillbar::resourceDirectory());
    auto& fonts = quillbar::layout::FontRegistry::instance();
    if (fonts.find(style.font) == nullptr) {
        // Any font the system has may be named by its family.
        fonts.registerBestMatch(style.font, style.font, true);
    }
    const quillbar::Renderer renderer(document, style);
    writeOutput(args[1], renderer.stream());
    return 0;
}

int convert(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        throw UsageError{"convert takes INPUT and OUTPUT"};
    }
    refuseOverwritingInput(args[0], args[1]);
    const Document document = readDocument(args[0]);
    writeOutput(args[1], quillbar::writeXML(document));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << usageText;
        return 2;
    }
    const std::string command = args.front();
    args.erase(args.begin());
    try {
        if (command == "check") {
            return check(args);
        }
        if (command == "render") {
            return render(args);
        }
        if (command == "convert") {
            return convert(args);
        }
        if (command == "--help" || command == "-h" || command == "help") {
            std::cout << usageText;
            return 0;
        }
        if (command == "--version") {
            std::cout << quillbar::appName << " " << quillbar::version << "\n";
            return 0;
        }
        throw UsageError{"unknown command " + command};
    } catch (const UsageError& error) {
        std::cerr << "quillbar-cli: " << error.message << "\n" << usageText;
        return 2;
    } catch (const Error& error) {
        std::cerr << error.what() << "\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
