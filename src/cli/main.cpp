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
    quillbar::cli::addRender,
    quillbar::cli::addConvert,
    quillbar::cli::addCheck,
};

// What went wrong on the command line, in the program's words where the parser's would puzzle.
std::string explain(const CLI::App& app, const CLI::ParseError& error) {
    const std::vector<std::string> leftOver = app.remaining(true);
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr && !leftOver.empty()) {
        for (const std::string& arg : leftOver) {
            if (arg.size() > 1 && arg.front() == '-') {
                return "unknown option " + arg;
            }
        }
        return "unexpected argument " + leftOver.front();
    }
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr &&
        app.get_subcommands().empty() && !leftOver.empty()) {
        return "unknown command " + leftOver.front();
    }
    return error.what();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("Check, convert and render Quillbar chord charts without a window.", programName);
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
