#include "chordpro_syntax.h"

#include "text.h"

namespace quillbar::chordpro {

// The lines of the text with CR LF and CR line ends read as LF; a line ending in a backslash goes
// on with the next line, whose leading white space is dropped.
std::vector<SourceLine> sourceLines(std::string_view text) {
    std::vector<SourceLine> lines;
    std::string pending;
    long number = 0;
    long start = 0;
    bool continuing = false;
    std::size_t i = 0;
    while (true) {
        std::size_t end = text.find_first_of("\r\n", i);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view raw = text.substr(i, end - i);
        ++number;
        if (continuing) {
            while (!raw.empty() && isBlank(raw.front())) {
                raw.remove_prefix(1);
            }
        } else {
            start = number;
        }
        pending += raw;
        continuing = end < text.size() && !pending.empty() && pending.back() == '\\';
        if (continuing) {
            pending.pop_back();
        } else {
            lines.push_back({std::move(pending), start});
            pending.clear();
        }
        if (end == text.size()) {
            return lines;
        }
        i = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
}

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

bool isNoChord(std::string_view token) {
    const std::string lower = lowerAscii(token);
    return lower == "n.c." || lower == "nc";
}

std::optional<Directive> parseDirective(std::string_view line) {
    const std::string_view text = trim(line);
    if (!text.starts_with('{')) {
        return std::nullopt;
    }
    const std::size_t close = text.rfind('}');
    std::string_view inner =
        text.substr(1, close == std::string_view::npos ? text.size() - 1 : close - 1);
    inner = trim(inner);
    std::size_t nameEnd = 0;
    while (nameEnd < inner.size() && inner[nameEnd] != ':' && !isBlank(inner[nameEnd])) {
        ++nameEnd;
    }
    Directive directive;
    directive.name = lowerAscii(inner.substr(0, nameEnd));
    std::string_view rest = trim(inner.substr(nameEnd));
    if (rest.starts_with(':')) {
        rest = trim(rest.substr(1));
    }
    directive.argument = std::string(rest);
    directive.written = "{" + excerpt(inner) + "}";
    if (const std::size_t dash = directive.name.find('-'); dash != std::string::npos) {
        directive.selector = directive.name.substr(dash + 1);
        directive.name.resize(dash);
    }
    return directive;
}

// name="value" pairs (or 'value', or a bare value); nullopt when the text is not in that form.
std::optional<std::map<std::string, std::string>> parseAttributes(std::string_view text) {
    std::map<std::string, std::string> attributes;
    std::size_t i = 0;
    while (true) {
        while (i < text.size() && isBlank(text[i])) {
            ++i;
        }
        if (i == text.size()) {
            break;
        }
        const std::size_t nameStart = i;
        while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) ||
                                   text[i] == '_' || text[i] == '-')) {
            ++i;
        }
        if (i == nameStart || i == text.size() || text[i] != '=') {
            return std::nullopt;
        }
        const std::string name = lowerAscii(text.substr(nameStart, i - nameStart));
        ++i;
        std::string value;
        if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
            const char quote = text[i++];
            const std::size_t end = text.find(quote, i);
            value =
                text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
            i = end == std::string_view::npos ? text.size() : end + 1;
        } else {
            const std::size_t start = i;
            while (i < text.size() && !isBlank(text[i])) {
                ++i;
            }
            value = text.substr(start, i - start);
        }
        attributes.emplace(name, std::move(value));
    }
    if (attributes.empty()) {
        return std::nullopt;
    }
    return attributes;
}

// A grid shape: [left+]cells or [left+]measuresxbeats[+right].
bool isShape(std::string_view text) {
    std::size_t i = 0;
    int numbers = 0;
    bool needNumber = true;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (needNumber) {
                ++numbers;
            }
            needNumber = false;
        } else if ((c == '+' || c == 'x') && !needNumber) {
            needNumber = true;
        } else {
            return false;
        }
    }
    return !needNumber && numbers <= 4;
}

std::optional<BarLine> parseBarLine(std::string_view token) {
    BarLine bar;
    std::size_t i = 0;
    while (i < token.size() && token[i] == ':') {
        bar.endRepeat = true;
        ++i;
    }
    const std::size_t pipes = i;
    while (i < token.size() && token[i] == '|') {
        ++i;
    }
    if (i == pipes) {
        return std::nullopt;
    }
    while (i < token.size() && token[i] == '.') {
        ++i;
    }
    while (i < token.size() && token[i] == ':') {
        bar.startRepeat = true;
        ++i;
    }
    const std::size_t digits = i;
    while (i < token.size() && token[i] >= '0' && token[i] <= '9' && i - digits < 3) {
        ++i;
    }
    if (i > digits) {
        bar.ending = std::stoi(std::string(token.substr(digits, i - digits)));
    }
    // An ending may be followed by a dot or a comma list ("|1.", "|1,2"): its first number counts.
    while (i < token.size() &&
           (token[i] == '.' || token[i] == ',' || (token[i] >= '0' && token[i] <= '9'))) {
        ++i;
    }
    if (i != token.size()) {
        return std::nullopt;
    }
    return bar;
}

}  // namespace quillbar::chordpro
