#pragma once

// Keys: a tonic and a mode, their names, their signatures and how a key is spelled.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "music/chord_symbol.h"
#include "music/pitch.h"

namespace quillbar::music {

// How to spell a key whose two spellings are equally plain (F♯ or G♭ major, D♯ or E♭ minor).
enum class Spelling { Flats, Sharps };

struct Key {
    Note tonic;
    bool minor = false;

    friend bool operator==(const Key&, const Key&) = default;
};

// A key as the user names it: a note and "m" for minor ("E♭", "Eb", "C#m").
std::optional<Key> parseKey(std::string_view text);
// A key a song may be in: one of the 15 major and 15 minor keys with at most seven sharps or
// flats ("E♭", "C♯m", "Cb"); nothing for any other text, such as "D♯" or "Fbm".
std::optional<Key> parseSongKey(std::string_view text);
// The 30 keys parseSongKey reads, majors then minors, each around the circle of fifths from
// seven flats to seven sharps.
const std::vector<Key>& songKeys();
// "E♭", "C♯m".
std::string keyName(const Key& key);
// The key signature: sharps above 0, flats below (G major 1, E♭ major −3, A minor 0).
int signature(const Key& key);

// The plainest spelling of the key on `pitchClass`: the one with the fewest sharps or flats; a tie
// goes to `named` when it is one of the two, else to `prefer`.
Key plainestKey(int pitchClass, bool minor, Spelling prefer,
                std::optional<Note> named = std::nullopt);

// The key a chord suggests: its root, minor when the chord is written as minor (see isMinor).
Key keyOfChord(const ChordSymbol& chord);

}  // namespace quillbar::music
