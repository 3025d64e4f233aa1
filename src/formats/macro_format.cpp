/*
 * Turns a text of backslash commands into a Document. The text has its line ends made uniform and
 * is cut at the backslashes, and each piece after the first goes in order to a single reader that
 * fills the document in place. That reader also remembers the chords and aliases met so far, and
 * sections look their blocks up there, so an alias works only in sections after the chord that
 * declares it. Errors raised while reading a statement don't know their line; the outer loop adds
 * the source name and line from the position the reader last noted.
 */
#include "formats/macro_format.h"

#include <algorithm>
#include <map>

#include "common/error.h"
#include "common/text.h"
#include "document/parsers.h"
#include "formats/file_io.h"
#include "formats/reading.h"

namespace quillbar {

namespace {

// Both "\r\n" and a lone "\r" become one "\n", so "a\r\nb\rc" counts as three lines. Code after
// this needs to look for "\n" only.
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

// Holds a reference to the document and a raw pointer into the text being read, so both must
// outlive its use. One reader has to serve the whole file, since aliases and chords carry over
// from statement to statement.
class MacroReader {
  public:
    explicit MacroReader(Document& document) : doc_(document) {}

    // Where the reader is in the text: the start of the statement, or of the block, being read.
    const char* where() const { return where_; }

    void statement(std::string_view piece) {
        // Set before anything can throw, so that an error in this statement is reported at its own
        // line and not at the previous one's.
        where_ = piece.data();
        const std::string_view text = trim(piece);
        // Only a space ends the command; a line break does not. As the piece is trimmed first, a
        // command followed by nothing but spaces has no blank left and is refused, even one that
        // would be ignored below.
        const std::size_t blank = text.find(' ');
        if (blank == std::string_view::npos) {
            throw Error(text.empty()
                            ? std::string("Empty statement (two backslashes in a row?).")
                            : "Statement \\" + excerpt(text) + " has no text after its command.");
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
            const std::optional<int> value = reading::timeSignature(argument);
            if (!value) {
                throw Error("Time signature " + excerpt(argument) + " is not a whole number.");
            }
            doc_.timeSignature = *value;
        } else if (command == "chord") {
            chord(argument);
        } else if (command == "section") {
            section(argument);
        } else {
            throw Error("Command " + excerpt(command) +
                        " not understood. The commands are title, subtitle, arranger, composer, "
                        "tempo, timesig, chord, section and rem.");
        }
    }

  private:
    // The first item is the name and the rest go in pairs. With five items `i` takes 1 and 3; with
    // four it takes only 1, and the last item is dropped.
    void chord(std::string_view argument) {
        const std::vector<std::string_view> items = split(argument, ' ');
        const std::string writtenName(items.front());
        auto chord = std::make_shared<Chord>(parseName(writtenName));
        // Pairs of sub-command and value; an unpaired last item is ignored.
        for (std::size_t i = 1; i + 1 < items.size(); i += 2) {
            const std::string_view sub = items[i];
            const std::string_view value = items[i + 1];
            if (sub == "alias") {
                // The name is kept as written, since a block parses it after the lookup. Declaring
                // the same alias again replaces the earlier one.
                aliases_[std::string(value)] = writtenName;
            } else {
                chord->voicings.set(std::string(sub), parseFingering(value, sub));
            }
        }
        // The document and the index share one chord object. The copy must come before the move,
        // or the document would receive a null pointer.
        doc_.chordList.push_back(chord);
        chords_.add(std::move(chord));
    }

    // The first line of the argument is the section's name, and everything after it is read as
    // blocks separated by white space, over as many lines as they take. A line break with no
    // blocks after it gives an empty section.
    void section(std::string_view argument) {
        const std::size_t lineEnd = argument.find('\n');
        if (lineEnd == std::string_view::npos) {
            throw Error("Section " + excerpt(trim(argument)) +
                        " has no blocks: they follow the name on the next line.");
        }
        const std::string name(trim(argument.substr(0, lineEnd)));
        doc_.sectionList.emplace_back(std::vector<Block>{}, name);
        std::vector<Block> blocks;
        for (std::string_view token : splitWhitespace(argument.substr(lineEnd + 1))) {
            // Moves the noted position on to this block, so that an error in a long section names
            // the block's line instead of the section's first.
            where_ = token.data();
            blocks.push_back(block(token, name));
        }
        doc_.sectionList.back().blockList = std::move(blocks);
    }

    // For "Am,4" the reference is "Am" and the length 4; fields after the second are ignored.
    Block block(std::string_view token, const std::string& sectionName) {
        const std::vector<std::string_view> fields = split(token, ',');
        if (fields.size() < 2) {
            throw Error("Block " + excerpt(token) + " in section " + excerpt(sectionName) +
                        " has no length: write chord,beats.");
        }
        const std::optional<double> length = parseFiniteNumber(fields[1]);
        if (!length) {
            throw Error("The length of block " + excerpt(token) + " in section " +
                        excerpt(sectionName) + " is not a finite number.");
        }
        reading::checkBlockLength(*length, sectionName);
        std::string reference(fields[0]);
        // Aliases are looked up first, so one spelled "NC" or "X" wins over the meaning below. The
        // lookup is made once: an alias that leads to another alias's spelling is not followed
        // further.
        if (const auto alias = aliases_.find(reference); alias != aliases_.end()) {
            reference = alias->second;
        }
        if (reference == "NC" || reference == "X") {
            return Block(*length);
        }
        const std::string name = parseName(reference);
        // A reference whose parsed name is empty also gives a block with a length and no chord.
        if (name.empty()) {
            return Block(*length);
        }
        return Block(*length, chords_.named(name));
    }

    Document& doc_;
    ChordIndex chords_;
    std::map<std::string, std::string> aliases_;
    const char* where_ = nullptr;
};

// The line of `at` in `text`, counting from 1.
long lineAt(std::string_view text, const char* at) {
    const auto end = text.begin() + (at - text.data());
    return 1 + static_cast<long>(std::count(text.begin(), end, '\n'));
}

}  // namespace

// The title, time signature, tempo and the like start from `base` and stand unless a statement
// replaces them; its chords and sections are not carried over.
Document parseMacro(std::string_view text, const Document& base, const std::string& sourceName) {
    if (!isValidUtf8(text)) {
        // The valid part of the text ends where the first bad byte stands, so the line of its end
        // is the line to report. It is normalised first so that a "\r\n" counts once.
        const std::string before = normaliseLineEnds(text.substr(0, validUtf8Prefix(text)));
        throw Error(reading::place(sourceName, lineAt(before, before.data() + before.size())) +
                    "The file is not UTF-8 text.");
    }
    Document document({}, {}, base.title, base.subtitle, base.composer, base.arranger,
                      base.timeSignature, base.tempo);
    MacroReader reader(document);
    // Owns the characters that the pieces and the reader's position point into, so it must stay
    // alive and unchanged through the loop. Lines are counted in this text, not in the one passed
    // in.
    const std::string normalised = normaliseLineEnds(text);
    const std::vector<std::string_view> pieces = split(normalised, '\\');
    // What stands before the first backslash is not a statement.
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        try {
            reader.statement(pieces[i]);
        } catch (const Error& error) {
            reading::rethrowAt(error,
                               reading::place(sourceName, lineAt(normalised, reader.where())));
        }
    }
    return document;
}

}  // namespace quillbar
