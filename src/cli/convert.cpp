#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/chordpro_reader.h"
#include "document/chordpro_writer.h"
#include "document/playing_order.h"
#include "document/xml_format.h"
#include "document_io.h"
#include "verbs.h"

namespace quillbar::cli {

namespace {

struct ConvertRequest {
    Input input;
    std::string output;
    bool unroll = false;
};

// The output's format goes by its extension: ChordPro for a ChordPro name, else XML.
void convert(const ConvertRequest& request) {
    refuseOverwritingInput(request.input, request.output);
    Document document = readDocument(request.input);
    if (request.unroll) {
        try {
            document = unrolled(document);
        } catch (const Error& error) {
            throw Error((request.input.path == "-"
                             ? std::string("standard input")
                             : std::filesystem::path(request.input.path).filename().string()) +
                        ": " + error.what());
        }
    }
    if (request.output != "-" && isChordProPath(request.output)) {
        std::vector<std::string> report;
        const std::string text = writeChordPro(document, report);
        writeOutput(request.output, text);
        printReport(std::filesystem::path(request.output).filename().string(), report);
        return;
    }
    writeOutput(request.output, writeXML(document));
}

}  // namespace

void addConvert(CLI::App& app) {
    CLI::App* verb = app.add_subcommand(
        "convert", "Write a document in the XML format (.qbml) or as a ChordPro song (.cho).");
    auto request = std::make_shared<ConvertRequest>();
    addInput(*verb, request->input);
    addOutput(*verb, request->output,
              "the file to write: .qbml, or .cho, .chopro, .chordpro, .crd or .pro for ChordPro");
    addFillVoicings(*verb, request->input);
    verb->add_flag("--unroll", request->unroll,
                   "write the form played out: the blocks in the order they are played, without "
                   "repeat signs, endings or jumps");
    verb->final_callback([request] { convert(*request); });
}

}  // namespace quillbar::cli
