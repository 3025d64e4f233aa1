#pragma once

// Usage errors in the program's own words. The checks of options and arguments throw UsageError
// with the whole sentence, so that main prints what the program wrote and never has to read or
// reword the parser's English.

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

namespace quillbar::cli {

// A command line the program refuses, with its message as it is to be printed (main adds the full
// stop). Exits with status 2, as every usage error does.
class UsageError : public CLI::ParseError {
  public:
    explicit UsageError(std::string message)
        : CLI::ParseError("UsageError", std::move(message), CLI::ExitCodes::ValidationError) {}
};

// Why a value is refused ("needs a number above 0, not \"x\""), or "" when it is taken.
using Refusal = std::function<std::string(const std::string& value)>;

// Checks every value of the option with `refusal`: a refused one stops the parse with
// UsageError("Option --dpi needs a number above 0, not \"x\""). Returns the option.
CLI::Option* check(CLI::Option* option, Refusal refusal);

// UsageError("Option --page needs a PNG or SVG OUTPUT").
[[noreturn]] void refuseOption(const std::string& option, const std::string& needs);

}  // namespace quillbar::cli
