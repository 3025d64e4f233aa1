#include <memory>
#include <string>
#include <vector>

#include "document/formats.h"
#include "document/playing_order.h"
#include "document_io.h"
#include "verbs.h"

namespace quillbar::cli {

namespace {

struct ConvertRequest {
    Input input;
    std::string output;
    bool unroll = false;
};

bool writesDocuments(const Format& format) {
    return format.write != nullptr;
}

// The output's format goes by its extension: a document format that is written, else XML.
void convert(const ConvertRequest& request) {
    refuseOverwritingInput(request.input, request.output);
    Document document = readDocument(request.input);
    if (request.unroll) {
        try {
            document = unrolled(document);
        } catch (const Error& error) {
            throw Error(inputName(request.input) + ": " + error.what());
        }
    }
    const Format* format = request.output == "-" ? nullptr : formatOf(request.output);
    if (format == nullptr || !writesDocuments(*format)) {
        format = &nativeFormat();
    }
    Report report;
    writeOutput(request.output, format->write(document, report));
    printReport(request.output, report);
}

}  // namespace

void addConvert(CLI::App& app) {
    CLI::App* verb = app.add_subcommand(
        "convert", "Write a document in the XML format (.qbml) or as a ChordPro song (.cho).");
    auto request = std::make_shared<ConvertRequest>();
    addInput(*verb, request->input);
    addOutput(*verb, request->output,
              "the file to write: " + formatList(writesDocuments) + ", else XML");
    addFillVoicings(*verb, request->input);
    verb->add_flag("--unroll", request->unroll,
                   "write the form played out: the blocks in the order they are played, without "
                   "repeat signs, endings or jumps");
    verb->final_callback([request] { convert(*request); });
}

}  // namespace quillbar::cli
