#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "document/song_music.h"
#include "document_io.h"
#include "formats/formats.h"
#include "usage.h"
#include "verbs.h"

namespace quillbar::cli {

namespace {

struct TransposeVerbRequest {
    Input input;
    std::string output;
    music::TransposeRequest transposition;
};

std::string inQuotes(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// The key of the other mode on the same notes: A minor for C major, E♭ major for C minor.
music::Key relativeKey(const music::Key& key) {
    const int pitch = music::pitchClass(key.tonic);
    const int letter = key.tonic.letter;
    return key.minor ? music::Key{music::noteOn((letter + 2) % 7, (pitch + 3) % 12), false}
                     : music::Key{music::noteOn((letter + 5) % 7, (pitch + 9) % 12), true};
}

std::string semitoneCount(const std::string& text) {
    int value = 0;
    std::size_t used = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size() || value < -11 || value > 11) {
        return "needs a whole number from -11 to 11, not " + inQuotes(text);
    }
    return {};
}

std::string keyName(const std::string& text) {
    return music::parseKey(text) ? ""
                                 : "needs a key such as C, E♭, Eb or C#m, not " + inQuotes(text);
}

void transposeDocument(const TransposeVerbRequest& request) {
    refuseOverwritingInput(request.input, request.output);
    Document document = readDocument(request.input);
    const std::string line = transposeForVerb(document, request.transposition, request.input);
    Report whole;  // the document's own format holds all of it
    writeOutput(request.output, nativeFormat().write(document, whole));
    (request.output == "-" ? std::cerr : std::cout) << line << "\n";
}

}  // namespace

void addTranspositionOptions(CLI::App& verb, music::TransposeRequest& request,
                             const std::string& semitones) {
    CLI::Option* by =
        check(verb.add_option_function<std::string>(
                      semitones,
                      [&request](const std::string& text) { request.semitones = std::stoi(text); },
                      "transpose by N semitones, from -11 to 11")
                  ->type_name("N"),
              semitoneCount);
    CLI::Option* to = check(
        verb.add_option_function<std::string>(
                "--to", [&request](const std::string& text) { request.to = music::parseKey(text); },
                "transpose to KEY, of the song's mode (E♭, Eb, C#m)")
            ->type_name("KEY"),
        keyName);
    by->excludes(to);
    check(verb.add_option_function<std::string>(
                  "--from",
                  [&request](const std::string& text) { request.from = music::parseKey(text); },
                  "the song's key (default: the first chord played)")
              ->type_name("KEY"),
          keyName);
    check(verb.add_option_function<std::string>(
                  "--prefer",
                  [&request](const std::string& text) {
                      request.prefer =
                          text == "sharps" ? music::Spelling::Sharps : music::Spelling::Flats;
                  },
                  "the spelling of F♯/G♭ major and D♯/E♭ minor (default flats)")
              ->type_name("sharps|flats"),
          [](const std::string& text) -> std::string {
              return text == "sharps" || text == "flats"
                         ? ""
                         : "needs sharps or flats, not " + inQuotes(text);
          });
}

bool asksForTransposition(const music::TransposeRequest& request) {
    return request.semitones || request.to;
}

std::string transposeForVerb(Document& document, const music::TransposeRequest& request,
                             const Input& input) {
    try {
        return describe(quillbar::transposeDocument(document, request));
    } catch (const music::KeyModeError&) {
        // The target key is fine; what the song's key was taken to be is not what the user meant.
        const music::Key from = request.from.value_or(keyOfSong(document).value_or(music::Key{}));
        const auto mode = [](const music::Key& key) { return key.minor ? "minor" : "major"; };
        refuseOption("--to", "needs a key of the song's mode: " + music::keyName(*request.to) +
                                 " is " + mode(*request.to) + " and the song's key, " +
                                 music::keyName(from) + ", is " + mode(from) +
                                 ". Name the song's key with --from, such as --from " +
                                 music::keyName(relativeKey(from)));
    } catch (const TranspositionError& error) {
        throw Error(inputName(input) + ": " + error.what());
    }
}

void addTranspose(CLI::App& app) {
    CLI::App* verb = app.add_subcommand(
        "transpose", "Write a document moved to another key (.qbml): chord names and voicings.");
    auto request = std::make_shared<TransposeVerbRequest>();
    addInput(*verb, request->input);
    addOutput(*verb, request->output, "the .qbml file to write");
    addTranspositionOptions(*verb, request->transposition, "-s,--semitones");
    verb->final_callback([request] {
        if (!asksForTransposition(request->transposition)) {
            throw UsageError("Say how far to transpose: give --semitones N or --to KEY");
        }
        transposeDocument(*request);
    });
}

}  // namespace quillbar::cli
