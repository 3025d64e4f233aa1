#pragma once

// Texts from a document quoted in a message: one line, and short, however long the text is.

#include <cstddef>
#include <string>
#include <string_view>

#include "common/utf8.h"

namespace quillbar {

// `text` on one line (line breaks and other control characters become spaces, bytes that are not
// UTF-8 become U+FFFD), at most `limit` characters; a longer text is cut there and followed by
// "… (N more characters)".
inline std::string quoteShort(std::string_view text, std::size_t limit = 40) {
    std::string out;
    std::size_t shown = 0;
    std::size_t more = 0;
    for (std::size_t at = 0; at < text.size();) {
        char32_t cp = 0;
        std::size_t length = utf8::decodeOne(text, at, cp);
        if (length == 0) {
            cp = 0xFFFD;
            length = 1;
        }
        at += length;
        if (shown == limit) {
            ++more;
            continue;
        }
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x2028 || cp == 0x2029) {
            cp = ' ';
        }
        utf8::append(out, cp);
        ++shown;
    }
    if (more > 0) {
        out += "\u2026 (" + std::to_string(more) + " more character" + (more == 1 ? "" : "s") + ")";
    }
    return out;
}

}  // namespace quillbar
