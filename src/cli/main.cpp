// quillbar-cli: reads, checks, converts and renders chord charts without a window.

#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/version.h"
#include "verbs.h"

namespace {

constexpr char programName[] = "quillbar-cli";

// The verbs in the order the overall help lists them.
constexpr void (*verbs[])(CLI::App&) = {
    quillbar::cli::addRender, quillbar::cli::addBook,      quillbar::cli::addConvert,
    quillbar::cli::addCheck,  quillbar::cli::addTranspose,
};

// What went wrong on the command line, in the program's words where the parser's would puzzle:
// a sentence that starts with a capital letter and ends with a full stop.
std::string explain(const CLI::App& app, const CLI::ParseError& error) {
    const std::vector<std::string> leftOver = app.remaining(true);
    std::string message = error.what();
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr && !leftOver.empty()) {
        message = "Unexpected argument " + leftOver.front();
        for (const std::string& arg : leftOver) {
            if (arg.size() > 1 && arg.front() == '-') {
                const std::vector<CLI::App*> chosen = app.get_subcommands();
                message = "Unknown option " + arg + ": the options" +
                          (chosen.empty() ? std::string() : " of " + chosen.front()->get_name()) +
                          " are below";
                break;
            }
        }
    } else if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr &&
               app.get_subcommands().empty() && !leftOver.empty()) {
        message = "Unknown command " + leftOver.front() + ": the commands are below";
    } else if (message.rfind("--", 0) == 0 && message.find(": ") != std::string::npos) {
        // A validator's "--option: what it needs".
        const std::size_t colon = message.find(": ");
        const std::string option = message.substr(0, colon);
        const std::string rest = message.substr(colon + 2);
        const std::size_t required = rest.find(" required ");
        if (required != std::string::npos && rest.ends_with(" missing")) {
            // CLI11's "1 required NUMBER missing": the option ended the command line.
            const std::size_t type = required + std::string_view(" required ").size();
            message = "Option " + option + " needs a value (" +
                      rest.substr(type, rest.size() - type - std::string_view(" missing").size()) +
                      ")";
        } else {
            message = "Option " + option + " " + rest;
        }
    }
    if (!message.empty() && message.front() >= 'a' && message.front() <= 'z') {
        message.front() = static_cast<char>(message.front() - 'a' + 'A');
    }
    if (!message.empty() && message.back() != '.') {
        message += '.';
    }
    return message;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app(
        "Check, convert, transpose and render Quillbar chord charts, and make songbooks,"
        " without a window.",
        programName);
    app.set_help_flag("-h,--help", "print this help and exit");
    app.set_version_flag("-V,--version", std::string(programName) + " " + quillbar::version,
                         "print the version and exit");
    app.require_subcommand(1);
    app.get_formatter()->column_width(36);
    for (const auto addVerb : verbs) {
        addVerb(app);
    }

    // The chosen verb runs inside parse, once its whole command line has been accepted: usage
    // errors come out as CLI::ParseError, failures of the work itself as Error.
    try {
        app.parse(argc, argv);
        return 0;
    } catch (const CLI::Success& request) {
        // --help or --version: printed on standard output.
        return app.exit(request);
    } catch (const CLI::ParseError& error) {
        // The usage of the verb that was given, else the overall usage.
        const std::vector<CLI::App*> chosen = app.get_subcommands();
        std::cerr << programName << ": " << explain(app, error) << "\n\n"
                  << (chosen.empty() ? app.help() : chosen.front()->help(programName));
        return 2;
    } catch (const quillbar::Error& error) {
        std::cerr << error.what() << "\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
