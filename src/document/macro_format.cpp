#include "macro_format.h"

#include <map>

#include "common/error.h"
#include "file_io.h"
#include "parsers.h"
#include "text.h"

namespace quillbar {

namespace {

std::string normaliseLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

class MacroReader {
  public:
    explicit MacroReader(Document& document) : doc_(document) {}

    void statement(std::string_view text) {
        text = trim(text);
        const std::size_t blank = text.find(' ');
        if (blank == std::string_view::npos) {
            throw Error(text.empty() ? std::string("Empty statement (two backslashes in a row?).")
                                     : "Statement \\" + std::string(text) +
                                           " has no text after its command.");
        }
        const std::string_view command = text.substr(0, blank);
        const std::string_view argument = text.substr(blank + 1);
        if (command == "quillbar" || command == "!" || command == "rem") {
            return;
        } else if (command == "title") {
            doc_.title = argument;
        } else if (command == "subtitle") {
            doc_.subtitle = std::string(argument);
        } else if (command == "arranger") {
            doc_.arranger = std::string(argument);
        } else if (command == "composer") {
            doc_.composer = std::string(argument);
        } else if (command == "tempo") {
            doc_.tempo = std::string(argument);
        } else if (command == "timesig") {
            const std::optional<int> value = parseInteger(argument);
            if (!value) {
                throw Error("Time signature " + std::string(argument) + " is not a whole number.");
            }
            doc_.timeSignature = *value;
        } else if (command == "chord") {
            chord(argument);
        } else if (command == "section") {
            section(argument);
        } else {
            throw Error("Command " + std::string(command) + " not understood.");
        }
    }

  private:
    void chord(std::string_view argument) {
        const std::vector<std::string_view> items = split(argument, ' ');
        const std::string writtenName(items.front());
        doc_.chordList.push_back(std::make_shared<Chord>(parseName(writtenName)));
        Chord& chord = *doc_.chordList.back();
        // Pairs of sub-command and value; an unpaired last item is ignored.
        for (std::size_t i = 1; i + 1 < items.size(); i += 2) {
            const std::string_view sub = items[i];
            const std::string_view value = items[i + 1];
            if (sub == "alias") {
                aliases_[std::string(value)] = writtenName;
            } else {
                chord.voicings.set(std::string(sub), parseFingering(value, sub));
            }
        }
    }

    void section(std::string_view argument) {
        const std::size_t lineEnd = argument.find('\n');
        if (lineEnd == std::string_view::npos) {
            throw Error("Section " + std::string(trim(argument)) +
                        " has no blocks: they follow the name on the next line.");
        }
        const std::string name(trim(argument.substr(0, lineEnd)));
        doc_.sectionList.emplace_back(std::vector<Block>{}, name);
        std::vector<Block> blocks;
        for (std::string_view token : splitWhitespace(argument.substr(lineEnd + 1))) {
            blocks.push_back(block(token, name));
        }
        doc_.sectionList.back().blockList = std::move(blocks);
    }

    Block block(std::string_view token, const std::string& sectionName) {
        const std::vector<std::string_view> fields = split(token, ',');
        if (fields.size() < 2) {
            throw Error("Block " + std::string(token) + " in section " + sectionName +
                        " has no length: write chord,beats.");
        }
        const std::optional<double> length = parseFiniteNumber(fields[1]);
        if (!length) {
            throw Error("The length of block " + std::string(token) + " in section " + sectionName +
                        " is not a finite number.");
        }
        std::string reference(fields[0]);
        if (const auto alias = aliases_.find(reference); alias != aliases_.end()) {
            reference = alias->second;
        }
        if (reference == "NC" || reference == "X") {
            return Block(*length);
        }
        const std::string name = parseName(reference);
        if (name.empty()) {
            return Block(*length);
        }
        return Block(*length, chordNamed(doc_.chordList, name));
    }

    Document& doc_;
    std::map<std::string, std::string> aliases_;
};

}  // namespace

Document parseMacro(std::string_view text, const Document& base) {
    if (!isValidUtf8(text)) {
        throw Error("The file is not UTF-8 text.");
    }
    Document document({}, {}, base.title, base.subtitle, base.composer, base.arranger,
                      base.timeSignature, base.tempo);
    MacroReader reader(document);
    const std::string normalised = normaliseLineEnds(text);
    const std::vector<std::string_view> pieces = split(normalised, '\\');
    // What stands before the first backslash is not a statement.
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        reader.statement(pieces[i]);
    }
    return document;
}

void Document::loadMacro(const std::filesystem::path& path) {
    *this = parseMacro(readFile(path), *this);
}

}  // namespace quillbar
