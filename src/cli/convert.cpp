#include <memory>
#include <string>

#include "document/xml_format.h"
#include "document_io.h"
#include "verbs.h"

namespace quillbar::cli {

namespace {

struct ConvertRequest {
    Input input;
    std::string output;
};

void convert(const ConvertRequest& request) {
    refuseOverwritingInput(request.input, request.output);
    const Document document = readDocument(request.input);
    writeOutput(request.output, writeXML(document));
}

}  // namespace

void addConvert(CLI::App& app) {
    CLI::App* verb = app.add_subcommand("convert", "Write a document in the XML format (.qbml).");
    auto request = std::make_shared<ConvertRequest>();
    addInput(*verb, request->input);
    addOutput(*verb, request->output, "the .qbml file to write");
    verb->final_callback([request] { convert(*request); });
}

}  // namespace quillbar::cli
