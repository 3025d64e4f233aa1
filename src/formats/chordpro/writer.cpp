#include "formats/chordpro/writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "common/error.h"
#include "common/text.h"
#include "document/parsers.h"
#include "formats/chordpro/reader.h"
#include "formats/chordpro/syntax.h"
#include "formats/reading.h"
#include "music/chord_symbol.h"

namespace quillbar {

namespace {

constexpr int barsPerLine = 4;

// The highest key, in semitones above the root, that the reader takes.
constexpr int maxKey = 1000;

// A length as a sentence gives it: six significant digits.
std::string shortNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

class ChordProWriter {
  public:
    ChordProWriter(const Document& document, Report& report) : doc_(document), report_(report) {}

    std::string write() {
        for (const Section& section : doc_.sectionList) {
            for (const Block& block : section.blockList) {
                if (block.chord) {
                    playedNames_.insert(block.chord->name);
                }
            }
        }
        metadata();
        checkChordList();
        out_ += '\n';
        defines();
        for (const Section& section : doc_.sectionList) {
            out_ += '\n';
            grid(section);
        }
        return std::move(out_);
    }

  private:
    void point(std::string text) { report_.add(std::move(text)); }

    // A directive's text as it reads back: on one line, without blanks around it.
    std::string lineText(const std::string& what, const std::string& text, bool trimmed = true) {
        std::string out;
        bool changed = false;
        for (char c : text) {
            if (c == '\n' || c == '\r') {
                out += ' ';
                changed = true;
            } else {
                out += c;
            }
        }
        if (changed) {
            point(what + " \"" + excerpt(text) +
                  "\" was written on one line: a directive has one.");
        }
        if (trimmed && trim(out) != std::string_view(out)) {
            point(what + " \"" + excerpt(text) +
                  "\" loses the blanks around it: a directive's text is read without them.");
        }
        if (!isValidUtf8(out)) {
            point(what + " \"" + excerpt(text) + "\" is not UTF-8 text and will not read back.");
        }
        return out;
    }

    void directive(const std::string& name, const std::string& what, const std::string& text) {
        out_ += "{" + name + ": " + lineText(what, text) + "}\n";
    }

    void metadata() {
        if (!doc_.title.empty()) {
            directive("title", "The title", doc_.title);
        }
        if (doc_.subtitle) {
            directive("subtitle", "The subtitle", *doc_.subtitle);
        }
        if (doc_.composer) {
            directive("composer", "The composer", *doc_.composer);
        }
        if (doc_.arranger) {
            directive("arranger", "The arranger", *doc_.arranger);
        }
        if (doc_.tempo) {
            directive("tempo", "The tempo", *doc_.tempo);
        }
        if (doc_.key) {
            out_ += "{key: " + music::keyName(*doc_.key) + "}\n";
        }
        if (doc_.capo) {
            out_ += "{capo: " + std::to_string(*doc_.capo) + "}\n";
        }
        try {
            reading::checkTimeSignature(doc_.timeSignature);
        } catch (const Error& error) {
            point(std::string(error.what()) + " It will not read back.");
        }
        out_ += "{time: " + std::to_string(doc_.timeSignature) + "/4}\n";
    }

    // Whether a grid cell can name the chord and read back as this name.
    static bool writableName(const std::string& name) {
        if (name.empty() || parseName(name) != name || name == "." || name == "/" ||
            name.front() == '%' || name.find('~') != std::string::npos ||
            std::any_of(name.begin(), name.end(), [](char c) { return isBlank(c); })) {
            return false;
        }
        const std::string lower = [&] {
            std::string text = name;
            std::transform(text.begin(), text.end(), text.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
            return text;
        }();
        if (lower == "n.c." || lower == "nc" || name.front() == '#' || name.front() == '{') {
            return false;
        }
        // Whatever a grid takes for a bar line.
        return !chordpro::parseBarLine(name) && isValidUtf8(name);
    }

    void checkChordList() {
        for (std::size_t i = 0; i < doc_.chordList.size(); ++i) {
            const Chord& chord = *doc_.chordList[i];
            if (!writableName(chord.name)) {
                point("Chord \"" + excerpt(chord.name) +
                      "\" cannot be named in a grid or a definition as it is written.");
            }
            for (std::size_t j = 0; j < i; ++j) {
                if (doc_.chordList[j]->name == chord.name) {
                    point("Chord " + excerpt(chord.name) +
                          " is listed twice; a ChordPro song has one chord of a name.");
                    break;
                }
            }
        }
    }

    bool played(const ChordPtr& chord) const { return playedNames_.contains(chord->name); }

    // The names among `names` in the order the sections first play them.
    std::vector<std::string> firstPlayed(const std::vector<std::string>& names) const {
        std::vector<std::string> order;
        for (const Section& section : doc_.sectionList) {
            for (const Block& block : section.blockList) {
                if (block.chord &&
                    std::find(names.begin(), names.end(), block.chord->name) != names.end() &&
                    std::find(order.begin(), order.end(), block.chord->name) == order.end()) {
                    order.push_back(block.chord->name);
                }
            }
        }
        return order;
    }

    // The frets text of a guitar voicing: base-fret chosen so that the diagram spans at most four
    // frets where it can.
    std::string frets(const Chord& chord, const VoicingList& marks) {
        std::vector<long> numbers;
        long lowest = 0;
        long highest = 0;
        for (const std::string& mark : marks) {
            const std::optional<int> fret = parseInteger(mark);
            const bool plain = fret && *fret >= 0 && std::to_string(*fret) == mark;
            if (!plain && mark != "x") {
                point("The guitar voicing of chord " + excerpt(chord.name) + " has the mark \"" +
                      excerpt(mark) + "\", which frets cannot give; it was written as x.");
            }
            numbers.push_back(plain ? *fret : -1);
            if (plain && *fret > 0) {
                lowest = lowest == 0 ? *fret : std::min<long>(lowest, *fret);
                highest = std::max<long>(highest, *fret);
            }
        }
        const long base = highest <= 4 ? 1 : lowest;
        std::string text = "base-fret " + std::to_string(base) + " frets";
        for (long fret : numbers) {
            text += ' ';
            text += fret < 0 ? "x" : fret == 0 ? "0" : std::to_string(fret - base + 1);
        }
        return text;
    }

    // The keys text of a piano voicing: semitones from the root, lowest first.
    std::optional<std::string> keys(const Chord& chord, const VoicingList& notes) {
        const std::optional<music::ChordSymbol> symbol = music::parseChordSymbol(chord.name);
        if (!symbol) {
            point("The piano voicing of chord " + excerpt(chord.name) +
                  " was not written: keys count from a root note, which the name lacks.");
            return std::nullopt;
        }
        std::vector<int> pitches;
        for (const std::string& note : notes) {
            const std::optional<music::Note> parsed = music::parseNote(note);
            if (!parsed) {
                point("The piano voicing of chord " + excerpt(chord.name) + " holds \"" +
                      excerpt(note) + "\", which is not a note; the voicing was not written.");
                return std::nullopt;
            }
            pitches.push_back(music::pitchClass(*parsed));
        }
        if (pitches.empty()) {
            return std::nullopt;
        }
        const auto above = [](int from, int to) { return ((to - from) % 12 + 12) % 12; };
        const int rootPitch = music::pitchClass(symbol->root);
        int key = above(rootPitch, pitches.front());
        // A first note other than the root lies below it when the root follows (a slash bass).
        if (key != 0 && std::find(pitches.begin() + 1, pitches.end(), rootPitch) != pitches.end()) {
            key -= 12;
        }
        std::string text = "keys " + std::to_string(key);
        for (std::size_t i = 1; i < pitches.size(); ++i) {
            const int step = above(pitches[i - 1], pitches[i]);
            key += step == 0 ? 12 : step;
            if (key > maxKey) {
                point("The piano voicing of chord " + excerpt(chord.name) +
                      " spans more keys than a definition gives; it was not written.");
                return std::nullopt;
            }
            text += " " + std::to_string(key);
        }
        return text;
    }

    void defines() {
        // Whether a chord without voicings must still be defined to keep its place in the list.
        std::size_t lastVoiced = 0;
        for (std::size_t i = 0; i < doc_.chordList.size(); ++i) {
            if (!doc_.chordList[i]->voicings.empty()) {
                lastVoiced = i + 1;
            }
        }
        // Those after the last voiced chord come back in the order the grids first play them:
        // when that is not their order in the list, they are all defined.
        std::vector<std::string> tail;
        for (std::size_t i = lastVoiced; i < doc_.chordList.size(); ++i) {
            if (played(doc_.chordList[i])) {
                tail.push_back(doc_.chordList[i]->name);
            }
        }
        if (tail != firstPlayed(tail)) {
            lastVoiced = doc_.chordList.size();
        }
        for (std::size_t i = 0; i < doc_.chordList.size(); ++i) {
            const ChordPtr& chord = doc_.chordList[i];
            const bool isPlayed = played(chord);
            if (chord->voicings.empty() && !isPlayed) {
                point("Chord " + excerpt(chord->name) +
                      " has no voicing and no block plays it, so a grid cannot hold it.");
                continue;
            }
            std::string fields;
            bool guitar = false;
            bool piano = false;
            if (const VoicingList* list = chord->voicings.find(Instrument::Guitar)) {
                fields += " " + frets(*chord, *list);
                guitar = true;
            }
            if (const VoicingList* list = chord->voicings.find(Instrument::Piano)) {
                if (std::optional<std::string> text = keys(*chord, *list)) {
                    fields += " " + *text;
                    piano = true;
                }
            }
            for (const auto& [instrument, list] : chord->voicings) {
                if (!parseInstrument(instrument)) {
                    point("The " + excerpt(instrument) + " voicing of chord " +
                          excerpt(chord->name) +
                          " is not kept: definitions hold guitar and piano voicings.");
                }
            }
            // A chord without a written voicing is defined only to keep its place in the list.
            if (fields.empty() && (!isPlayed || i >= lastVoiced)) {
                continue;
            }
            const std::string line = "{define: " + chord->name + fields + "}";
            checkReadsBack(*chord, line, guitar, piano);
            out_ += line + "\n";
        }
    }

    // Reports a definition that would not give back the chord's voicings as they are.
    void checkReadsBack(const Chord& chord, const std::string& line, bool guitar, bool piano) {
        Report scratch;
        try {
            const Document back = readChordPro(line, std::string(), scratch);
            if (back.chordList.size() != 1 || back.chordList.front()->name != chord.name) {
                return;  // the name is reported already
            }
            for (const Instrument instrument : instruments) {
                if (!(instrument == Instrument::Guitar ? guitar : piano)) {
                    continue;
                }
                const VoicingList* written = chord.voicings.find(instrument);
                const VoicingList* read = back.chordList.front()->voicings.find(instrument);
                if (written && (!read || *read != *written)) {
                    point("The " + std::string(instrumentName(instrument)) + " voicing of chord " +
                          excerpt(chord.name) + " reads back as " +
                          (read ? "<" + excerpt(join(*read, ",")) + ">" : std::string("nothing")) +
                          ", not <" + excerpt(join(*written, ",")) + ">.");
                }
            }
        } catch (const Error&) {
            point("The definition of chord " + excerpt(chord.name) + " would not read back.");
        }
    }

    // The chord a grid cell names for a block, after reporting what will not read back.
    std::string cellName(const Block& block, const std::string& sectionName) {
        if (!block.chord) {
            return "N.C.";
        }
        const ChordPtr listed = [&]() -> ChordPtr {
            for (const ChordPtr& chord : doc_.chordList) {
                if (chord->name == block.chord->name) {
                    return chord;
                }
            }
            return nullptr;
        }();
        if (!listed) {
            point("Chord " + excerpt(block.chord->name) + " of section " + sectionName +
                  " is not in the chord list; reading back adds it there.");
        } else if (listed != block.chord && !(*listed == *block.chord)) {
            point("A block of section " + sectionName + " plays a chord " +
                  excerpt(block.chord->name) + " that differs from the listed one of that name.");
        }
        return block.chord->name;
    }

    // The form at the start of a beat: what ends before it and what starts there.
    struct Boundary {
        int repeatEnd = 0;
        bool timesWritten = false;  // the times differ from those a grid implies
        bool toCoda = false;
        bool fine = false;
        music::Jump jump = music::Jump::None;
        bool repeatStart = false;
        std::vector<int> ending;
        bool segno = false;
        bool coda = false;

        bool startsSomething() const {
            return repeatEnd > 0 || repeatStart || !ending.empty() || segno || coda;
        }
        // The right margin of a line that ends here.
        std::string margin() const {
            std::vector<std::string> words;
            if (timesWritten) {
                words.push_back("x" + std::to_string(repeatEnd));
            }
            if (toCoda) {
                words.emplace_back("To Coda");
            }
            if (fine) {
                words.emplace_back("Fine");
            }
            if (jump != music::Jump::None) {
                words.emplace_back(music::jumpText(jump));
            }
            return join(words, " ");
        }
    };

    static std::string endToken(const Boundary& at) { return at.repeatEnd > 0 ? ":|" : "|"; }

    static std::string startToken(const Boundary& at) {
        std::string token = at.repeatStart ? "|:" : "|";
        for (std::size_t i = 0; i < at.ending.size(); ++i) {
            token += (i == 0 ? "" : ",") + std::to_string(at.ending[i]);
        }
        return token;
    }

    // Marks a block's start at half beat `half`; a bar line lies between beats.
    void startMarks(std::vector<Boundary>& boundaries, std::size_t half, const music::Marks& marks,
                    const std::string& where) {
        if (!marks.repeatStart && marks.ending.empty() && !marks.segno && !marks.coda) {
            return;
        }
        if (half % 2 != 0) {
            point("The repeat start, ending, segno or coda of " + where +
                  " is not kept: the block starts half-way through a beat, and a grid marks the "
                  "form between beats.");
            return;
        }
        boundaries.resize(std::max(boundaries.size(), half / 2 + 1));
        Boundary& at = boundaries[half / 2];
        at.repeatStart = marks.repeatStart;
        at.ending = marks.ending;
        at.segno = marks.segno;
        at.coda = marks.coda;
    }

    // Marks a block's end at half beat `half`. `ending` is the ending the block closes.
    void endMarks(std::vector<Boundary>& boundaries, std::size_t half, const music::Marks& marks,
                  const std::vector<int>& ending, const std::string& where) {
        if (marks.repeatEnd == 0 && !marks.toCoda && !marks.fine &&
            marks.jump == music::Jump::None) {
            return;
        }
        if (half % 2 != 0) {
            point("The repeat end, \u201CTo Coda\u201D, fine or jump of " + where +
                  " is not kept: the block ends half-way through a beat, and a grid marks the "
                  "form between beats.");
            return;
        }
        boundaries.resize(std::max(boundaries.size(), half / 2 + 1));
        Boundary& at = boundaries[half / 2];
        at.repeatEnd = marks.repeatEnd;
        const int implied = ending.empty() ? 2 : std::max(2, ending.back() + 1);
        at.timesWritten = marks.repeatEnd > 0 && marks.repeatEnd != implied;
        at.toCoda = marks.toCoda;
        at.fine = marks.fine;
        at.jump = marks.jump;
    }

    void grid(const Section& section) {
        const std::string sectionName =
            section.name ? "\"" + excerpt(*section.name) + "\"" : "(unnamed)";
        const int beats = std::clamp(section.timeSignature.value_or(doc_.timeSignature),
                                     minTimeSignature, maxTimeSignature);
        out_ += "{start_of_grid shape=\"" + std::to_string(barsPerLine) + "x" +
                std::to_string(beats) + "\"";
        if (section.name) {
            std::string label = lineText("The name of section", *section.name, false);
            char quote = '"';
            if (label.find('"') != std::string::npos) {
                if (label.find('\'') == std::string::npos) {
                    quote = '\'';
                } else {
                    point("The name of section " + sectionName +
                          " holds both kinds of quotes; its double quotes were written as single "
                          "ones.");
                    std::replace(label.begin(), label.end(), '"', '\'');
                }
            }
            out_ += std::string(" label=") + quote + label + quote;
        }
        out_ += "}\n";
        if (section.timeSignature == doc_.timeSignature) {
            point("Section " + sectionName +
                  " sets the song's time signature as its own; read back, it has none of its own.");
        }

        // Half beats, each the chord that starts there or empty where the block before goes on;
        // the form at each beat's start (the last entry for the section's end).
        std::vector<std::string> halves;
        std::vector<Boundary> boundaries;
        std::vector<int> ending;  // the ending being written, for a repeat end's count
        bool repeatOpen = false;
        bool afterRepeatEnd = false;
        for (std::size_t i = 0; i < section.blockList.size(); ++i) {
            const Block& block = section.blockList[i];
            const double wanted = block.length * 2;
            const double rounded = std::isfinite(wanted) ? std::round(std::min(wanted, 4e6)) : 0;
            if (rounded != wanted) {
                point("A block of section " + sectionName + " lasts " + shortNumber(block.length) +
                      " beats, which a grid cannot hold; it was " +
                      (rounded < 1 ? std::string("left out.")
                                   : "written as " + shortNumber(rounded / 2) + " beats."));
            }
            if (block.notes) {
                point("The notes \"" + excerpt(*block.notes) + "\" of a block of section " +
                      sectionName + " are not kept: a grid has no place for them.");
            }
            const std::string where =
                "block " + std::to_string(i + 1) + " of section " + sectionName;
            if (rounded < 1) {
                if (!block.marks.empty()) {
                    point("The form marked on " + where + " is left out with the block.");
                }
                continue;
            }
            const music::Marks& marks = block.marks;
            if (marks.repeatStart) {
                ending.clear();
                repeatOpen = true;
            }
            if (!marks.ending.empty()) {
                ending = marks.ending;
            }
            startMarks(boundaries, halves.size(), marks, where);
            halves.push_back(cellName(block, sectionName));
            halves.resize(halves.size() + static_cast<std::size_t>(rounded) - 1);
            const bool last = i + 1 == section.blockList.size();
            endMarks(boundaries, halves.size() + (last ? halves.size() % 2 : 0), marks, ending,
                     where);
            if (marks.repeatEnd > 0) {
                if (!repeatOpen && ending.empty() && afterRepeatEnd) {
                    point("The repeat ending at " + where +
                          " goes back to the section's start, which a grid cannot say after "
                          "another repeat: read back, it goes back to where that one ended.");
                }
                ending.clear();
                repeatOpen = false;
                afterRepeatEnd = true;
            }
        }
        if (halves.size() % 2 != 0) {
            point("Section " + sectionName +
                  " ends half-way through a beat; its last block was written half a beat longer.");
            halves.emplace_back();
        }
        boundaries.resize(halves.size() / 2 + 1);
        gridLines(halves, boundaries, static_cast<std::size_t>(beats));
        out_ += "{end_of_grid}\n";
    }

    // The grid's lines: a cell a beat, bar lines where bars start and where the form is marked,
    // a line every `barsPerLine` bars and wherever margin text must start or end one.
    void gridLines(const std::vector<std::string>& halves, const std::vector<Boundary>& boundaries,
                   std::size_t beats) {
        const std::size_t cells = halves.size() / 2;
        std::string line;
        for (std::size_t c = 0; c < cells; ++c) {
            const Boundary& here = boundaries[c];
            if (c > 0 && !line.empty() && (here.segno || here.coda)) {
                // The signs are written in the margin where a line starts.
                out_ += line + endToken(here) + "\n";
                line.clear();
            }
            if (line.empty()) {
                std::string signs =
                    std::string(here.segno ? "Segno " : "") + (here.coda ? "Coda " : "");
                line = signs + startToken(here) + " ";
            } else if (c % beats == 0 || here.startsSomething()) {
                line += endToken(here) + startToken(here).substr(1) + " ";
            }
            const std::string first = halves[2 * c].empty() ? "." : halves[2 * c];
            line += halves[2 * c + 1].empty() ? first : first + "~" + halves[2 * c + 1];
            line += ' ';
            const Boundary& next = boundaries[c + 1];
            const std::string margin = next.margin();
            if (c + 1 == cells || (c + 1) % (beats * barsPerLine) == 0 || !margin.empty()) {
                out_ += line + endToken(next) + (margin.empty() ? "" : " " + margin) + "\n";
                line.clear();
            }
        }
    }

    const Document& doc_;
    Report& report_;
    std::string out_;
    std::set<std::string> playedNames_;
};

}  // namespace

std::string writeChordPro(const Document& document, Report& report) {
    return ChordProWriter(document, report).write();
}

}  // namespace quillbar
