#pragma once

// Cutting text at ASCII white space, shared by the macro reader and the paragraph's line breaking.

#include <string_view>
#include <vector>

namespace quillbar {

// Space, tab, line feed, carriage return, form feed, vertical tab.
inline bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The runs of text between runs of white space.
inline std::vector<std::string_view> splitWhitespace(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < text.size() && !isBlank(text[i])) {
            ++i;
        }
        if (i > start) {
            parts.push_back(text.substr(start, i - start));
        }
    }
    return parts;
}

}  // namespace quillbar
