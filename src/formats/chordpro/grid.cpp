#include "formats/chordpro/grid.h"

#include <algorithm>

#include "common/text.h"
#include "formats/chordpro/syntax.h"
#include "formats/reading.h"

namespace quillbar::chordpro {

void GridReader::line(std::string_view text) {
    const std::vector<std::string_view> tokens = splitWhitespace(text);
    std::size_t first = tokens.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (parseBarLine(tokens[i])) {
            first = std::min(first, i);
            last = i;
        }
    }
    if (first == tokens.size()) {
        return;  // no bar line: margin text only
    }
    if (first > 0 && current_.empty()) {
        const std::size_t to = static_cast<std::size_t>(tokens[first].data() - text.data());
        if (const std::optional<music::Marks> marks = parseLeftMargin(text.substr(0, to))) {
            current_.margin.segno = marks->segno;
            current_.margin.coda = marks->coda;
        }
    }
    bool endsWithRepeat = false;
    for (std::size_t i = first; i <= last; ++i) {
        if (const std::optional<BarLine> bar = parseBarLine(tokens[i])) {
            barLine(bar->endRepeat, bar->startRepeat, bar->ending);
            endsWithRepeat = bar->endRepeat;
        } else {
            cell(tokens[i]);
        }
    }
    if (last + 1 < tokens.size() && !bars_.empty()) {
        const std::size_t from = static_cast<std::size_t>(tokens[last + 1].data() - text.data());
        if (const std::optional<EndMarks> end = parseRightMargin(text.substr(from))) {
            Bar& bar = bars_.back();
            bar.margin.toCoda = end->marks.toCoda;
            bar.margin.fine = end->marks.fine;
            bar.margin.jump = end->marks.jump;
            if (endsWithRepeat) {
                bar.times = end->times;
            }
        }
    }
}

void GridReader::barLine(bool endRepeat, bool startRepeat, const std::vector<int>& ending) {
    if (endRepeat) {
        if (!current_.empty()) {
            current_.endRepeat = true;
        } else if (!bars_.empty()) {
            bars_.back().endRepeat = true;
        } else {
            report_("A repeat end at the start of " + where() +
                    " has no bars before it to repeat; it was not kept.");
        }
    }
    if (!current_.empty()) {
        bars_.push_back(std::move(current_));
        current_ = Bar();
    }
    current_.startRepeat = current_.startRepeat || startRepeat;
    if (!ending.empty()) {
        current_.ending = ending;
    }
}

void GridReader::cell(std::string_view token) {
    if (current_.repeatsBefore != 0) {
        return;  // the cells of a repeated bar are the repeat's own
    }
    if (current_.cells.empty() && (token == "%" || token == "%%")) {
        current_.repeatsBefore = static_cast<int>(token.size());
        return;
    }
    Cell parts;
    for (std::string_view part : split(token, '~')) {
        parts.emplace_back(part == "%" ? "." : part);
    }
    current_.cells.push_back(std::move(parts));
}

// The bars as written, with the bars that repeat those before them copied out.
std::vector<GridReader::Bar> GridReader::resolveBarRepeats() {
    std::vector<Bar> resolved;
    for (Bar& bar : bars_) {
        if (bar.repeatsBefore == 0) {
            resolved.push_back(std::move(bar));
            continue;
        }
        barRepeats_ = true;
        const std::size_t count = static_cast<std::size_t>(bar.repeatsBefore);
        if (resolved.size() < count) {
            report_("A bar repeat sign in " + where() +
                    " has no bar before it to repeat; it gives no beats.");
            continue;
        }
        const std::size_t from = resolved.size() - count;
        for (std::size_t i = 0; i < count; ++i) {
            Bar copy;
            copy.cells = resolved[from + i].cells;
            if (i == 0) {
                copy.startRepeat = bar.startRepeat;
                copy.ending = bar.ending;
                copy.margin.segno = bar.margin.segno;
                copy.margin.coda = bar.margin.coda;
            }
            if (i + 1 == count) {
                copy.endRepeat = bar.endRepeat;
                copy.times = bar.times;
                copy.margin.toCoda = bar.margin.toCoda;
                copy.margin.fine = bar.margin.fine;
                copy.margin.jump = bar.margin.jump;
            }
            resolved.push_back(std::move(copy));
        }
    }
    return resolved;
}

// The numbers of an ending as a block holds them: ascending, each once, those out of range left
// out and reported.
std::vector<int> GridReader::endingNumbers(const std::vector<int>& written) {
    std::vector<int> numbers;
    for (const int number : written) {
        if (number >= 1 && number <= music::maxEndingNumber) {
            numbers.push_back(number);
        } else {
            report_("Ending " + std::to_string(number) + " in " + where() +
                    " was not kept: endings are numbered 1 to " +
                    std::to_string(music::maxEndingNumber) + ".");
        }
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

int GridReader::repeatTimes(const Bar& bar, const std::vector<int>& ending) {
    const int implied = ending.empty() ? 2 : std::max(2, ending.back() + 1);
    if (!bar.times) {
        return implied;
    }
    if (*bar.times < 2 || *bar.times > music::maxRepeatTimes) {
        report_("A repeat in " + where() + " played " + std::to_string(*bar.times) +
                " times is played " + std::to_string(implied) + " times: a repeat is played 2 to " +
                std::to_string(music::maxRepeatTimes) + " times.");
        return implied;
    }
    return *bar.times;
}

void GridReader::finish(Section& section, const ChordFor& chordFor) {
    const bool startLeft = current_.startRepeat || !current_.ending.empty() ||
                           current_.margin.segno || current_.margin.coda;
    if (!current_.empty()) {
        bars_.push_back(std::move(current_));
    } else if (startLeft) {
        report_("A repeat start, ending, segno or coda at the end of " + where() +
                " has no bars after it; it was not kept.");
    }
    current_ = Bar();
    const std::vector<Bar> bars = resolveBarRepeats();
    std::vector<Block>& blocks = section.blockList;
    const std::size_t first = blocks.size();
    music::Marks pending;                 // the marks at the start of the next block
    bool newBlock = false;                // a bar line with marks: the next beat starts a block
    std::vector<int> ending;              // the numbers of the ending being read
    bool repeatOpen = false;              // a repeat start since the last repeat end
    std::optional<std::size_t> afterEnd;  // the block after the last repeat end
    for (const Bar& bar : bars) {
        if (bar.startRepeat) {
            pending.repeatStart = true;
            repeatOpen = true;
            ending.clear();
            newBlock = true;
        }
        if (!bar.ending.empty()) {
            ending = endingNumbers(bar.ending);
            pending.ending = ending;
            newBlock = true;
        }
        if (bar.margin.segno || bar.margin.coda) {
            pending.segno = bar.margin.segno;
            pending.coda = bar.margin.coda;
            newBlock = true;
        }
        for (const Cell& parts : bar.cells) {
            const double length = 1.0 / static_cast<double>(parts.size());
            for (const std::string& part : parts) {
                const bool goesOn = part.empty() || part == "." || part == "/";
                if (goesOn && blocks.size() > first && !newBlock) {
                    blocks.back().length += length;
                } else {
                    // A block that goes on past marks is played on as a block of the same chord.
                    ChordPtr chord = !goesOn                 ? chordFor(part)
                                     : blocks.size() > first ? blocks.back().chord
                                                             : nullptr;
                    blocks.emplace_back(length, std::move(chord));
                    blocks.back().marks = std::move(pending);
                    pending = {};
                    newBlock = false;
                }
                reading::checkBlockLength(blocks.back().length, section.name.value_or(""));
            }
        }
        const bool endMarks =
            bar.margin.toCoda || bar.margin.fine || bar.margin.jump != music::Jump::None;
        if (endMarks && blocks.size() > first) {
            music::Marks& marks = blocks.back().marks;
            marks.toCoda = marks.toCoda || bar.margin.toCoda;
            marks.fine = marks.fine || bar.margin.fine;
            if (bar.margin.jump != music::Jump::None) {
                marks.jump = bar.margin.jump;
            }
            newBlock = true;
        }
        if (bar.endRepeat && blocks.size() > first) {
            // Without a start sign a repeat goes back to where the last one ended.
            if (!repeatOpen && ending.empty() && afterEnd && *afterEnd < blocks.size()) {
                blocks[*afterEnd].marks.repeatStart = true;
            }
            blocks.back().marks.repeatEnd = repeatTimes(bar, ending);
            ending.clear();
            repeatOpen = false;
            afterEnd = blocks.size();
            newBlock = true;
        } else if (bar.endRepeat) {
            report_("A repeat end in " + where() +
                    " has no beats before it to repeat; it was not kept.");
        }
    }
    if (!pending.empty() && bars.size() > 0 && !startLeft) {
        report_("A repeat start, ending, segno or coda at the end of " + where() +
                " has no beats after it; it was not kept.");
    }
    if (barRepeats_) {
        report_("Bar repeat signs (% and %%) in " + where() +
                " were written out in full: the chart has no bar repeat signs.");
    }
    bars_.clear();
}

}  // namespace quillbar::chordpro
