#include "music/chord_symbol.h"

namespace quillbar::music {

namespace {

bool isLowerAscii(char c) {
    return c >= 'a' && c <= 'z';
}

// Whether what follows a root reads as a chord's quality rather than the rest of a word: after
// some run of a chord's own words, no other small letter follows ("madd9" is "m" and "add").
bool readsAsQuality(std::string_view rest) {
    static constexpr std::string_view words[] = {
        "major", "maj", "min", "mi",  "ma", "m",    "sus", "add",
        "aug",   "dim", "dom", "alt", "no", "omit", "o",   "j",
    };
    if (rest.empty() || !isLowerAscii(rest.front())) {
        return true;
    }
    for (const std::string_view word : words) {
        if (rest.starts_with(word) && readsAsQuality(rest.substr(word.size()))) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<ChordSymbol> parseChordSymbol(std::string_view name) {
    std::size_t length = 0;
    const std::optional<Note> root = readNote(name, &length);
    if (!root || !readsAsQuality(name.substr(length))) {
        return std::nullopt;
    }
    ChordSymbol chord{*root, std::string(name.substr(length)), std::nullopt};
    if (const std::size_t slash = chord.quality.rfind('/'); slash != std::string::npos) {
        if (const std::optional<Note> bass =
                parseNote(std::string_view(chord.quality).substr(slash + 1))) {
            chord.bass = bass;
            chord.quality.erase(slash);
        }
    }
    return chord;
}

std::string chordSymbolText(const ChordSymbol& chord) {
    return noteName(chord.root) + chord.quality + (chord.bass ? "/" + noteName(*chord.bass) : "");
}

bool isMinor(const ChordSymbol& chord) {
    const std::string_view quality = chord.quality;
    // "maj7", "ma7" and "major" are major; "madd9" is minor.
    if (quality.starts_with("maj") || (quality.starts_with("ma") && !quality.starts_with("madd"))) {
        return false;
    }
    return quality.starts_with('m') || quality.starts_with('-');
}

}  // namespace quillbar::music
