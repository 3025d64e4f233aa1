#include "document/parsers.h"

#include "common/error.h"
#include "common/text.h"
#include "music/pitch.h"

namespace quillbar {

namespace {

std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

}  // namespace

std::string parseName(std::string_view text) {
    return music::withSigns(text);
}

VoicingList parseFingering(std::string_view text, Instrument instrument) {
    VoicingList list;
    if (instrument == Instrument::Guitar) {
        if (codePointCount(text) == 6) {
            // One mark a character, without trimming; a character may span several bytes.
            std::size_t start = 0;
            for (std::size_t i = 1; i <= text.size(); ++i) {
                if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
                    list.emplace_back(text.substr(start, i - start));
                    start = i;
                }
            }
            return list;
        }
        for (std::string_view part : split(text, ',')) {
            list.emplace_back(trim(part));
        }
        if (list.size() != 6) {
            throw VoicingError("Voicing <" + excerpt(text) +
                               "> is malformed. A guitar voicing has six marks, low string first, "
                               "such as x32010 or x,3,2,0,1,0.");
        }
        return list;
    }
    for (std::string_view part : split(text, ',')) {
        list.emplace_back(trim(upperAscii(parseName(part))));
    }
    return list;
}

VoicingList parseFingering(std::string_view text, std::string_view instrument) {
    if (const std::optional<Instrument> known = parseInstrument(instrument)) {
        return parseFingering(text, *known);
    }
    return {std::string(text)};
}

std::string joinVoicing(const VoicingList& list) {
    std::string text = join(list, ",");
    if (list.size() == 6 && codePointCount(text) == 6) {
        text += ' ';
    }
    return text;
}

}  // namespace quillbar
