#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "chart/export.h"
#include "common/error.h"
#include "document/playing_order.h"
#include "document_io.h"
#include "formats/formats.h"
#include "song_files.h"
#include "usage.h"
#include "verbs.h"

namespace quillbar::cli {

namespace {

namespace fs = std::filesystem;

struct ConvertRequest {
    Input input;
    std::string output;
    bool unroll = false;
    const Format* to = nullptr;  // --to, else by OUTPUT's extension
};

bool writesDocuments(const Format& format) {
    return format.write != nullptr;
}

// The written format --to names, by its id or one of its extensions.
const Format* writtenFormatNamed(std::string_view name) {
    for (const Format& format : formats()) {
        if (writesDocuments(format) &&
            (format.id == name || std::find(format.extensions.begin(), format.extensions.end(),
                                            name) != format.extensions.end())) {
            return &format;
        }
    }
    return nullptr;
}

// The names --to takes: "qbml|xml|...|pro", or for a sentence "qbml, xml ... crd or pro".
std::string writtenFormatNames(bool sentence) {
    std::vector<std::string_view> names;
    for (const Format& format : formats()) {
        if (!writesDocuments(format)) {
            continue;
        }
        names.push_back(format.id);
        for (const std::string_view extension : format.extensions) {
            if (extension != format.id) {
                names.push_back(extension);
            }
        }
    }
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i) {
        joined += (i == 0                  ? ""
                   : !sentence             ? "|"
                   : i + 1 == names.size() ? " or "
                                           : ", ") +
                  std::string(names[i]);
    }
    return joined;
}

// A folder as OUTPUT: one that exists, or any name ending in a slash.
bool isFolder(const std::string& output) {
    if (output == "-") {
        return false;
    }
    std::error_code ignored;
    return output.ends_with('/') || fs::is_directory(output, ignored);
}

void unroll(InputSong& song) {
    try {
        song.document = unrolled(song.document);
    } catch (const Error& error) {
        throw Error(song.name + ": " + error.what());
    }
}

// The output's format goes by --to, else by its extension: a document format that is written,
// else XML.
void convertOne(const ConvertRequest& request) {
    refuseOverwritingInput(request.input, request.output);
    InputSong song =
        readSong(request.input, true, "or give a folder as OUTPUT (a name ending in /)");
    if (request.unroll) {
        unroll(song);
    }
    const Format* format = request.to;
    if (format == nullptr) {
        format = request.output == "-" ? nullptr : formatOf(request.output);
    }
    if (format == nullptr || !writesDocuments(*format)) {
        format = &nativeFormat();
    }
    Report report;
    writeOutput(request.output, format->write(song.document, report));
    printReport(request.output, report);
}

// Every song into the folder, one file each named after its title, all or nothing.
void convertIntoFolder(const ConvertRequest& request) {
    const fs::path folder(request.output);
    InputSongs songs = readSongs(request.input);
    const Format& format = request.to != nullptr ? *request.to : nativeFormat();
    // A song file's own name stands in for a missing title; a playlist's song goes by its number.
    const std::string stem =
        songs.songs.size() == 1 && !isLink(request.input.path) && request.input.path != "-"
            ? fs::path(request.input.path).stem().string()
            : std::string();
    // The files are named as the editor saves them: .qbml, not the older .xml.
    SongFileNames names(format == nativeFormat() ? std::string("qbml")
                                                 : std::string(format.extensions.front()));
    std::vector<ExportFile> files;
    std::vector<Report> reports;
    for (std::size_t i = 0; i < songs.songs.size(); ++i) {
        InputSong& song = songs.songs[i];
        if (request.unroll) {
            unroll(song);
        }
        const std::string fallback = !stem.empty() ? stem : "Song " + std::to_string(i + 1);
        const fs::path path = folder / names.next(song.document.title, fallback);
        refuseOverwritingInput(request.input, path.string());
        reports.emplace_back();
        files.push_back({path, format.write(song.document, reports.back())});
    }
    std::error_code error;
    const bool made = !fs::exists(folder, error) && fs::create_directories(folder, error);
    if (error) {
        throw Error("Cannot make the folder " + request.output + ": " + error.message() + ".");
    }
    try {
        writeAllOrNothing(files);
    } catch (...) {
        if (made) {
            fs::remove(folder, error);
        }
        throw;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        printReport(files[i].path.string(), reports[i]);
    }
}

}  // namespace

void addConvert(CLI::App& app) {
    CLI::App* verb = app.add_subcommand(
        "convert",
        "Write a document in the XML format (.qbml) or as a ChordPro song (.cho); a playlist's "
        "songs into a folder, one file a song.");
    auto request = std::make_shared<ConvertRequest>();
    addInput(*verb, request->input);
    addOutput(*verb, request->output,
              "the file to write: " + formatList(writesDocuments) +
                  ", else XML; a folder (an existing one, or a name ending in /) for one file a "
                  "song, named after its title");
    addFillVoicings(*verb, request->input);
    verb->add_flag("--unroll", request->unroll,
                   "write the form played out: the blocks in the order they are played, without "
                   "repeat signs, endings or jumps");
    check(verb->add_option_function<std::string>(
                  "--to",
                  [request](const std::string& name) { request->to = writtenFormatNamed(name); },
                  "the format to write whatever OUTPUT's name says (the files of a folder are "
                  ".qbml otherwise)")
              ->type_name(writtenFormatNames(false)),
          [](const std::string& name) -> std::string {
              return writtenFormatNamed(name) != nullptr
                         ? ""
                         : "needs " + writtenFormatNames(true) + ", not \"" + name + "\"";
          });
    verb->final_callback([request] {
        if (isFolder(request->output)) {
            convertIntoFolder(*request);
        } else {
            convertOne(*request);
        }
    });
}

}  // namespace quillbar::cli
