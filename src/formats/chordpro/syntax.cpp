#include "formats/chordpro/syntax.h"

#include "common/text.h"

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

std::optional<int> shapeBeats(std::string_view text) {
    const std::size_t times = text.find('x');
    if (!isShape(text) || times == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view rest = text.substr(times + 1);
    return parseInteger(rest.substr(0, rest.find('+')));
}

std::optional<BarLine> parseBarLine(std::string_view token) {
    BarLine bar;
    if (token == "{" || token == "}") {
        (token == "{" ? bar.startRepeat : bar.endRepeat) = true;
        return bar;
    }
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
    // An ending: numbers divided by commas or dots ("1", "1.", "1,2"), then > when its bracket
    // lines up under the one before.
    while (i < token.size() && token[i] >= '0' && token[i] <= '9') {
        const std::size_t digits = i;
        while (i < token.size() && token[i] >= '0' && token[i] <= '9' && i - digits < 3) {
            ++i;
        }
        bar.ending.push_back(std::stoi(std::string(token.substr(digits, i - digits))));
        while (i < token.size() && (token[i] == '.' || token[i] == ',')) {
            ++i;
        }
    }
    if (i < token.size() && token[i] == '>' && !bar.ending.empty()) {
        ++i;
    }
    if (i != token.size()) {
        return std::nullopt;
    }
    return bar;
}

std::optional<music::Marks> parseLeftMargin(std::string_view text) {
    music::Marks marks;
    for (const std::string_view word : splitWhitespace(text)) {
        const std::string lower = lowerAscii(word);
        if (lower == "segno" || word == "\U0001D10B") {
            marks.segno = true;
        } else if (lower == "coda" || word == "\U0001D10C") {
            marks.coda = true;
        } else {
            return std::nullopt;
        }
    }
    if (marks.empty()) {
        return std::nullopt;
    }
    return marks;
}

std::optional<EndMarks> parseRightMargin(std::string_view text) {
    EndMarks end;
    if (const std::optional<int> times = parseRepeatTimes(text)) {
        end.times = times;
        return end;
    }
    const std::vector<std::string_view> words = splitWhitespace(text);
    for (std::size_t i = 0; i < words.size();) {
        const std::string lower = lowerAscii(words[i]);
        const std::string next = i + 1 < words.size() ? lowerAscii(words[i + 1]) : std::string();
        if (lower == "to" && next == "coda") {
            end.marks.toCoda = true;
            i += 2;
        } else if (lower == "fine") {
            end.marks.fine = true;
            ++i;
        } else if ((lower == "d.s." || lower == "d.c.") && end.marks.jump == music::Jump::None) {
            // "D.S.", or "D.S. al Coda" and "D.S. al Fine" in three words.
            std::size_t used = 1;
            if (next == "al" && i + 2 < words.size()) {
                used = 3;
            }
            std::string written;
            for (std::size_t k = i; k < i + used; ++k) {
                written += std::string(words[k]) + " ";
            }
            const std::optional<music::Jump> jump = music::jumpNamed(written);
            if (!jump) {
                return std::nullopt;
            }
            end.marks.jump = *jump;
            i += used;
        } else if (const std::optional<int> times = parseRepeatTimes(words[i]);
                   times && !end.times) {
            end.times = times;
            ++i;
        } else {
            return std::nullopt;
        }
    }
    if (end.marks.empty() && !end.times) {
        return std::nullopt;
    }
    return end;
}

std::optional<int> parseRepeatTimes(std::string_view text) {
    std::vector<std::string_view> words = splitWhitespace(text);
    if (!words.empty() && lowerAscii(words.front()) == "repeat") {
        words.erase(words.begin());
    }
    if (words.size() == 2 && lowerAscii(words.back()) == "times") {
        return parseInteger(words.front());
    }
    if (words.size() != 1) {
        return std::nullopt;
    }
    std::string_view word = words.front();
    for (const std::string_view sign : {"x", "X", "\u00D7"}) {
        if (word.starts_with(sign)) {
            return parseInteger(word.substr(sign.size()));
        }
        if (word.ends_with(sign)) {
            return parseInteger(word.substr(0, word.size() - sign.size()));
        }
    }
    return std::nullopt;
}

}  // namespace quillbar::chordpro
