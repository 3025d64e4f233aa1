#include "music/key.h"

#include <array>
#include <cstdlib>

namespace quillbar::music {

namespace {

// Where each natural stands on the circle of fifths, counted from C.
constexpr std::array<int, 7> fifthsOfLetter = {0, 2, 4, -1, 1, 3, 5};

}  // namespace

std::optional<Key> parseKey(std::string_view text) {
    std::size_t length = 0;
    const std::optional<Note> tonic = readNote(text, &length);
    if (!tonic) {
        return std::nullopt;
    }
    const std::string_view mode = text.substr(length);
    if (mode.empty()) {
        return Key{*tonic, false};
    }
    if (mode == "m") {
        return Key{*tonic, true};
    }
    return std::nullopt;
}

std::optional<Key> parseSongKey(std::string_view text) {
    const std::optional<Key> key = parseKey(text);
    if (!key || std::abs(signature(*key)) > 7) {
        return std::nullopt;
    }
    return key;
}

const std::vector<Key>& songKeys() {
    static const std::vector<Key> keys = [] {
        std::vector<Key> list;
        for (const bool minor : {false, true}) {
            for (int fifths = -7; fifths <= 7; ++fifths) {
                for (int letter = 0; letter < 7; ++letter) {
                    for (int accidental = -1; accidental <= 1; ++accidental) {
                        const Key key{Note{letter, accidental}, minor};
                        if (signature(key) == fifths) {
                            list.push_back(key);
                        }
                    }
                }
            }
        }
        return list;
    }();
    return keys;
}

std::string keyName(const Key& key) {
    return noteName(key.tonic) + (key.minor ? "m" : "");
}

int signature(const Key& key) {
    return fifthsOfLetter[static_cast<std::size_t>(key.tonic.letter)] + 7 * key.tonic.accidental -
           (key.minor ? 3 : 0);
}

Key plainestKey(int pitch, bool minor, Spelling prefer, std::optional<Note> named) {
    std::optional<Key> best;
    for (int letter = 0; letter < 7; ++letter) {
        const Note tonic = noteOn(letter, pitch);
        if (std::abs(tonic.accidental) > 1) {
            continue;
        }
        const Key candidate{tonic, minor};
        if (!best) {
            best = candidate;
            continue;
        }
        const int size = std::abs(signature(candidate));
        const int bestSize = std::abs(signature(*best));
        bool better = size < bestSize;
        if (size == bestSize) {
            if (named && (candidate.tonic == *named || best->tonic == *named)) {
                better = candidate.tonic == *named;
            } else {
                better = (prefer == Spelling::Sharps) == (signature(candidate) > 0);
            }
        }
        if (better) {
            best = candidate;
        }
    }
    return *best;
}

Key keyOfChord(const ChordSymbol& chord) {
    return {chord.root, isMinor(chord)};
}

}  // namespace quillbar::music
