#include "usage.h"

namespace quillbar::cli {

CLI::Option* check(CLI::Option* option, Refusal refusal) {
    option->check(CLI::Validator(
        [name = option->get_name(), refusal = std::move(refusal)](std::string& value) {
            if (const std::string why = refusal(value); !why.empty()) {
                refuseOption(name, why);
            }
            return std::string();
        },
        ""));
    return option;
}

void refuseOption(const std::string& option, const std::string& needs) {
    throw UsageError("Option " + option + " " + needs);
}

}  // namespace quillbar::cli
