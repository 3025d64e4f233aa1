#include "music/form.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace quillbar::music {

namespace {

constexpr std::array<std::pair<Jump, std::string_view>, 6> jumpNames = {{
    {Jump::DalSegno, "D.S."},
    {Jump::DalSegnoAlCoda, "D.S. al Coda"},
    {Jump::DalSegnoAlFine, "D.S. al Fine"},
    {Jump::DaCapo, "D.C."},
    {Jump::DaCapoAlCoda, "D.C. al Coda"},
    {Jump::DaCapoAlFine, "D.C. al Fine"},
}};

// Letters and dots, lower case: "D.S. al Coda", "d.s. al coda" and "D.S.al Coda" read alike.
std::string folded(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '.') {
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

// Follows the marks of a written form; one instance per call of playingOrder.
class Performance {
  public:
    explicit Performance(std::span<const FormBlock> blocks)
        : blocks_(blocks),
          taken_(blocks.size(), false),
          passes_(blocks.size(), 0),
          sectionStarts_(blocks.size(), 0),
          repeatTargets_(blocks.size(), 0) {
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const bool continues = i > 0 && blocks[i].section == blocks[i - 1].section;
            sectionStarts_[i] = continues ? sectionStarts_[i - 1] : i;
            repeatTargets_[i] =
                continues && !blocks[i].marks->repeatStart ? repeatTargets_[i - 1] : i;
        }
    }

    std::vector<std::size_t> play();

  private:
    const Marks& marks(std::size_t i) const { return *blocks_[i].marks; }
    std::size_t sectionStart(std::size_t i) const;
    std::size_t endingEnd(std::size_t i) const { return music::endingEnd(blocks_, i); }
    bool endingLeadsBack(std::size_t i) const { return marks(endingEnd(i)).repeatEnd > 0; }
    std::size_t repeatTarget(std::size_t end) const;
    std::size_t jumpTarget(std::size_t at) const;
    std::size_t codaAfter(std::size_t toCoda) const;
    void check() const;

    std::span<const FormBlock> blocks_;
    std::vector<bool> taken_;  // jumps taken
    std::vector<int> passes_;  // at a repeat end: the times it has sent the player back
    std::vector<std::size_t> sectionStarts_;  // the first block of each block's section
    // The repeat start at or before each block in its section, else the section's first block.
    std::vector<std::size_t> repeatTargets_;
};

std::size_t Performance::sectionStart(std::size_t i) const {
    return sectionStarts_[i];
}

std::size_t Performance::repeatTarget(std::size_t end) const {
    return repeatTargets_[end];
}

std::size_t Performance::jumpTarget(std::size_t at) const {
    const Jump jump = marks(at).jump;
    if (!jumpsToSegno(jump)) {
        return 0;
    }
    // The nearest segno before the jump, else the first one after it.
    std::optional<std::size_t> segno;
    for (std::size_t k = 0; k < blocks_.size(); ++k) {
        if (marks(k).segno && (!segno || k <= at)) {
            segno = k;
        }
    }
    if (!segno) {
        throw FormError(at, std::string(jumpText(jump)) + " has no segno to go back to.");
    }
    return *segno;
}

std::size_t Performance::codaAfter(std::size_t toCoda) const {
    for (std::size_t k = toCoda + 1; k < blocks_.size(); ++k) {
        if (marks(k).coda) {
            return k;
        }
    }
    for (std::size_t k = 0; k <= toCoda; ++k) {
        if (marks(k).coda) {
            throw FormError(toCoda,
                            "The coda comes before \u201CTo Coda\u201D: the jump would loop.");
        }
    }
    throw FormError(toCoda, "\u201CTo Coda\u201D has no coda to go to.");
}

void Performance::check() const {
    int jumps = 0;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        const Marks& m = marks(i);
        try {
            checkMarks(m);
        } catch (const Error& error) {
            throw FormError(i, error.what());
        }
        if (m.jump != Jump::None && ++jumps > maxJumps) {
            throw FormError(i, "A song has at most " + std::to_string(maxJumps) + " jumps.");
        }
        if (jumpsAlCoda(m.jump) &&
            std::none_of(blocks_.begin(), blocks_.end(),
                         [](const FormBlock& b) { return b.marks->toCoda; })) {
            throw FormError(i,
                            std::string(jumpText(m.jump)) + ": no block says \u201CTo Coda\u201D.");
        }
        if (jumpsAlFine(m.jump) && std::none_of(blocks_.begin(), blocks_.end(),
                                                [](const FormBlock& b) { return b.marks->fine; })) {
            throw FormError(i, std::string(jumpText(m.jump)) + ": no block says \u201CFine\u201D.");
        }
    }
}

std::vector<std::size_t> Performance::play() {
    check();
    std::vector<std::size_t> order;
    // Repeats are not taken after a jump, and each jump once: the order is at most this long.
    const std::size_t limit = blocks_.size() * (maxRepeatTimes + 1) * (maxJumps + 1);
    int pass = 1;
    bool jumped = false;
    bool alCoda = false;
    bool alFine = false;
    bool cameBack = false;  // sent back by a repeat end to the block at `at`
    std::size_t at = 0;
    while (at < blocks_.size()) {
        const Marks& m = marks(at);
        if (!cameBack && (m.repeatStart || at == sectionStart(at))) {
            pass = 1;
        }
        cameBack = false;
        if (!m.ending.empty()) {
            const bool plays =
                jumped ? !endingLeadsBack(at)
                       : std::find(m.ending.begin(), m.ending.end(), pass) != m.ending.end();
            if (!plays) {
                at = endingEnd(at) + 1;
                continue;
            }
        }
        order.push_back(at);
        if (order.size() > limit) {
            throw FormError(at, "The form does not come to an end.");
        }
        if (m.fine && alFine) {
            break;
        }
        if (m.toCoda && alCoda) {
            alCoda = false;
            at = codaAfter(at);
            continue;
        }
        if (m.repeatEnd > 0 && !jumped) {
            int& sentBack = passes_[at];
            if (sentBack + 1 < m.repeatEnd) {
                ++sentBack;
                ++pass;  // the passes count on across the repeat ends of one repeat
                at = repeatTarget(at);
                cameBack = true;
                continue;
            }
            sentBack = 0;
        }
        if (m.jump != Jump::None && !taken_[at]) {
            taken_[at] = true;
            jumped = true;
            alCoda = jumpsAlCoda(m.jump);
            alFine = jumpsAlFine(m.jump);
            at = jumpTarget(at);
            // The part jumped back to is played as on its last pass.
            cameBack = true;
            continue;
        }
        ++at;
    }
    return order;
}

}  // namespace

std::string_view jumpText(Jump jump) {
    for (const auto& [which, text] : jumpNames) {
        if (which == jump) {
            return text;
        }
    }
    return {};
}

std::optional<Jump> jumpNamed(std::string_view text) {
    const std::string wanted = folded(text);
    for (const auto& [which, name] : jumpNames) {
        if (folded(name) == wanted) {
            return which;
        }
    }
    return std::nullopt;
}

bool jumpsToSegno(Jump jump) {
    return jump == Jump::DalSegno || jump == Jump::DalSegnoAlCoda || jump == Jump::DalSegnoAlFine;
}
bool jumpsAlCoda(Jump jump) {
    return jump == Jump::DalSegnoAlCoda || jump == Jump::DaCapoAlCoda;
}
bool jumpsAlFine(Jump jump) {
    return jump == Jump::DalSegnoAlFine || jump == Jump::DaCapoAlFine;
}

std::string endingText(const std::vector<int>& numbers) {
    std::string out;
    for (const int number : numbers) {
        out += (out.empty() ? "" : ", ") + std::to_string(number);
    }
    return out;
}

std::vector<int> parseEnding(std::string_view text) {
    std::vector<int> numbers;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            const int number = c - '0';
            if (number < 1 || number > maxEndingNumber) {
                throw Error("Endings are numbered 1 to " + std::to_string(maxEndingNumber) +
                            ": \u201C" + std::string(text) + "\u201D.");
            }
            numbers.push_back(number);
        } else if (c != ',' && c != ' ' && c != '.') {
            throw Error("An ending is a list of numbers such as \u201C1, 2\u201D, not \u201C" +
                        std::string(text) + "\u201D.");
        }
    }
    if (numbers.empty()) {
        throw Error("An ending needs a number, such as \u201C1\u201D or \u201C1, 2\u201D.");
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

std::size_t endingEnd(std::span<const FormBlock> blocks, std::size_t start) {
    const std::size_t section = blocks[start].section;
    for (std::size_t k = start; k < blocks.size() && blocks[k].section == section; ++k) {
        const Marks& marks = *blocks[k].marks;
        if (k > start && (!marks.ending.empty() || marks.repeatStart)) {
            return k - 1;
        }
        if (marks.repeatEnd > 0) {
            return k;
        }
        if (k + 1 == blocks.size() || blocks[k + 1].section != section) {
            return k;
        }
    }
    return start;
}

void checkMarks(const Marks& marks) {
    if (marks.repeatEnd != 0 && (marks.repeatEnd < 2 || marks.repeatEnd > maxRepeatTimes)) {
        throw Error("A repeat is played 2 to " + std::to_string(maxRepeatTimes) + " times, not " +
                    std::to_string(marks.repeatEnd) + ".");
    }
    if (!marks.ending.empty()) {
        parseEnding(endingText(marks.ending));
    }
}

std::vector<std::size_t> playingOrder(std::span<const FormBlock> blocks) {
    return Performance(blocks).play();
}

}  // namespace quillbar::music
