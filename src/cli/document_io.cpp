#include "document_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>

#include "common/error.h"
#include "common/quote.h"
#include "common/text.h"
#include "document/song_music.h"
#include "formats/file_io.h"
#include "formats/formats.h"
#include "usage.h"

namespace quillbar::cli {

namespace {

constexpr char standardInputName[] = "standard input";
constexpr char linkName[] = "the link";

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

bool isLink(const std::string& path) {
    return path.starts_with("irealb://") || path.starts_with("irealbook://");
}

void addInput(CLI::App& verb, Input& input) {
    const std::string readable = formatList([](const Format& format) { return format.reads(); });
    verb.add_option("INPUT", input.path,
                    "the document: " + readable +
                        ", else XML; an irealb:// link itself; - for standard input")
        ->required()
        ->type_name("");
    verb.add_option("--song", input.song,
                    "the song of a playlist INPUT: its number, from 1, or its title as written")
        ->type_name("N|TITLE");
    verb.add_flag("--skip-bad", input.skipBad,
                  "leave out the songs of a playlist that cannot be read, naming each on standard "
                  "error, instead of stopping");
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
    return input.path == "-" ? standardInputName : isLink(input.path) ? linkName : input.path;
}

namespace {

SongList readAll(const Input& input) {
    ReadOptions options;
    options.as = input.macro      ? formatNamed("qbma")
                 : input.chordPro ? formatNamed("chordpro")
                                  : nullptr;
    options.skipBad = input.skipBad;
    if (isLink(input.path)) {
        options.as = formatNamed("ireal");
        return quillbar::readSongs(input.path, linkName, options);
    }
    if (input.path == "-") {
        return quillbar::readSongs(readStandardInput(), standardInputName, options);
    }
    return quillbar::readSongs(std::filesystem::path(input.path), options);
}

// The place of the song --song names: a number from 1, else the one song of that exact title.
std::size_t chosenSong(const Input& input, const SongList& list) {
    const std::size_t count = list.songs.size();
    const std::string needs =
        "needs a song of " + inputName(input) + ": " +
        (count == 1 ? std::string("1") : "a number from 1 to " + std::to_string(count)) +
        " or a title";
    if (const std::optional<int> number = parseInteger(input.song)) {
        if (*number < 1 || static_cast<std::size_t>(*number) > count) {
            refuseOption("--song", needs + ", not " + std::to_string(*number));
        }
        return static_cast<std::size_t>(*number - 1);
    }
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < count; ++i) {
        if (list.songs[i].document.title == input.song) {
            found.push_back(i);
        }
    }
    if (found.empty()) {
        refuseOption("--song", needs + ", not \"" + excerpt(input.song) + "\"");
    }
    if (found.size() > 1) {
        std::string numbers;
        for (std::size_t i = 0; i < found.size(); ++i) {
            numbers += (i == 0                  ? ""
                        : i + 1 == found.size() ? " and "
                                                : ", ") +
                       std::to_string(found[i] + 1);
        }
        refuseOption("--song", "names songs " + numbers + " of " + inputName(input) +
                                   " by the title \"" + excerpt(input.song) +
                                   "\": give the number of one");
    }
    return found.front();
}

}  // namespace

namespace {

// Every song of INPUT or the one --song picks; with `needOne`, a playlist of several songs and no
// --song is refused before anything is said about its songs.
InputSongs readChosen(const Input& input, bool tellReport, bool needOne,
                      const std::string& alternative = {}) {
    SongList list = readAll(input);
    if (tellReport) {
        printReport(inputName(input), list.report);
    }
    if (list.songs.empty()) {
        throw Error(inputName(input) + ": no song could be read.");
    }
    std::size_t first = 0;
    std::size_t last = list.songs.size();
    if (!input.song.empty()) {
        first = chosenSong(input, list);
        last = first + 1;
    } else if (needOne && list.songs.size() > 1) {
        throw UsageError(inputName(input) + " holds " + std::to_string(list.songs.size()) +
                         " songs: choose one with --song N (from 1) or --song TITLE" +
                         (alternative.empty() ? std::string() : ", " + alternative));
    }
    InputSongs result;
    result.playlist = std::move(list.name);
    for (std::size_t i = first; i < last; ++i) {
        ReadResult& read = list.songs[i];
        InputSong song;
        song.name = list.songs.size() == 1 ? inputName(input)
                                           : inputName(input) + ", song " + std::to_string(i + 1);
        song.notes = read.report.notes.size();
        if (tellReport) {
            printReport(song.name, read.report);
        }
        if (input.fillVoicings) {
            fillVoicings(read.document);
        }
        song.document = std::move(read.document);
        result.songs.push_back(std::move(song));
    }
    return result;
}

}  // namespace

InputSongs readSongs(const Input& input, bool tellReport) {
    return readChosen(input, tellReport, false);
}

InputSong readSong(const Input& input, bool tellReport, const std::string& alternative) {
    return std::move(readChosen(input, tellReport, true, alternative).songs.front());
}

Document readDocument(const Input& input, bool tellReport) {
    return std::move(readSong(input, tellReport).document);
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
