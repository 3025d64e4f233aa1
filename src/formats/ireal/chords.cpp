// The chord names of iReal Pro charts, as this program writes them.

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "formats/ireal/chart.h"

namespace quillbar::ireal::detail {

namespace {

// These are strings rather than single characters because each glyph takes several bytes in UTF-8.
constexpr std::string_view flat = "\u266D";
constexpr std::string_view sharp = "\u266F";

// Every quality of the format and the quality written here; alterations take the sign's glyph.
constexpr std::array<std::pair<std::string_view, std::string_view>, 65> qualityTable = {{
    {"", ""},
    {"5", "5"},
    {"2", "2"},
    {"add9", "add9"},
    {"+", "aug"},
    {"o", "dim"},
    {"h", "m7♭5"},
    {"sus", "sus4"},
    {"^", "maj7"},
    {"-", "m"},
    {"^7", "maj7"},
    {"-7", "m7"},
    {"7", "7"},
    {"7sus", "7sus4"},
    {"h7", "m7♭5"},
    {"o7", "dim7"},
    {"^9", "maj9"},
    {"^13", "maj13"},
    {"6", "6"},
    {"69", "6/9"},
    {"6/9", "6/9"},
    {"^7#11", "maj7♯11"},
    {"^9#11", "maj9♯11"},
    {"^7#5", "maj7♯5"},
    {"-6", "m6"},
    {"-69", "m6/9"},
    {"-6/9", "m6/9"},
    {"-^7", "m(maj7)"},
    {"-^9", "m(maj9)"},
    {"-9", "m9"},
    {"-11", "m11"},
    {"-7b5", "m7♭5"},
    {"h9", "m9♭5"},
    {"-b6", "m♭6"},
    {"-#5", "m♯5"},
    {"9", "9"},
    {"7b9", "7♭9"},
    {"7#9", "7♯9"},
    {"7#11", "7♯11"},
    {"7b5", "7♭5"},
    {"7#5", "7♯5"},
    {"9#11", "9♯11"},
    {"9b5", "9♭5"},
    {"9#5", "9♯5"},
    {"7b13", "7♭13"},
    {"7#9#5", "7♯9♯5"},
    {"7#9b5", "7♯9♭5"},
    {"7#9#11", "7♯9♯11"},
    {"7b9#11", "7♭9♯11"},
    {"7b9b5", "7♭9♭5"},
    {"7b9#5", "7♭9♯5"},
    {"7b9#9", "7♭9♯9"},
    {"7b9b13", "7♭9♭13"},
    {"7alt", "7alt"},
    {"13", "13"},
    {"13#11", "13♯11"},
    {"13b9", "13♭9"},
    {"13#9", "13♯9"},
    {"7b9sus", "7♭9sus4"},
    {"7susadd3", "7sus4add3"},
    {"7b13sus", "7♭13sus4"},
    {"9sus", "9sus4"},
    {"13sus", "13sus4"},
    {"11", "11"},
    {"7add3sus", "7sus4add3"},
}};

// The table's entries, longest quality first, so that a chart's quality reads as the longest.
const std::vector<std::pair<std::string_view, std::string_view>>& byLength() {
    // Built once, on the first call, and shared by every later one, so the reference handed out
    // stays valid.
    static const auto sorted = [] {
        std::vector<std::pair<std::string_view, std::string_view>> entries(qualityTable.begin(),
                                                                           qualityTable.end());
        // "7b9sus" has to be tried before "7b9", and that before "7", or the shorter one would
        // match and leave the rest unread. The empty quality sorts last and is reached only when
        // nothing else fits.
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return a.first.size() > b.first.size();
        });
        return entries;
    }();
    return sorted;
}

}  // namespace

// The names come in table order, the empty quality included. The span views a static vector, so
// callers may keep it.
std::span<const std::string_view> qualities() {
    static const auto all = [] {
        std::vector<std::string_view> names;
        for (const auto& entry : qualityTable) {
            names.push_back(entry.first);
        }
        return names;
    }();
    return all;
}

// Only a capital A to G starts a note, and `at` stays put otherwise, including at the end of the
// text. One accidental at most is taken: "Bbb" gives "B♭" and leaves the second "b" unread.
std::optional<std::string> readNote(std::string_view text, std::size_t& at) {
    if (at >= text.size() || text[at] < 'A' || text[at] > 'G') {
        return std::nullopt;
    }
    std::string note(1, text[at++]);
    if (at < text.size() && text[at] == 'b') {
        note += flat;
        ++at;
    } else if (at < text.size() && text[at] == '#') {
        note += sharp;
        ++at;
    }
    return note;
}

// Works on a copy of the position and stores it back only on success. For "Bbh7/F" the root takes
// two characters, "h7" matches ahead of "h" and brings `next` to 4, and the slash and bass bring
// it to 6.
std::optional<std::string> readChord(std::string_view text, std::size_t& at) {
    std::size_t next = at;
    std::optional<std::string> name = readNote(text, next);
    if (!name) {
        return std::nullopt;
    }
    for (const auto& [written, ours] : byLength()) {
        // `substr` stops at the end of the text, so a quality longer than what is left simply
        // compares unequal. The empty quality matches anywhere, which is how a plain "C" gets
        // through.
        if (text.substr(next, written.size()) == written) {
            *name += ours;
            next += written.size();
            break;
        }
    }
    // The slash of "C6/9" never gets here, as the quality "6/9" has already taken it. A slash with
    // no note after it is left unread, with `at` on it.
    if (next < text.size() && text[next] == '/') {
        std::size_t bassAt = next + 1;
        if (const std::optional<std::string> bass = readNote(text, bassAt)) {
            *name += "/" + *bass;
            next = bassAt;
        }
    }
    at = next;
    return name;
}

}  // namespace quillbar::ireal::detail
