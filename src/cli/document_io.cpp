#include "document_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "common/error.h"
#include "document/file_io.h"
#include "document/formats.h"
#include "document/song_music.h"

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

std::string formatList(bool (*wanted)(const Format&)) {
    std::vector<const Format*> chosen;
    for (const Format& format : formats()) {
        if (wanted(format)) {
            chosen.push_back(&format);
        }
    }
    std::string list;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        if (i > 0) {
            list += i + 1 == chosen.size() ? " or " : ", ";
        }
        list += std::string(chosen[i]->label) + " (" + chosen[i]->extensionList() + ")";
    }
    return list;
}

void addInput(CLI::App& verb, Input& input) {
    const std::string readable = formatList([](const Format& format) { return format.reads(); });
    verb.add_option("INPUT", input.path,
                    "the document: " + readable + ", else XML; - for standard input")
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

std::string inputName(const Input& input) {
    return input.path == "-" ? standardInputName : input.path;
}

Document readDocument(const Input& input, bool tellReport) {
    ReadOptions options;
    options.as = input.macro      ? formatNamed("qbma")
                 : input.chordPro ? formatNamed("chordpro")
                                  : nullptr;
    ReadResult read = input.path == "-"
                          ? quillbar::readDocument(readStandardInput(), standardInputName, options)
                          : quillbar::readDocument(input.path, options);
    if (tellReport) {
        printReport(inputName(input), read.report);
    }
    if (input.fillVoicings) {
        fillVoicings(read.document);
    }
    return std::move(read.document);
}

void printReport(const std::string& name, const Report& report) {
    for (const std::string& note : report.notes) {
        std::cerr << name << ": " << note << "\n";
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
