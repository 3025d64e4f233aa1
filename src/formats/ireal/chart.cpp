// An iReal Pro chart read into sections and blocks: bar lines and the form's signs as the blocks'
// marks, each chord a block, its beats fitted to the bar from the cells it spans.

#include "formats/ireal/chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "common/error.h"
#include "common/quote.h"
#include "document/playing_order.h"
#include "formats/ireal/ireal.h"
#include "music/chord_symbol.h"

namespace quillbar::ireal::detail {

namespace {

// The most chords a bar may hold: more than any bar has beats.
constexpr std::size_t maxChordsInBar = static_cast<std::size_t>(maxTimeSignature);

// How a time signature is counted. `written` is empty for digits the table in meterOf lacks; that
// does no harm, as only the report on compound meters prints it.
struct Meter {
    int beats = defaultTimeSignature;  // counted beats: 6/8 has two, 12/8 four
    std::string_view written = "4/4";
    bool compound = false;  // eighths counted by three
};

// The meter of a time signature's two digits ("T44", "T68", "T12" for 12/8): beats to the bar as
// they are counted, eighths by three in 6/8, 9/8 and 12/8, as the chart's cells show them.
Meter meterOf(std::string_view digits) {
    // Static because `Meter::written` and `compoundsTold_` keep views of these names beyond the
    // call.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> names = {{
        {"44", "4/4"},
        {"34", "3/4"},
        {"24", "2/4"},
        {"54", "5/4"},
        {"64", "6/4"},
        {"74", "7/4"},
        {"22", "2/2"},
        {"32", "3/2"},
        {"38", "3/8"},
        {"58", "5/8"},
        {"68", "6/8"},
        {"78", "7/8"},
        {"98", "9/8"},
        {"12", "12/8"},
    }};
    for (const auto& [code, name] : names) {
        if (code == digits) {
            // "12" has to be told apart by its whole code, since its first digit alone would give
            // a numerator of 1. "68" gives 6, compound, so 2 beats; "12" gives 12 and 4 beats;
            // "38" stays at 3 beats, because a numerator of 3 does not count as compound.
            const int numerator = code == "12" ? 12 : code[0] - '0';
            const bool compound =
                (code[1] == '8' || code == "12") && numerator % 3 == 0 && numerator > 3;
            return {compound ? numerator / 3 : numerator, name, compound};
        }
    }
    // Digits outside the table count their first digit as beats, so "42" gives 4. The caller has
    // checked that both are digits and the first is not zero, so a bar has at least one beat.
    return {digits[0] - '0', {}, false};
}

// One chord of a bar as written: its name (none for N.C.), the cells it spans, whether small.
struct Entry {
    // Empty also for a `p` or a bare `W` written before the first chord, when there is no chord
    // yet to repeat.
    std::optional<std::string> chord;
    // Starts at 1 for the cell the chord stands in; read() adds the cells after it. A chord
    // followed by three spaces, or by "XyQ", ends at 4.
    int cells = 1;
    bool small = false;
    std::vector<std::string> notes;
};

// A bar being read.
struct Bar {
    std::vector<Entry> entries;
    music::Marks start;  // repeat start, ending, segno: on the bar's first block
    music::Marks end;    // repeat end, fine, jump: on its last block
    bool repeatOne = false;
    bool repeatTwo = false;
    bool fermata = false;
    bool coda = false;               // a Q sign inside the bar
    std::vector<std::string> notes;  // comments before its first chord
    std::size_t at = 0;              // where it starts in the chart, for messages

    // Marks, notes, a fermata or a coda sign do not make a bar: closeBar hands those on to a
    // neighbouring bar instead of writing one.
    bool empty() const { return entries.empty() && !repeatOne && !repeatTwo; }
};

// Where a bar was written: its section and its blocks there.
struct Placed {
    // Indices rather than pointers, since the section and block vectors grow while the chart is
    // read. Both are only appended to, so an index stays right, and `count` is at least 1, so a
    // bar has a first and a last block.
    std::size_t section;
    std::size_t first;
    std::size_t count;
};

std::string joined(const std::vector<std::string>& notes) {
    std::string out;
    for (const std::string& note : notes) {
        out += (out.empty() ? "" : "; ") + note;
    }
    return out;
}

void addNotes(Block& block, const std::vector<std::string>& notes) {
    if (notes.empty()) {
        return;
    }
    const std::string text = joined(notes);
    // Text already on the block stays in front, so a chord's own notes come before those of its
    // bar.
    block.notes = block.notes ? *block.notes + "; " + text : text;
}

// Adds to the marks already there instead of replacing them; an ending replaces an earlier one
// only when `from` has one.
void mergeStart(music::Marks& into, const music::Marks& from) {
    into.repeatStart = into.repeatStart || from.repeatStart;
    if (!from.ending.empty()) {
        into.ending = from.ending;
    }
    into.segno = into.segno || from.segno;
    into.coda = into.coda || from.coda;
}

// A repeat count of 0 and Jump::None mean "no sign" and leave what the block has. closeBar relies
// on this when it adds the signs of an empty bar to a block that may carry some already.
void mergeEnd(music::Marks& into, const music::Marks& from) {
    if (from.repeatEnd != 0) {
        into.repeatEnd = from.repeatEnd;
    }
    into.toCoda = into.toCoda || from.toCoda;
    into.fine = into.fine || from.fine;
    if (from.jump != music::Jump::None) {
        into.jump = from.jump;
    }
}

// Only the small `i` means the intro: a capital `I` falls to the default and names a section "I".
// Other letters are raised, so `a` gives "A".
std::string sectionName(char mark) {
    switch (mark) {
        case 'i':
            return "Intro";
        case 'v':
        case 'V':
            return "Verse";
        default:
            return std::string(1,
                               static_cast<char>(std::toupper(static_cast<unsigned char>(mark))));
    }
}

// read() walks the chart once, gathering signs and chords in `bar_`; closeBar ends that bar and
// emitBar turns it into blocks at the end of the document. What needs the whole song, the coda
// signs and the check of the form, waits until the last bar is written. One reader serves one
// chart.
class ChartReader {
  public:
    ChartReader(std::string_view chart, Document& document, Report& report)
        : chart_(chart), doc_(document), report_(report) {}

    void read();

  private:
    // `at` counts from 0, the message from 1.
    [[noreturn]] void fail(std::size_t at, const std::string& reason) const {
        throw Error("character " + std::to_string(at + 1) + " of the chart: " + reason);
    }

    void closeBar();
    void emitBar(Bar& bar);
    void startSection(std::optional<std::string> name);
    void comment(std::string text, std::size_t at);
    void alternate(std::string_view text);
    void addNote(std::string note);
    void addEntry(std::optional<std::string> chord);
    void resolveCodas();
    void checkForm();
    ChordPtr chordNamed(const std::string& name);

    std::string_view chart_;
    Document& doc_;
    Report& report_;
    // The next character to read. Methods that look ahead, such as addNote, count on it being past
    // the sign in hand.
    std::size_t at_ = 0;
    Bar bar_;
    // The meter in force, kept from bar to bar until the next `T`.
    Meter meter_;
    bool meterSet_ = false;  // the song's own time signature is taken from the first bar
    // Set by `s` and cleared by `l`; it lasts across bar lines, and each entry copies it when it
    // is added.
    bool small_ = false;
    // A section mark waiting for the next bar that is written; a second mark before that bar
    // replaces the first.
    std::optional<std::string> pendingSection_;
    bool sectionOpen_ = false;  // a section exists to add bars to
    // Whether a bar already written opened a repeat that is not closed yet. The bar in hand does
    // not count, so a section mark on the bar of the `{` itself can still open a section.
    bool repeatOpen_ = false;
    // The count from a comment such as "3x", held for the next `}`.
    std::optional<int> pendingTimes_;
    // What `p` repeats and `W` puts a new bass under. N.C. leaves it alone, so a `p` after `n`
    // brings back the chord before the N.C.
    std::optional<std::string> lastChord_;
    // One entry for each bar of the song in order, repeated bars included, so its size is also the
    // index of the next bar.
    std::vector<Placed> bars_;
    std::vector<std::size_t> codaBars_;  // a Q: the bar it sits in, counted in bars_
    // Runs parallel to `codaBars_`. True when the Q stood between bars; its index is then that of
    // the bar after it, which may not exist.
    std::vector<bool> codaInEmptyBar_;
    // Counted from 1, unlike `codaBars_`, as the report prints them.
    std::vector<std::size_t> fermataBars_;
    std::vector<std::string_view> compoundsTold_;
    std::unordered_map<std::string, ChordPtr> chords_;
};

// Blocks with the same chord name share one Chord, which joins the document's list at its first
// use; the list is thus in order of appearance and free of repeats from this chart.
ChordPtr ChartReader::chordNamed(const std::string& name) {
    auto found = chords_.find(name);
    if (found != chords_.end()) {
        return found->second;
    }
    auto chord = std::make_shared<Chord>(name);
    doc_.chordList.push_back(chord);
    chords_.emplace(name, chord);
    return chord;
}

void ChartReader::addEntry(std::optional<std::string> chord) {
    if (bar_.entries.size() == maxChordsInBar) {
        fail(at_, "a bar holds more than " + std::to_string(maxChordsInBar) + " chords");
    }
    Entry entry;
    entry.chord = std::move(chord);
    entry.small = small_;
    // Notes read before the chord belong to its cell. Moving them out and clearing the list keeps
    // them from being added again with the bar's own notes in emitBar.
    entry.notes = std::move(bar_.notes);
    bar_.notes.clear();
    bar_.entries.push_back(std::move(entry));
}

void ChartReader::startSection(std::optional<std::string> name) {
    Section section({}, std::move(name));
    // A section names its meter only where it differs from the song's, so the song's has to be set
    // first; emitBar does that before it comes here.
    if (meter_.beats != doc_.timeSignature) {
        section.timeSignature = meter_.beats;
    }
    doc_.sectionList.push_back(std::move(section));
    sectionOpen_ = true;
}

void ChartReader::comment(std::string text, std::size_t at) {
    // A comment may start with "*NN", how high above the bar it is drawn.
    if (text.size() >= 3 && text[0] == '*' && std::isdigit(static_cast<unsigned char>(text[1])) &&
        std::isdigit(static_cast<unsigned char>(text[2]))) {
        // "*66Solo" becomes "Solo".
        text.erase(0, 3);
    }
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return;
    }
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    // Directions the form knows become marks at the end of the current bar and leave no note
    // behind.
    if (const std::optional<music::Jump> jump = music::jumpNamed(text)) {
        bar_.end.jump = *jump;
        return;
    }
    // Lower case serves the comparisons alone; a text kept as a note keeps its letters as written.
    std::string folded;
    for (const char c : text) {
        folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (folded == "fine") {
        bar_.end.fine = true;
        return;
    }
    // True for digits and spaces up to a final x, as in "3x" or "3 x". A count out of range, such
    // as "1x", is not taken and stays as a note.
    if (folded.size() >= 2 && folded.back() == 'x' &&
        folded.find_first_not_of("0123456789 ", 0) == folded.size() - 1) {
        const int times = std::atoi(folded.c_str());
        if (times >= 2 && times <= music::maxRepeatTimes) {
            pendingTimes_ = times;
            return;
        }
    }
    if (folded.starts_with("d.s.") || folded.starts_with("d.c.")) {
        report_.add("The direction \"" + excerpt(text) + "\" at character " +
                    std::to_string(at + 1) + " is kept as a note: the form has no such jump.");
    }
    addNote(std::move(text));
}

// Chords inside the brackets are spelled as readChord gives them and other characters are copied
// as they stand. The result is a note, so an alternate chord takes no beats and does not become
// the chord that `p` repeats.
void ChartReader::alternate(std::string_view text) {
    std::string shown;
    std::size_t at = 0;
    while (at < text.size()) {
        if (const std::optional<std::string> chord = readChord(text, at)) {
            shown += *chord;
        } else {
            shown += text[at++];
        }
    }
    addNote("(" + shown + ")");
}

// A note sits in a cell: the cell of the chord written right after it, else the cell of the
// chord before it in the bar, whose block spans the empty cells after it.
void ChartReader::addNote(std::string note) {
    // The size signs `s` and `l` take no cell, so they are skipped in looking for the chord that
    // follows. `at_` must already be past the closing `>` or `)`, which is why read() moves it
    // before handing the text on.
    std::size_t next = at_;
    while (next < chart_.size() && (chart_[next] == 's' || chart_[next] == 'l')) {
        ++next;
    }
    const bool chordFollows =
        next < chart_.size() && ((chart_[next] >= 'A' && chart_[next] <= 'G') ||
                                 chart_[next] == 'n' || chart_[next] == 'p' || chart_[next] == 'W');
    if (bar_.entries.empty() || chordFollows) {
        bar_.notes.push_back(std::move(note));
    } else {
        bar_.entries.back().notes.push_back(std::move(note));
    }
}

// Writes one bar to the document, or two for a two-bar repeat. The order matters: the song's meter
// is settled first, then the section, then the blocks, and last the marks, which need the blocks
// to sit on.
void ChartReader::emitBar(Bar& bar) {
    // A two-bar repeat counts as two here, before anything of it is written.
    if (bars_.size() + (bar.repeatTwo && bar.entries.empty() ? 2 : 1) >
        static_cast<std::size_t>(maxBars)) {
        fail(bar.at, "the song has more than " + std::to_string(maxBars) + " bars");
    }
    // The first bar written gives the song its meter; a later change shows as a section with its
    // own time signature.
    if (!meterSet_) {
        doc_.timeSignature = meter_.beats;
        meterSet_ = true;
    }
    // Each compound meter is reported once, however many bars use it: 12/8 "is counted as 4 beats
    // to the bar".
    if (meter_.compound && std::find(compoundsTold_.begin(), compoundsTold_.end(),
                                     meter_.written) == compoundsTold_.end()) {
        compoundsTold_.push_back(meter_.written);
        report_.add("The time signature " + std::string(meter_.written) + " is counted as " +
                    std::to_string(meter_.beats) + " beats to the bar.");
    }
    // When the meter changes too, a new section is needed whatever the repeat does, so the mark
    // then names that section instead of becoming a note.
    const bool endingOrRepeat = repeatOpen_ || !bar.start.ending.empty();
    if (pendingSection_ && sectionOpen_ && endingOrRepeat &&
        doc_.sectionList.back().timeSignature.value_or(doc_.timeSignature) == meter_.beats) {
        // A section mark inside a repeat or on an ending: the repeat must stay in one section.
        report_.add("The section mark \"" + *pendingSection_ + "\" inside a repeat at character " +
                    std::to_string(bar.at + 1) + " is kept as a note.");
        bar.notes.insert(bar.notes.begin(), *pendingSection_);
        pendingSection_.reset();
    }
    if (pendingSection_) {
        startSection(std::move(pendingSection_));
        // A moved-from optional still holds a value, so without this reset the next bar would open
        // another section.
        pendingSection_.reset();
    } else if (!sectionOpen_ ||
               doc_.sectionList.back().timeSignature.value_or(doc_.timeSignature) != meter_.beats) {
        startSection(std::nullopt);
    }
    const std::size_t sectionIndex = doc_.sectionList.size() - 1;
    // This reference holds for the rest of the method, since no section is added after this point.
    std::vector<Block>& blocks = doc_.sectionList.back().blockList;
    const std::size_t first = blocks.size();
    const std::size_t barIndex = bars_.size();
    // A repeated bar's chords again, without its marks and notes.
    auto copyBar = [&](const Placed& from) {
        const std::vector<Block>& source = doc_.sectionList[from.section].blockList;
        double total = 0;
        for (std::size_t k = 0; k < from.count; ++k) {
            total += source[from.first + k].length;
        }
        // A bar repeated under another time signature keeps its chords' shares of the bar.
        const double scale = total > 0 ? meter_.beats / total : 1.0;
        // Copied aside first: `source` and `blocks` may be the same vector, and adding to it while
        // reading from it could move the blocks being read.
        std::vector<Block> copies;
        for (std::size_t k = 0; k < from.count; ++k) {
            copies.emplace_back(source[from.first + k].length * scale,
                                source[from.first + k].chord);
        }
        const std::size_t start = blocks.size();
        blocks.insert(blocks.end(), copies.begin(), copies.end());
        bars_.push_back({sectionIndex, start, copies.size()});
    };
    // Chords written in the bar win over a repeat sign in the same bar.
    if (!bar.entries.empty()) {
        std::vector<Cell> cells;
        for (const Entry& entry : bar.entries) {
            cells.push_back({entry.cells, entry.small});
        }
        // Three cells and one cell in a bar of four beats give 3 and 1. No value comes back when
        // there are more chords than beats.
        std::optional<std::vector<double>> beats = fittedBeats(cells, meter_.beats);
        if (!beats) {
            report_.add("Bar " + std::to_string(barIndex + 1) + " (character " +
                        std::to_string(bar.at + 1) + ") holds " +
                        std::to_string(bar.entries.size()) + " chords in " +
                        std::to_string(meter_.beats) + " beats: they are written as even beats.");
            // Five chords in four beats get 0.8 of a beat each.
            beats = std::vector<double>(
                bar.entries.size(),
                static_cast<double>(meter_.beats) / static_cast<double>(bar.entries.size()));
        }
        for (std::size_t k = 0; k < bar.entries.size(); ++k) {
            Entry& entry = bar.entries[k];
            blocks.emplace_back((*beats)[k], entry.chord ? chordNamed(*entry.chord) : nullptr);
            addNotes(blocks.back(), entry.notes);
        }
        bars_.push_back({sectionIndex, first, bar.entries.size()});
    } else if (bar.repeatTwo && bars_.size() >= 2) {
        // Taken by value and before either copy, because copyBar appends to `bars_`, which changes
        // its last element and may move its storage.
        const Placed a = bars_[bars_.size() - 2];
        const Placed b = bars_.back();
        copyBar(a);
        copyBar(b);
    } else if ((bar.repeatOne || bar.repeatTwo) && !bars_.empty()) {
        copyBar(bars_.back());
    } else {
        report_.add("The repeat sign at character " + std::to_string(bar.at + 1) +
                    " has no bar before it to repeat: the bar is left without a chord.");
        blocks.emplace_back(static_cast<double>(meter_.beats));
        bars_.push_back({sectionIndex, first, 1});
    }
    // For a two-bar repeat the notes and start signs land on the first copied bar and the end
    // signs on the second.
    addNotes(blocks[first], bar.notes);
    mergeStart(blocks[first].marks, bar.start);
    mergeEnd(blocks.back().marks, bar.end);
    // Updated after the section was chosen, so this bar's own `{` did not hold back its section
    // mark. The end is handled second: a bar that both opens and closes a repeat leaves it closed.
    if (bar.start.repeatStart) {
        repeatOpen_ = true;
    }
    if (bar.end.repeatEnd != 0) {
        repeatOpen_ = false;
    }
    if (bar.fermata) {
        fermataBars_.push_back(barIndex + 1);
    }
    if (bar.coda) {
        codaBars_.push_back(barIndex);
        codaInEmptyBar_.push_back(false);
    }
}

void ChartReader::closeBar() {
    // The next bar starts clean before this one is written. Neighbouring signs such as "]{" close
    // a bar twice, and the second time there is nothing in it, which the rest of this method deals
    // with.
    Bar bar = std::move(bar_);
    bar_ = Bar();
    bar_.at = at_;
    if (!bar.empty()) {
        emitBar(bar);
        return;
    }
    // A bar of nothing but spacing: what starts a bar goes to the next, what ends one to the last.
    bar_.start = bar.start;
    bar_.notes = std::move(bar.notes);
    bar_.fermata = bar.fermata;
    if (!bars_.empty()) {
        // With "|}" the repeat end stands after the bar line, so it goes to the last block of the
        // bar just written.
        const Placed& last = bars_.back();
        mergeEnd(doc_.sectionList[last.section].blockList[last.first + last.count - 1].marks,
                 bar.end);
        if (bar.end.repeatEnd != 0) {
            repeatOpen_ = false;
        }
    } else if (!(bar.end == music::Marks{})) {
        // No bar yet to end, so the signs wait for the first one.
        bar_.end = bar.end;
    }
    if (bar.coda) {
        // Either the "To Coda" of the bar before or the coda of the bar after: decided later.
        codaBars_.push_back(bars_.size());
        codaInEmptyBar_.push_back(true);
    }
}

// Each Q but the last is a "To Coda"; the last is the coda, unless it is the only one and no jump
// "al Coda" comes before it.
void ChartReader::resolveCodas() {
    auto lastBlock = [&](std::size_t bar) -> Block& {
        const Placed& p = bars_[bar];
        return doc_.sectionList[p.section].blockList[p.first + p.count - 1];
    };
    auto firstBlock = [&](std::size_t bar) -> Block& {
        const Placed& p = bars_[bar];
        return doc_.sectionList[p.section].blockList[p.first];
    };
    for (std::size_t k = 0; k < codaBars_.size(); ++k) {
        const std::size_t bar = codaBars_[k];
        bool isCoda = k + 1 == codaBars_.size() && k > 0;
        if (k + 1 == codaBars_.size() && k == 0) {
            // A lone Q is the coda only if a bar before it ends with a jump "al Coda"; a jump in
            // the Q's own bar does not count.
            for (std::size_t b = 0; b < bar && b < bars_.size() && !isCoda; ++b) {
                isCoda = music::jumpsAlCoda(lastBlock(b).marks.jump);
            }
        }
        // A coda sign after the last bar has no bar to stand on and is dropped.
        if (isCoda && bar < bars_.size()) {
            firstBlock(bar).marks.coda = true;
        } else if (!isCoda) {
            const std::size_t at = codaInEmptyBar_[k] ? bar - 1 : bar;
            // A Q between bars belongs to the bar before it; ahead of the first bar there is none,
            // and the sign is dropped.
            if (bar > 0 || !codaInEmptyBar_[k]) {
                lastBlock(at).marks.toCoda = true;
            }
        }
    }
}

// A form that cannot be followed loses its jumps, then its repeats, so that the song still plays.
void ChartReader::checkForm() {
    // playingOrder is called just to see whether it throws; the order it finds is not used.
    auto follows = [&]() -> std::optional<std::string> {
        try {
            playingOrder(doc_);
            return std::nullopt;
        } catch (const Error& error) {
            return std::string(error.what());
        }
    };
    std::optional<std::string> fault = follows();
    if (!fault) {
        return;
    }
    // Jumps and their targets go together. Repeats and endings stay for now, and the form is tried
    // again with them alone.
    for (Section& section : doc_.sectionList) {
        for (Block& block : section.blockList) {
            block.marks.segno = block.marks.coda = block.marks.toCoda = block.marks.fine = false;
            block.marks.jump = music::Jump::None;
        }
    }
    if (!follows()) {
        // The first fault is the one reported, as it concerns the form as written.
        report_.add(
            "The form cannot be followed, so its segno, coda, fine and jumps are left out: " +
            *fault);
        return;
    }
    for (Section& section : doc_.sectionList) {
        for (Block& block : section.blockList) {
            block.marks = music::Marks{};
        }
    }
    report_.add("The form cannot be followed, so its signs are left out: " + *fault);
}

void ChartReader::read() {
    bar_.at = 0;
    while (at_ < chart_.size()) {
        const std::size_t start = at_;
        const char c = chart_[at_];
        // The signs of several letters are tried before the single ones; otherwise the Q of "XyQ"
        // would be taken for a coda sign.
        if (chart_.substr(at_, 3) == "XyQ") {
            if (!bar_.entries.empty()) {
                bar_.entries.back().cells += 3;
            }
            // Spacing before the bar's first chord belongs to no chord and adds nothing to the
            // shares.
            at_ += 3;
            continue;
        }
        if (chart_.substr(at_, 2) == "LZ") {  // an empty cell and a bar line
            if (!bar_.entries.empty()) {
                bar_.entries.back().cells += 1;
            }
            at_ += 2;
            closeBar();
            continue;
        }
        if (chart_.substr(at_, 3) == "Kcl") {  // a bar line and a bar repeated
            at_ += 3;
            closeBar();
            bar_.repeatOne = true;
            continue;
        }
        // A chord that is read moves `at_` past itself, so the loop goes on with what follows it.
        if (std::optional<std::string> chord = readChord(chart_, at_)) {
            lastChord_ = chord;
            addEntry(std::move(chord));
            continue;
        }
        // From here on `at_` is past the sign and `start` still points at it for messages.
        ++at_;
        switch (c) {
            case ' ':
                if (!bar_.entries.empty()) {
                    bar_.entries.back().cells += 1;
                }
                break;
            case ',':
            case 'Y':
                break;
            case '|':
                closeBar();
                break;
            case ']':
            case 'Z':
            case '[':
                // A double bar ends a repeat left open.
                closeBar();
                // Lets a section mark after the double bar open a section again, even though no
                // `}` was read.
                repeatOpen_ = false;
                break;
            case '{':
                closeBar();
                // Set after closing, so that it falls on the bar that follows.
                bar_.start.repeatStart = true;
                break;
            case '}':
                // Set before closing, so that it falls on the bar that ends here. Without a count
                // the passage is played 2 times; "<3x>" before the sign makes it 3. The count is
                // used up by this one repeat.
                bar_.end.repeatEnd = pendingTimes_.value_or(2);
                pendingTimes_.reset();
                closeBar();
                break;
            case 'x':
                bar_.repeatOne = true;
                break;
            case 'r':
                bar_.repeatTwo = true;
                break;
            case 'n':
                addEntry(std::nullopt);
                break;
            case 'p':
                addEntry(lastChord_);
                break;
            case 's':
                small_ = true;
                break;
            case 'l':
                small_ = false;
                break;
            case 'S':
                bar_.start.segno = true;
                break;
            case 'Q':
                bar_.coda = true;
                break;
            case 'f':
                bar_.fermata = true;
                break;
            case 'U':
                bar_.end.fine = true;
                break;
            case 'W': {  // no root of its own: the chord before over a new bass
                std::size_t bassAt = at_;
                if (at_ < chart_.size() && chart_[at_] == '/') {
                    ++bassAt;
                }
                const std::optional<std::string> bass = readNote(chart_, bassAt);
                if (!bass) {
                    addEntry(lastChord_);
                    break;
                }
                at_ = bassAt;
                std::string name = lastChord_.value_or(std::string());
                // The old bass goes before the new one is added, or basses would pile up: after C,
                // "W/B" gives "C/B" and a following "W/A" gives "C/A". With no chord before it,
                // the bass note alone is the chord.
                if (const std::size_t slash = name.rfind('/'); slash != std::string::npos) {
                    name.erase(slash);
                }
                std::optional<std::string> chord =
                    name.empty() ? *bass : std::optional<std::string>(name + "/" + *bass);
                lastChord_ = chord;
                addEntry(std::move(chord));
                break;
            }
            case '*':
                if (at_ >= chart_.size() ||
                    !std::isalnum(static_cast<unsigned char>(chart_[at_]))) {
                    fail(start, "a section mark \"*\" without its letter");
                }
                // A mark may follow the chords without a bar line; closing here keeps those chords
                // in the section before it.
                if (!bar_.entries.empty()) {
                    closeBar();
                }
                pendingSection_ = sectionName(chart_[at_++]);
                break;
            case 'T': {
                const std::string_view digits = chart_.substr(at_, 2);
                if (digits.size() < 2 || !std::isdigit(static_cast<unsigned char>(digits[0])) ||
                    !std::isdigit(static_cast<unsigned char>(digits[1])) || digits[0] == '0') {
                    fail(start,
                         "a time signature \"T" + excerpt(digits) + "\" that is not two digits");
                }
                at_ += 2;
                // Takes effect for the whole of the bar being read, since emitBar looks at the
                // meter when the bar is closed.
                meter_ = meterOf(digits);
                break;
            }
            case 'N': {
                if (at_ >= chart_.size() ||
                    !std::isdigit(static_cast<unsigned char>(chart_[at_]))) {
                    fail(start, "an ending \"N\" without its number");
                }
                // One digit is read, so endings run from 1 to 9.
                const int number = chart_[at_++] - '0';
                if (number == 0) {
                    report_.add("An ending without a number at character " +
                                std::to_string(start + 1) + " is left out.");
                } else {
                    bar_.start.ending = {number};
                }
                break;
            }
            case '<': {
                const std::size_t close = chart_.find('>', at_);
                if (close == std::string_view::npos) {
                    fail(start, "a comment \"<\" that is not closed");
                }
                const std::string text(chart_.substr(at_, close - at_));
                // Moved on before the comment is handled, because addNote looks at what comes next
                // in the chart.
                at_ = close + 1;
                comment(text, start);
                break;
            }
            case '(': {
                const std::size_t close = chart_.find(')', at_);
                if (close == std::string_view::npos) {
                    fail(start, "an alternate chord \"(\" that is not closed");
                }
                const std::string_view text = chart_.substr(at_, close - at_);
                at_ = close + 1;
                alternate(text);
                break;
            }
            default:
                // An unknown character stops the reading instead of being skipped.
                fail(start, "\"" + excerpt(chart_.substr(start, 1)) +
                                "\" is no chord, bar line or sign of the format");
        }
    }
    // The last bar may end without a bar line.
    closeBar();
    if (bars_.empty()) {
        throw Error("the chart has no bar");
    }
    if (!(bar_.end == music::Marks{})) {
        const Placed& last = bars_.back();
        mergeEnd(doc_.sectionList[last.section].blockList[last.first + last.count - 1].marks,
                 bar_.end);
    }
    if (pendingTimes_) {
        report_.add("The repeat count " + std::to_string(*pendingTimes_) +
                    "x has no repeat end after it and is left out.");
    }
    // Comes before checkForm, which has to see the coda signs in place.
    resolveCodas();
    if (!fermataBars_.empty()) {
        std::string list;
        for (const std::size_t bar : fermataBars_) {
            list += (list.empty() ? "" : ", ") + std::to_string(bar);
        }
        report_.add("The fermata" +
                    std::string(fermataBars_.size() == 1 ? " of bar " : "s of bars ") + list +
                    (fermataBars_.size() == 1 ? " is" : " are") + " not kept.");
    }
    checkForm();
}

}  // namespace

// Writes into `document` as it reads, so when it throws Error the document holds the bars read up
// to then.
void readChart(std::string_view chart, Document& document, Report& report) {
    ChartReader(chart, document, report).read();
}

}  // namespace quillbar::ireal::detail
