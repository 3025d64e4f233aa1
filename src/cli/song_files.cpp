#include "song_files.h"

#include <string_view>

#include "common/text.h"
#include "common/utf8.h"

namespace quillbar::cli {

namespace {

bool isControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x2028 || cp == 0x2029;
}

// Spaces and dots at either end: a leading dot hides a file, a trailing one some systems drop.
std::string trimmed(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" .");
    if (start == std::string_view::npos) {
        return {};
    }
    const std::size_t end = text.find_last_not_of(" .");
    return std::string(text.substr(start, end - start + 1));
}

}  // namespace

std::string safeFileName(const std::string& title) {
    std::string name;
    std::size_t count = 0;
    bool space = false;
    for (std::size_t i = 0; i < title.size() && count < maxNameLength;) {
        char32_t cp = 0;
        const std::size_t length = utf8::decodeOne(title, i, cp);
        if (length == 0) {
            // A byte that is no character is dropped.
            ++i;
            continue;
        }
        i += length;
        if (cp == ' ' || cp == '\t' || isControl(cp)) {
            space = !name.empty();
            continue;
        }
        if (cp == '?' || cp == '*' || cp == '"' || cp == '<' || cp == '>') {
            continue;
        }
        if (space) {
            name += ' ';
            ++count;
            space = false;
        }
        if (cp == '/' || cp == '\\' || cp == ':' || cp == '|') {
            name += '-';
        } else {
            utf8::append(name, cp);
        }
        ++count;
    }
    return trimmed(name);
}

std::string SongFileNames::next(const std::string& title, const std::string& fallback) {
    std::string base = safeFileName(title);
    if (base.empty()) {
        base = safeFileName(fallback);
    }
    if (base.empty()) {
        base = "Song";
    }
    std::string name = base + "." + extension_;
    for (int copy = 2; taken_.count(lowerAscii(name)) > 0; ++copy) {
        name = base + " (" + std::to_string(copy) + ")." + extension_;
    }
    taken_.insert(lowerAscii(name));
    return name;
}

}  // namespace quillbar::cli
