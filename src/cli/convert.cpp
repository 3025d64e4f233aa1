#include <memory>
#include <string>
#include <vector>

#include "document/formats.h"
#include "document_io.h"
#include "verbs.h"

namespace quillbar::cli {

namespace {

struct ConvertRequest {
    Input input;
    std::string output;
};

bool writesDocuments(const Format& format) {
    return format.write != nullptr;
}

// The output's format goes by its extension: a document format that is written, else XML.
void convert(const ConvertRequest& request) {
    refuseOverwritingInput(request.input, request.output);
    const Document document = readDocument(request.input);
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
    verb->final_callback([request] { convert(*request); });
}

}  // namespace quillbar::cli
