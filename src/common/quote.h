#pragma once

// How a message quotes text it did not write: on one line and short, however long the text is.

#include <cstddef>
#include <string>
#include <string_view>

#include "common/utf8.h"

namespace quillbar {

// `text` on one line (a line break shows as ↵, a tab as a space, other control characters and
// malformed bytes as U+FFFD), at most `limit` characters of it; a longer text is cut there and
// followed by "… (N more characters)".
inline std::string excerpt(std::string_view text, std::size_t limit = 40) {
    std::string out;
    std::size_t count = 0;
    std::size_t more = 0;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        std::size_t length = utf8::decodeOne(text, i, cp);
        if (length == 0) {
            length = 1;
            cp = 0xFFFD;
        }
        if (cp == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++length;
        }
        i += length;
        if (count == limit) {
            ++more;
            continue;
        }
        if (cp == '\n' || cp == '\r') {
            out += "\u21B5";
        } else if (cp == '\t') {
            out += ' ';
        } else if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x2028 || cp == 0x2029) {
            out += "\uFFFD";
        } else {
            utf8::append(out, cp);
        }
        ++count;
    }
    if (more > 0) {
        out += "\u2026 (" + std::to_string(more) + " more character" + (more == 1 ? "" : "s") + ")";
    }
    return out;
}

}  // namespace quillbar
