// quillbar-cli: reads, checks, converts and renders chord charts without a window.

#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/version.h"
#include "usage.h"
#include "verbs.h"

namespace {

constexpr char programName[] = "quillbar-cli";

// The verbs in the order the overall help lists them.
constexpr void (*verbs[])(CLI::App&) = {
    quillbar::cli::addRender, quillbar::cli::addBook,      quillbar::cli::addConvert,
    quillbar::cli::addCheck,  quillbar::cli::addTranspose,
};

// The option of the chosen verb that the command line gives without its value: the last one that
// expects a value and is followed by nothing or by another of the verb's options.
const CLI::Option* optionWithoutValue(const CLI::App& verb, const std::vector<std::string>& args) {
    const CLI::Option* found = nullptr;
    const auto optionNamed = [&verb](const std::string& arg) -> const CLI::Option* {
        if (arg.size() < 2 || arg.front() != '-') {
            return nullptr;
        }
        const CLI::Option* option = verb.get_option_no_throw(arg);
        return option != nullptr && option->get_items_expected_min() > 0 ? option : nullptr;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const CLI::Option* option = optionNamed(args[i]);
        const bool valueFollows =
            i + 1 < args.size() && verb.get_option_no_throw(args[i + 1]) == nullptr;
        if (option != nullptr && !valueFollows) {
            found = option;
        }
    }
    return found;
}

// What went wrong on the command line: the program's own sentence where it wrote one (UsageError)
// or the kind of the parser's error tells what happened; else the parser's message. A sentence
// that starts with a capital letter and ends with a full stop.
std::string explain(const CLI::App& app, const CLI::ParseError& error,
                    const std::vector<std::string>& args) {
    const std::vector<std::string> leftOver = app.remaining(true);
    const std::vector<CLI::App*> chosen = app.get_subcommands();
    std::string message = error.what();
    if (dynamic_cast<const quillbar::cli::UsageError*>(&error) != nullptr) {
        // Worded by the program.
    } else if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr && !leftOver.empty()) {
        message = "Unexpected argument " + leftOver.front();
        for (const std::string& arg : leftOver) {
            if (arg.size() > 1 && arg.front() == '-') {
                message = "Unknown option " + arg + ": the options" +
                          (chosen.empty() ? std::string() : " of " + chosen.front()->get_name()) +
                          " are below";
                break;
            }
        }
    } else if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr && chosen.empty() &&
               !leftOver.empty()) {
        message = "Unknown command " + leftOver.front() + ": the commands are below";
    } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr && !chosen.empty()) {
        if (const CLI::Option* option = optionWithoutValue(*chosen.front(), args)) {
            message =
                "Option " + option->get_name() + " needs a value (" + option->get_type_name() + ")";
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
        std::cerr << programName << ": "
                  << explain(app, error, std::vector<std::string>(argv + 1, argv + argc)) << "\n\n"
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
