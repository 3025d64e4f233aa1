#pragma once

// A song's form as musicians write it on a chart: repeat signs, first and second endings, segno,
// coda, "To Coda", fine and the D.S./D.C. jumps, as marks on the blocks of a beat grid; and the
// order in which the blocks are played.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace quillbar::music {

// Bounds of what a chart may ask for; they also bound the length of the playing order.
inline constexpr int maxRepeatTimes = 99;
inline constexpr int maxEndingNumber = 9;
inline constexpr int maxJumps = 64;

enum class Jump {
    None,
    DalSegno,
    DalSegnoAlCoda,
    DalSegnoAlFine,
    DaCapo,
    DaCapoAlCoda,
    DaCapoAlFine
};

// "D.S.", "D.S. al Coda", "D.S. al Fine", "D.C.", "D.C. al Coda", "D.C. al Fine"; empty for None.
std::string_view jumpText(Jump jump);
// The jump written as jumpText writes it (letter case and the dots' spacing aside); nothing when
// the text names none.
std::optional<Jump> jumpNamed(std::string_view text);
bool jumpsToSegno(Jump jump);
bool jumpsAlCoda(Jump jump);
bool jumpsAlFine(Jump jump);

// The marks of one block: those at its start, then those at its end.
struct Marks {
    bool repeatStart = false;
    std::vector<int> ending;  // the numbers of the ending (volta) it starts, ascending; empty: none
    bool segno = false;
    bool coda = false;  // where "To Coda" goes
    int repeatEnd = 0;  // a repeat end: the times the repeated part is played (2 or more); 0: none
    bool toCoda = false;
    bool fine = false;
    Jump jump = Jump::None;

    bool empty() const { return *this == Marks{}; }
    friend bool operator==(const Marks&, const Marks&) = default;
};

// "1", "1, 2": an ending's numbers as a chart writes them.
std::string endingText(const std::vector<int>& numbers);
// The numbers of "1", "1,2", "1, 2", "1.2." ...: ascending, each once, 1 to maxEndingNumber;
// throws Error saying what is wrong otherwise.
std::vector<int> parseEnding(std::string_view text);

// Throws Error saying what is out of bounds in one block's marks: the times of a repeat (2 to
// maxRepeatTimes) or an ending's numbers (1 to maxEndingNumber).
void checkMarks(const Marks& marks);

// A form that cannot be followed: `block` is the place, in written order, of the block at fault.
class FormError : public Error {
  public:
    FormError(std::size_t block, const std::string& reason) : Error(reason), block(block) {}
    std::size_t block;
};

// Blocks in written order: their marks, and the section each belongs to (ascending).
struct FormBlock {
    const Marks* marks;
    std::size_t section;
};

// The last block of the ending (volta) that starts at `start`: the block that ends its repeat, else
// the block before the next ending or repeat start, else the last block of its section. The
// playing order plays an ending to there, and a chart draws its bracket to there.
std::size_t endingEnd(std::span<const FormBlock> blocks, std::size_t start);

// The places of the blocks in the order they are played: repeats taken with their counts, an
// ending played on the passes it names, each jump taken once (after a jump, repeats are not taken
// again and the last ending is played), "To Coda" and fine heeded after a jump "al Coda" or "al
// Fine". A repeat end with no start before it in its section repeats from the section's start.
// Throws FormError for a form that cannot be followed: a jump with nowhere to go, a coda before
// its "To Coda", an ending with no repeat before it, too many jumps.
std::vector<std::size_t> playingOrder(std::span<const FormBlock> blocks);

}  // namespace quillbar::music
