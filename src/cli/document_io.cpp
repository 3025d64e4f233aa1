#include "document_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "common/error.h"
#include "document/chordpro_reader.h"
#include "document/file_io.h"
#include "document/macro_format.h"
#include "document/song_music.h"
#include "document/xml_format.h"

namespace quillbar::cli {

namespace {

constexpr char standardInputName[] = "standard input";

// All of standard input, within the size any document file may have.
std::string readStandardInput() {
    std::string content;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw Error(std::string("Cannot read standard input: ") + std::strerror(errno));
        }
        if (got == 0) {
            return content;
        }
        if (content.size() + static_cast<std::size_t>(got) > maxDocumentBytes) {
            throw Error("Cannot read standard input: it is larger than " +
                        std::to_string(maxDocumentBytes >> 20) + " MiB.");
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace

void addInput(CLI::App& verb, Input& input) {
    verb.add_option("INPUT", input.path,
                    "the document: .qbml or .xml, a .qbma macro file, or a ChordPro song (.cho, "
                    ".chopro, .chordpro, .crd, .pro); - for standard input")
        ->required()
        ->type_name("");
    CLI::Option* macro =
        verb.add_flag("--macro", input.macro,
                      "read INPUT as a macro file (standard input is read as XML otherwise)");
    verb.add_flag("--chordpro", input.chordPro,
                  "read INPUT as a ChordPro song (standard input is read as XML otherwise)")
        ->excludes(macro);
}

void addFillVoicings(CLI::App& verb, Input& input) {
    verb.add_flag("--fill-voicings", input.fillVoicings,
                  "give chords that have no voicings a guitar and a piano voicing from the "
                  "built-in table");
}

void addOutput(CLI::App& verb, std::string& output, const std::string& what) {
    verb.add_option("OUTPUT", output, what + "; - for standard output")->required()->type_name("");
}

namespace {

Document readAsWritten(const Input& input) {
    if (input.path == "-") {
        const std::string bytes = readStandardInput();
        if (input.chordPro) {
            ImportReport report;
            Document document = readChordPro(bytes, standardInputName, report);
            printReport(standardInputName, report.points);
            return document;
        }
        return input.macro ? parseMacro(bytes, Document(), standardInputName)
                           : parseXML(bytes, standardInputName);
    }
    Document document;
    if (input.macro || (!input.chordPro && isMacroPath(input.path))) {
        document.loadMacro(input.path);
    } else if (input.chordPro || isChordProPath(input.path)) {
        ImportReport report;
        document = loadChordPro(input.path, report);
        printReport(std::filesystem::path(input.path).filename().string(), report.points);
    } else {
        document.loadXML(input.path);
    }
    return document;
}

}  // namespace

Document readDocument(const Input& input) {
    Document document = readAsWritten(input);
    if (input.fillVoicings) {
        fillVoicings(document);
    }
    return document;
}

void printReport(const std::string& name, const std::vector<std::string>& points) {
    for (const std::string& point : points) {
        std::cerr << name << ": " << point << "\n";
    }
}

void writeOutput(const std::string& output, std::string_view bytes) {
    if (output == "-") {
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
            std::fflush(stdout) != 0) {
            throw Error(std::string("Cannot write to standard output: ") + std::strerror(errno));
        }
        return;
    }
    writeFileAtomically(output, bytes);
}

void refuseOverwritingInput(const Input& input, const std::string& output) {
    if (input.path != "-" && output != "-" && isSameFile(input.path, output)) {
        throw Error("Cannot write " + output + ": it is the input file.");
    }
}

}  // namespace quillbar::cli
