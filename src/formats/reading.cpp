#include "formats/reading.h"

#include "common/text.h"
#include "document/document.h"
#include "document/parsers.h"

namespace quillbar::reading {

namespace {

// File names are quoted whole unless absurd: a cut name would not find the file.
constexpr std::size_t fileNameLimit = 255;

[[noreturn]] void throwOutOfRange(const std::string& stated) {
    throw Error("The time signature " + stated + " is out of range: a bar has " +
                std::to_string(minTimeSignature) + " to " + std::to_string(maxTimeSignature) +
                " beats.");
}

// Digits with an optional sign, the form of parseInteger without its bound.
bool isWholeNumber(std::string_view text) {
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        text.remove_prefix(1);
    }
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

void checkTimeSignature(int timeSignature) {
    if (timeSignature < minTimeSignature || timeSignature > maxTimeSignature) {
        throwOutOfRange(std::to_string(timeSignature));
    }
}

std::optional<int> timeSignature(std::string_view text) {
    if (const std::optional<int> value = parseInteger(text)) {
        checkTimeSignature(*value);
        return value;
    }
    if (isWholeNumber(trim(text))) {
        throwOutOfRange(excerpt(trim(text)));
    }
    return std::nullopt;
}

music::Key songKey(std::string_view text) {
    if (const std::optional<music::Key> key = music::parseSongKey(trim(text))) {
        return *key;
    }
    throw Error("The key \"" + excerpt(trim(text)) +
                "\" is not one of the 30 major and minor keys.");
}

void checkCapo(int fret) {
    if (fret < minCapo || fret > maxCapo) {
        throw Error("The capo fret " + std::to_string(fret) + " is out of range: " +
                    std::to_string(minCapo) + " to " + std::to_string(maxCapo) + ".");
    }
}

int capo(std::string_view text) {
    if (const std::optional<int> value = parseInteger(text)) {
        checkCapo(*value);
        return *value;
    }
    if (isWholeNumber(trim(text))) {
        throw Error("The capo fret " + excerpt(trim(text)) + " is out of range: " +
                    std::to_string(minCapo) + " to " + std::to_string(maxCapo) + ".");
    }
    throw Error("The capo fret \"" + excerpt(trim(text)) + "\" is not a whole number.");
}

void checkBlockLength(double length, const std::string& sectionName) {
    if (length > maxBlockBeats) {
        throw Error("A block of section " + excerpt(sectionName) + " is " +
                    formatPlainNumber(length) + " beats long, more than the " +
                    std::to_string(maxBlockBeats) + " a block may have.");
    }
}

std::string place(const std::string& sourceName, long line) {
    if (line < 1) {
        return sourceName.empty() ? std::string() : excerpt(sourceName, fileNameLimit) + ": ";
    }
    const std::string where = "line " + std::to_string(line) + ": ";
    return sourceName.empty() ? where : excerpt(sourceName, fileNameLimit) + ", " + where;
}

void rethrowAt(const Error& error, const std::string& place) {
    if (dynamic_cast<const VoicingError*>(&error) != nullptr) {
        throw VoicingError(place + error.what());
    }
    throw Error(place + error.what());
}

}  // namespace quillbar::reading
