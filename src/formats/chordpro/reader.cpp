#include "formats/chordpro/reader.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "common/error.h"
#include "common/text.h"
#include "document/parsers.h"
#include "formats/chordpro/grid.h"
#include "formats/chordpro/syntax.h"
#include "formats/file_io.h"
#include "formats/reading.h"
#include "music/chord_symbol.h"
#include "music/voicing_table.h"

namespace quillbar {

namespace {

using namespace chordpro;

const std::set<std::string> layoutDirectives = {
    "new_page",   "np",           "new_physical_page",
    "npp",        "column_break", "colb",
    "columns",    "col",          "pagetype",
    "diagrams",   "grid",         "g",
    "no_grid",    "ng",           "titles",
    "textfont",   "textsize",     "textcolour",
    "chordfont",  "chordsize",    "chordcolour",
    "tabfont",    "tabsize",      "tabcolour",
    "gridfont",   "gridsize",     "gridcolour",
    "tocfont",    "tocsize",      "toccolour",
    "footerfont", "footersize",   "footercolour",
    "labelfont",  "labelsize",    "labelcolour",
    "chorusfont", "chorussize",   "choruscolour",
    "image",      "textcolor",    "chordcolor",
    "tabcolor",   "gridcolor",    "pagebreak",
};

// Directives whose sections hold something other than chords over lyrics.
const std::map<std::string, std::string> skippedSections = {
    {"tab", "the chart has no tablature"}, {"abc", "the chart draws no notation"},
    {"ly", "the chart draws no notation"}, {"musicxml", "the chart draws no notation"},
    {"svg", "the chart draws no images"},  {"textblock", "the chart has no text blocks"},
};

const std::map<std::string, std::string> sectionShortNames = {
    {"sov", "verse"}, {"soc", "chorus"}, {"sob", "bridge"}, {"sot", "tab"}, {"sog", "grid"},
    {"eov", "verse"}, {"eoc", "chorus"}, {"eob", "bridge"}, {"eot", "tab"}, {"eog", "grid"},
};

const std::map<std::string, std::string> metadataNotKept = {
    {"transpose", "the chords are kept as written"},
    {"album", "the chart has no album"},
    {"lyricist", "the chart has no lyricist"},
    {"copyright", "the chart has no copyright line"},
    {"year", "the chart has no year"},
    {"duration", "the chart has no duration"},
    {"sorttitle", "the chart has no sort title"},
    {"tag", "the chart has no tags"},
};

const std::set<std::string> defineFields = {"base-fret", "frets",   "fingers", "keys",   "copy",
                                            "copyall",   "display", "format",  "diagram"};

class ChordProReader {
  public:
    ChordProReader(const std::string& fileName, Report& report)
        : fileName_(fileName), report_(report) {}

    Document read(std::string_view text) {
        if (text.starts_with("\xEF\xBB\xBF")) {
            text.remove_prefix(3);
        }
        for (const SourceLine& line : sourceLines(text)) {
            line_ = line.number;
            try {
                if (!readLine(line.text)) {
                    break;
                }
            } catch (const Error& error) {
                reading::rethrowAt(error, reading::place(fileName_, line_));
            }
        }
        if (mode_ == Mode::Grid) {
            throw Error(reading::place(fileName_, gridStart_) +
                        "The grid that starts here is not closed: {end_of_grid} is missing.");
        }
        finish();
        return std::move(doc_);
    }

  private:
    enum class Mode { Plain, Lyrics, Grid, Skip };

    // Reads one line; false once the rest of the file is to be left unread.
    bool readLine(const std::string& text) {
        const std::string_view trimmed = trim(text);
        std::optional<Directive> directive = parseDirective(text);
        // In a grid, a line that starts with a brace on its own starts with a repeat.
        if (mode_ == Mode::Grid && directive && trimmed.size() > 1 && isBlank(trimmed[1]) &&
            directive->name != "end_of_grid" && directive->name != "eog") {
            directive.reset();
        }
        if (mode_ == Mode::Skip) {
            if (directive && sectionDirective(*directive, "end_of_") == skipping_) {
                mode_ = Mode::Plain;
            }
            return true;
        }
        if (trimmed.starts_with('#')) {
            return true;
        }
        if (directive) {
            return readDirective(*directive);
        }
        if (mode_ == Mode::Grid) {
            gridLine(trimmed);
        } else {
            lyricLine(trimmed);
        }
        return true;
    }

    // The section kind a start_of_…/end_of_… directive (or its short form) names, or "".
    static std::string sectionDirective(const Directive& directive, std::string_view prefix) {
        if (directive.name.starts_with(prefix)) {
            return directive.name.substr(prefix.size());
        }
        const auto shortName = sectionShortNames.find(directive.name);
        const char kind = prefix == "start_of_" ? 's' : 'e';
        if (shortName != sectionShortNames.end() && directive.name.front() == kind) {
            return shortName->second;
        }
        return {};
    }

    void point(std::string text) {
        if (std::find(report_.notes.begin(), report_.notes.end(), text) == report_.notes.end()) {
            report_.notes.push_back(std::move(text));
        }
    }

    std::string lineText() const { return "line " + std::to_string(line_); }

    bool readDirective(const Directive& directive) {
        // A selector naming an instrument the chart draws applies to it; "keyboard" is the piano.
        if (!directive.selector.empty() && !parseInstrument(directive.selector) &&
            directive.selector != "keyboard") {
            point("Directive " + directive.written + " at " + lineText() +
                  " is meant only where \"" + excerpt(directive.selector) +
                  "\" is selected and was skipped.");
            return true;
        }
        const std::string& name = directive.name;
        const std::string& argument = directive.argument;
        if (const std::string kind = sectionDirective(directive, "start_of_"); !kind.empty()) {
            startSection(kind, argument);
        } else if (const std::string end = sectionDirective(directive, "end_of_"); !end.empty()) {
            endSection(end);
        } else if (name == "define" || name == "chord") {
            define(argument);
        } else if (name == "chorus") {
            recallChorus();
        } else if (name == "comment" || name == "c" || name == "comment_italic" || name == "ci" ||
                   name == "comment_box" || name == "cb" || name == "highlight") {
            if (mode_ == Mode::Plain && !argument.empty()) {
                pendingLabel_ = argument;
                plainSectionOpen_ = false;
            }
        } else if (name == "new_song" || name == "ns") {
            point("Only the first song of the file is read: the rest, from " + lineText() +
                  ", was skipped.");
            return false;
        } else if (name == "meta") {
            const std::size_t blank = argument.find_first_of(" \t");
            Directive inner = directive;
            inner.name = lowerAscii(argument.substr(0, blank));
            inner.argument = blank == std::string::npos ? std::string()
                                                        : std::string(trim(argument.substr(blank)));
            metadata(inner);
        } else {
            metadata(directive);
        }
        return true;
    }

    void metadata(const Directive& directive) {
        const std::string& name = directive.name;
        const std::string& argument = directive.argument;
        if (name == "title" || name == "t") {
            doc_.title = argument;
        } else if (name == "subtitle" || name == "st") {
            if (!doc_.subtitle) {
                doc_.subtitle = argument;
            } else {
                point("Subtitle \"" + excerpt(argument) + "\" is not kept: the chart has one.");
            }
        } else if (name == "composer") {
            composers_.push_back(argument);
        } else if (name == "artist") {
            artists_.push_back(argument);
        } else if (name == "arranger") {
            if (!doc_.arranger) {
                doc_.arranger = argument;
            } else {
                point("Arranger \"" + excerpt(argument) + "\" is not kept: the chart has one.");
            }
        } else if (name == "tempo") {
            if (!doc_.tempo) {
                doc_.tempo = argument;
            } else if (*doc_.tempo != argument) {
                point("Tempo " + excerpt(argument) + " at " + lineText() +
                      " is not kept: the chart has one tempo, the first.");
            }
        } else if (name == "time") {
            time(argument);
        } else if (name == "key") {
            key(argument);
        } else if (name == "capo") {
            capo(argument);
        } else if (const auto notKept = metadataNotKept.find(name);
                   notKept != metadataNotKept.end()) {
            point("Directive " + directive.written + " is not kept: " + notKept->second + ".");
        } else if (layoutDirectives.contains(name)) {
            if (std::find(layout_.begin(), layout_.end(), name) == layout_.end()) {
                layout_.push_back(name);
            }
        } else if (unknown_.insert(name).second) {
            point("Directive " + directive.written + " at " + lineText() +
                  " is not understood and was skipped.");
        }
    }

    // The song's key is the first one named; a later {key} is a change of key the chart does not
    // show.
    void key(const std::string& argument) {
        const std::optional<music::Key> key = music::parseSongKey(trim(argument));
        if (!key) {
            point("Key \"" + excerpt(argument) + "\" at " + lineText() +
                  " is not kept: it is not one of the 30 major and minor keys.");
        } else if (!doc_.key) {
            doc_.key = key;
        } else if (*doc_.key != *key) {
            point("Key \"" + excerpt(argument) + "\" at " + lineText() +
                  " is not kept: the chart has one key, the first.");
        }
    }

    void capo(const std::string& argument) {
        std::optional<int> fret;
        try {
            fret = reading::capo(argument);
        } catch (const Error& error) {
            point("Capo \"" + excerpt(argument) + "\" at " + lineText() +
                  " is not kept: " + error.what());
            return;
        }
        if (!doc_.capo) {
            doc_.capo = fret;
        } else if (*doc_.capo != *fret) {
            point("Capo \"" + excerpt(argument) + "\" at " + lineText() +
                  " is not kept: the chart has one capo, the first.");
        }
    }

    void time(const std::string& argument) {
        const std::size_t slash = argument.find('/');
        const std::optional<int> unit =
            slash == std::string::npos ? std::nullopt
                                       : parseInteger(std::string_view(argument).substr(slash + 1));
        std::optional<int> beats;
        if (slash != std::string::npos && unit && *unit > 0) {
            beats = reading::timeSignature(std::string_view(argument).substr(0, slash));
        }
        if (!beats) {
            throw Error("The time " + excerpt(argument) +
                        " is not written as beats/unit, such as 3/4.");
        }
        if (!timeSeen_) {
            timeSeen_ = true;
            doc_.timeSignature = *beats;
        } else if (*beats != doc_.timeSignature) {
            point("The time " + excerpt(argument) + " at " + lineText() +
                  " is not kept: the chart has one time signature, the first.");
        }
    }

    // --- sections ---

    // Ends the section being read. A grid must end with its own directive: a section that starts
    // inside one means the end was forgotten.
    void closeSection() {
        if (mode_ == Mode::Grid) {
            line_ = gridStart_;
            throw Error("The grid that starts here is not closed: {end_of_grid} is missing.");
        }
        mode_ = Mode::Plain;
        plainSectionOpen_ = false;
    }

    std::optional<std::string> takePendingLabel() {
        std::optional<std::string> label = std::move(pendingLabel_);
        pendingLabel_.reset();
        return label;
    }

    void startSection(const std::string& kind, const std::string& argument) {
        if (const auto skipped = skippedSections.find(kind); skipped != skippedSections.end()) {
            closeSection();
            point("The " + kind + " section at " + lineText() + " was skipped: " + skipped->second +
                  ".");
            mode_ = Mode::Skip;
            skipping_ = kind;
            return;
        }
        closeSection();
        const auto attributes = parseAttributes(argument);
        std::optional<std::string> label;
        if (attributes) {
            if (const auto found = attributes->find("label"); found != attributes->end()) {
                label = found->second;
            }
        }
        if (kind == "grid") {
            std::optional<int> beats;
            if (!attributes) {
                // The old form: a shape, then label text; either may be missing.
                const std::vector<std::string_view> words = splitWhitespace(argument);
                if (!words.empty() && isShape(words.front())) {
                    beats = shapeBeats(words.front());
                    const std::string_view rest =
                        trim(std::string_view(argument).substr(words.front().size()));
                    if (!rest.empty()) {
                        label = std::string(rest);
                    }
                } else if (!argument.empty()) {
                    label = argument;
                }
            } else if (const auto shape = attributes->find("shape"); shape != attributes->end()) {
                beats = shapeBeats(shape->second);
            }
            if (attributes && attributes->contains("shape") && !isShape(attributes->at("shape"))) {
                point("The grid shape \"" + excerpt(attributes->at("shape")) + "\" at " +
                      lineText() + " is not understood; the grid is read from its bar lines.");
            }
            doc_.sectionList.emplace_back(std::vector<Block>{}, label ? label : takePendingLabel());
            mode_ = Mode::Grid;
            gridStart_ = line_;
            grid_.emplace(line_, [this](std::string text) { point(std::move(text)); });
            // A grid without a shape has the shape of the grid before it.
            if (beats) {
                shapeBeats_ = beats;
            }
            if (shapeBeats_) {
                gridBeats_.emplace_back(doc_.sectionList.size() - 1, *shapeBeats_);
            }
            return;
        }
        if (!attributes && !argument.empty()) {
            label = argument;
        }
        if (!label) {
            label = takePendingLabel();
        }
        if (!label) {
            if (kind == "verse" || kind == "chorus" || kind == "bridge") {
                label =
                    std::string(1, static_cast<char>(kind.front() - 'a' + 'A')) + kind.substr(1);
            }
        }
        doc_.sectionList.emplace_back(std::vector<Block>{}, label);
        if (kind == "chorus") {
            lastChorus_ = doc_.sectionList.size() - 1;
        }
        mode_ = Mode::Lyrics;
    }

    void endSection(const std::string& kind) {
        if (kind == "grid" && mode_ == Mode::Grid) {
            finishGrid();
            mode_ = Mode::Plain;
        } else if (kind != "grid" && mode_ == Mode::Lyrics) {
            closeSection();
        }
    }

    void recallChorus() {
        if (mode_ == Mode::Grid) {
            point("{chorus} at " + lineText() + " is inside a grid and was skipped.");
            return;
        }
        closeSection();
        if (!lastChorus_) {
            point("{chorus} at " + lineText() + " repeats no chorus: there is none before it.");
            return;
        }
        const Section chorus = doc_.sectionList[*lastChorus_];
        for (std::size_t i = 0; i < chorus.blockList.size(); ++i) {
            if (lyricBlocks_.contains({*lastChorus_, i})) {
                lyricBlocks_.insert({doc_.sectionList.size(), i});
            }
        }
        doc_.sectionList.push_back(chorus);
    }

    // --- chords and blocks ---

    ChordPtr chordNamed(std::string_view written) {
        const std::string name = parseName(written);
        if (ChordPtr chord = chords_.find(name)) {
            return chord;
        }
        auto chord = std::make_shared<Chord>(name);
        doc_.chordList.push_back(chord);
        chords_.add(chord);
        return chord;
    }

    Block blockFor(std::string_view token, double length) {
        return isNoChord(token) ? Block(length) : Block(length, chordNamed(token));
    }

    void lyricLine(std::string_view text) {
        std::size_t i = 0;
        while ((i = text.find('[', i)) != std::string_view::npos) {
            const std::size_t close = text.find(']', i + 1);
            if (close == std::string_view::npos) {
                break;
            }
            const std::string_view chord = trim(text.substr(i + 1, close - i - 1));
            i = close + 1;
            if (chord.empty() || chord.front() == '*') {
                continue;  // an annotation, not a chord
            }
            if (mode_ == Mode::Plain && !plainSectionOpen_) {
                doc_.sectionList.emplace_back(std::vector<Block>{}, takePendingLabel());
                plainSectionOpen_ = true;
            }
            Section& section = doc_.sectionList.back();
            lyricBlocks_.insert({doc_.sectionList.size() - 1, section.blockList.size()});
            section.blockList.push_back(blockFor(chord, doc_.timeSignature));
        }
    }

    // --- grids ---

    void gridLine(std::string_view text) { grid_->line(text); }

    void finishGrid() {
        Section& section = doc_.sectionList.back();
        grid_->finish(section, [this](std::string_view token) -> ChordPtr {
            return isNoChord(token) ? nullptr : chordNamed(token);
        });
        grid_.reset();
    }

    // --- chord definitions ---

    void define(const std::string& argument) {
        const std::vector<std::string_view> words = splitWhitespace(argument);
        if (words.empty()) {
            throw Error("The chord definition has no chord name.");
        }
        const std::string name = parseName(words.front());
        const std::string shown = excerpt(name);
        std::optional<long long> baseFret;
        std::optional<std::vector<std::string_view>> frets;
        std::optional<std::vector<int>> keys;
        std::optional<std::string> copyFrom;
        for (std::size_t i = 1; i < words.size();) {
            const std::string field = lowerAscii(words[i]);
            if (!defineFields.contains(field)) {
                throw Error("The chord definition of " + shown +
                            " is malformed: " + excerpt(words[i]) + " is not one of its fields.");
            }
            std::vector<std::string_view> values;
            for (++i; i < words.size() && !defineFields.contains(lowerAscii(words[i])); ++i) {
                values.push_back(words[i]);
            }
            if (values.empty()) {
                throw Error("The chord definition of " + shown + " gives " + field +
                            " without a value.");
            }
            if (field == "base-fret") {
                const std::optional<int> base = parseInteger(values.front());
                if (!base || *base < 1 || values.size() > 1) {
                    throw Error("The chord definition of " + shown + " is malformed: base-fret " +
                                excerpt(values.front()) + " is not a fret number from 1 up.");
                }
                baseFret = *base;
            } else if (field == "frets") {
                frets = values;
            } else if (field == "keys") {
                keys.emplace();
                for (std::string_view value : values) {
                    const std::optional<int> key = parseInteger(value);
                    if (!key || *key < -1000 || *key > 1000) {
                        throw Error("The chord definition of " + shown + " is malformed: key " +
                                    excerpt(value) + " is not a number of semitones.");
                    }
                    keys->push_back(*key);
                }
            } else if (field == "copy" || field == "copyall") {
                copyFrom = parseName(values.front());
            }
            // fingers, display, format and diagram: the chart has no use for them.
        }

        VoicingMap voicings;
        if (copyFrom) {
            if (const ChordPtr source = chords_.find(*copyFrom)) {
                voicings = source->voicings;
            } else {
                point("The chord definition of " + shown + " at " + lineText() + " copies " +
                      excerpt(*copyFrom) + ", which is not defined before it.");
            }
        }
        if (frets) {
            VoicingList marks;
            for (std::string_view value : *frets) {
                if (value == "x" || value == "X" || value == "N" || value == "-" || value == "-1") {
                    marks.emplace_back("x");
                    continue;
                }
                const std::optional<int> fret = parseInteger(value);
                if (!fret || *fret < 0 || value.front() == '+' || isBlank(value.front())) {
                    throw Error("The chord definition of " + shown + " is malformed: fret " +
                                excerpt(value) + " is not a fret number or x.");
                }
                marks.push_back(*fret == 0 ? "0"
                                           : std::to_string(*fret + baseFret.value_or(1) - 1));
            }
            if (marks.size() == 6) {
                voicings.set(Instrument::Guitar, std::move(marks));
            } else {
                point("The chord definition of " + shown + " at " + lineText() + " is for " +
                      std::to_string(marks.size()) +
                      " strings and was skipped: the chart draws six-string guitar voicings.");
            }
        }
        if (keys) {
            const std::optional<music::ChordSymbol> symbol = music::parseChordSymbol(name);
            if (!symbol) {
                point("The keys of chord " + shown + " at " + lineText() +
                      " are not kept: its name has no root note to count from.");
            } else {
                std::stable_sort(keys->begin(), keys->end());
                VoicingList notes;
                for (int key : *keys) {
                    notes.push_back(music::noteAbove(symbol->root, key));
                }
                voicings.set(Instrument::Piano, std::move(notes));
            }
        }
        const ChordPtr chord = chordNamed(name);
        for (const auto& [instrument, list] : voicings) {
            chord->voicings.set(instrument, list);
        }
    }

    void finish() {
        if (!composers_.empty()) {
            doc_.composer = join(composers_, ", ");
            for (const std::string& artist : artists_) {
                point("Artist \"" + excerpt(artist) + "\" is not kept: the composer is.");
            }
        } else if (!artists_.empty()) {
            doc_.composer = join(artists_, ", ");
        }
        // A grid whose bars have other beats than the song's: the section's own time signature.
        for (const auto& [section, beats] : gridBeats_) {
            if (beats != doc_.timeSignature && beats >= minTimeSignature &&
                beats <= maxTimeSignature) {
                doc_.sectionList[section].timeSignature = beats;
            }
        }
        for (const auto& [section, block] : lyricBlocks_) {
            doc_.sectionList[section].blockList[block].length = doc_.timeSignature;
        }
        if (!lyricBlocks_.empty()) {
            point("Lyrics give no beats: each of their chords became a block of one bar (" +
                  std::to_string(doc_.timeSignature) + " beats), a guess.");
        }
        if (!layout_.empty()) {
            std::string names;
            for (const std::string& name : layout_) {
                names += (names.empty() ? "{" : ", {") + excerpt(name) + "}";
            }
            point("Layout directives are not kept: " + names + ".");
        }
    }

    std::string fileName_;
    Report& report_;
    Document doc_;
    ChordIndex chords_;
    long line_ = 0;
    Mode mode_ = Mode::Plain;
    std::string skipping_;
    bool plainSectionOpen_ = false;
    std::optional<std::string> pendingLabel_;
    std::optional<std::size_t> lastChorus_;
    std::set<std::pair<std::size_t, std::size_t>> lyricBlocks_;
    long gridStart_ = 0;
    std::optional<GridReader> grid_;
    // Grids whose shape gives the beats to the bar: the section's place and the beats.
    std::vector<std::pair<std::size_t, int>> gridBeats_;
    std::optional<int> shapeBeats_;
    bool timeSeen_ = false;
    std::vector<std::string> composers_;
    std::vector<std::string> artists_;
    std::vector<std::string> layout_;
    std::set<std::string> unknown_;
};

}  // namespace

Document readChordPro(std::string_view text, const std::string& fileName, Report& report) {
    if (!isValidUtf8(text)) {
        const std::string_view before = text.substr(0, validUtf8Prefix(text));
        const long line = 1 + static_cast<long>(std::count(before.begin(), before.end(), '\n'));
        throw Error(reading::place(fileName, line) + "The file is not UTF-8 text.");
    }
    return ChordProReader(fileName, report).read(text);
}

}  // namespace quillbar
