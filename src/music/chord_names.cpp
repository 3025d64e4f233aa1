#include "music/chord_names.h"

#include <array>
#include <cstdlib>

#include "music/chord_symbol.h"
#include "music/pitch.h"

namespace quillbar::music {

namespace {

// What a quality says of the triad, read from its start; the rest is extensions, alterations,
// suspensions and added notes, shown as written.
enum class Triad { Major, Minor, Diminished, HalfDiminished, Augmented };

// The one table of how each style marks a triad, and the major seventh.
struct TriadMarks {
    Triad triad;
    std::string_view jazz;
    std::string_view nashville;
    std::string_view roman;  // after the numeral
    bool lowerNumeral;       // the Roman numeral in lower case
};

constexpr std::array<TriadMarks, 5> triadMarks = {{
    {Triad::Major, "", "", "", false},
    {Triad::Minor, "\u2013", "m", "", true},
    {Triad::Diminished, "o", "\u00B0", "\u00B0", true},
    {Triad::HalfDiminished, "\u00F8", "\u00F8", "\u00F8", true},
    {Triad::Augmented, "+", "+", "+", false},
}};

struct MajorSeventhMarks {
    std::string_view jazz = "\u25B3";
    std::string_view nashville = "maj";
    std::string_view roman = "maj";
};
constexpr MajorSeventhMarks majorSeventhMarks;

// How the triad is written at the start of a quality, longest spellings first. A half-diminished
// spelling takes the seventh with it ("m7♭5" is ø and 7).
struct TriadSpelling {
    std::string_view text;
    Triad triad;
    std::string_view seventh;  // what the spelling holds beyond the triad
};

constexpr std::array<TriadSpelling, 19> triadSpellings = {{
    {"min7\u266D5", Triad::HalfDiminished, "7"},
    {"mi7\u266D5", Triad::HalfDiminished, "7"},
    {"m7\u266D5", Triad::HalfDiminished, "7"},
    {"m7-5", Triad::HalfDiminished, "7"},
    {"-7\u266D5", Triad::HalfDiminished, "7"},
    {"\u20137\u266D5", Triad::HalfDiminished, "7"},
    {"\u00F87", Triad::HalfDiminished, "7"},
    {"\u00F8", Triad::HalfDiminished, "7"},
    {"min", Triad::Minor, ""},
    {"mi", Triad::Minor, ""},
    {"m", Triad::Minor, ""},
    {"-", Triad::Minor, ""},
    {"\u2013", Triad::Minor, ""},
    {"\u2212", Triad::Minor, ""},
    {"dim", Triad::Diminished, ""},
    {"\u00B0", Triad::Diminished, ""},
    {"o", Triad::Diminished, ""},
    {"aug", Triad::Augmented, ""},
    {"+", Triad::Augmented, ""},
}};

// How a major seventh is written after the triad: followed by the seventh's number ("maj7",
// "M9"), or for a triangle alone the seventh itself. "major" alone is the major triad.
constexpr std::array<std::string_view, 9> majorSeventhSpellings = {
    "major", "maj", "Maj", "MAJ", "ma", "M", "j", "\u0394", "\u25B3",
};

struct Quality {
    Triad triad = Triad::Major;
    bool majorSeventh = false;
    std::string rest;  // in sharp and flat signs
};

bool startsWithDigit(std::string_view text) {
    return !text.empty() && text.front() >= '0' && text.front() <= '9';
}

bool startsWithLetter(std::string_view text) {
    return !text.empty() && ((text.front() >= 'a' && text.front() <= 'z') ||
                             (text.front() >= 'A' && text.front() <= 'Z'));
}

Quality readQuality(std::string_view written) {
    const std::string signedText = withSigns(written);
    std::string_view text = signedText;
    Quality quality;
    for (const TriadSpelling& spelling : triadSpellings) {
        if (!text.starts_with(spelling.text)) {
            continue;
        }
        const std::string_view after = text.substr(spelling.text.size());
        // "ma7" and "maj7" are major sevenths, not minor chords ("madd9" is one); "omit3" is no
        // diminished chord.
        if ((spelling.text == "m" && after.starts_with('a') && !after.starts_with("add")) ||
            (spelling.text == "o" && startsWithLetter(after))) {
            continue;
        }
        quality.triad = spelling.triad;
        text = after;
        if (!spelling.seventh.empty() && !startsWithDigit(text)) {
            quality.rest = spelling.seventh;
        }
        break;
    }
    if (quality.triad != Triad::HalfDiminished) {
        for (const std::string_view spelling : majorSeventhSpellings) {
            if (!text.starts_with(spelling)) {
                continue;
            }
            const std::string_view after = text.substr(spelling.size());
            const bool triangle = spelling == "\u0394" || spelling == "\u25B3";
            if (spelling == "major" && !startsWithDigit(after)) {
                text = after;
                break;
            }
            if (startsWithDigit(after) || (triangle && !startsWithLetter(after))) {
                quality.majorSeventh = true;
                text = after;
                if (!startsWithDigit(after)) {
                    quality.rest = "7";
                }
                break;
            }
        }
    }
    quality.rest += std::string(text);
    return quality;
}

const TriadMarks& marksOf(Triad triad) {
    return triadMarks[static_cast<std::size_t>(triad)];
}

std::string raisedDigits(std::string_view text) {
    static constexpr std::array<std::string_view, 10> raised = {
        "\u2070", "\u00B9", "\u00B2", "\u00B3", "\u2074",
        "\u2075", "\u2076", "\u2077", "\u2078", "\u2079",
    };
    std::string out;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            out += raised[static_cast<std::size_t>(c - '0')];
        } else {
            out += c;
        }
    }
    return out;
}

// The steps of the tonic's major scale, from which degrees are counted in both modes; and for
// each mode the accidental each degree takes in the key (the minor key's third, sixth and seventh
// are flat) and whether the triad on it is minor or diminished, which cases a bass's numeral.
constexpr std::array<int, 7> majorScale = {0, 2, 4, 5, 7, 9, 11};
struct ScaleDegree {
    int accidental;
    bool lower;
};
constexpr std::array<std::array<ScaleDegree, 7>, 2> keyScales = {{
    {{{0, false}, {0, true}, {0, true}, {0, false}, {0, false}, {0, true}, {0, true}}},
    {{{0, true}, {0, true}, {-1, false}, {0, true}, {0, true}, {-1, false}, {-1, false}}},
}};
constexpr std::array<std::string_view, 7> numerals = {"I", "II", "III", "IV", "V", "VI", "VII"};

struct Degree {
    int number;      // 0 to 6
    int accidental;  // against the tonic's major scale
};

Degree degreeOf(Note note, const Key& key) {
    const int number = ((note.letter - key.tonic.letter) % 7 + 7) % 7;
    int accidental =
        ((pitchClass(note) - pitchClass(key.tonic) - majorScale[number]) % 12 + 12) % 12;
    if (accidental > 6) {
        accidental -= 12;
    }
    return {number, accidental};
}

std::string accidentalSigns(int accidental) {
    std::string signs;
    for (int i = 0; i < std::abs(accidental); ++i) {
        signs += accidental < 0 ? "\u266D" : "\u266F";
    }
    return signs;
}

std::string lowered(std::string_view numeral) {
    std::string text(numeral);
    for (char& c : text) {
        c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string numberOf(Degree degree) {
    return accidentalSigns(degree.accidental) + std::to_string(degree.number + 1);
}

std::string numeralOf(Degree degree, bool lower) {
    const std::string_view numeral = numerals[static_cast<std::size_t>(degree.number)];
    return accidentalSigns(degree.accidental) + (lower ? lowered(numeral) : std::string(numeral));
}

// A bass's numeral: cased as the triad on its degree when the note is in the key, else upper.
std::string bassNumeral(Degree degree, const Key& key) {
    const ScaleDegree& inKey =
        keyScales[key.minor ? 1 : 0][static_cast<std::size_t>(degree.number)];
    return numeralOf(degree, inKey.accidental == degree.accidental && inKey.lower);
}

std::string jazzName(const ChordSymbol& chord, const Quality& quality) {
    return noteName(chord.root) + std::string(marksOf(quality.triad).jazz) +
           std::string(quality.majorSeventh ? majorSeventhMarks.jazz : "") + quality.rest +
           (chord.bass ? "/" + noteName(*chord.bass) : "");
}

std::string nashvilleName(const ChordSymbol& chord, const Quality& quality, const Key& key) {
    return numberOf(degreeOf(chord.root, key)) + std::string(marksOf(quality.triad).nashville) +
           std::string(quality.majorSeventh ? majorSeventhMarks.nashville : "") +
           raisedDigits(quality.rest) +
           (chord.bass ? "/" + numberOf(degreeOf(*chord.bass, key)) : "");
}

std::string romanName(const ChordSymbol& chord, const Quality& quality, const Key& key) {
    const TriadMarks& marks = marksOf(quality.triad);
    return numeralOf(degreeOf(chord.root, key), marks.lowerNumeral) + std::string(marks.roman) +
           std::string(quality.majorSeventh ? majorSeventhMarks.roman : "") + quality.rest +
           (chord.bass ? "/" + bassNumeral(degreeOf(*chord.bass, key), key) : "");
}

}  // namespace

const std::vector<NameStyleEntry>& nameStyles() {
    static const std::vector<NameStyleEntry> entries = {
        {NameStyle::Written, "written", "As Written"},
        {NameStyle::Jazz, "jazz", "Jazz Symbols"},
        {NameStyle::Nashville, "nashville", "Nashville Numbers"},
        {NameStyle::Roman, "roman", "Roman Numerals"},
    };
    return entries;
}

const NameStyleEntry& nameStyleEntry(NameStyle style) {
    for (const NameStyleEntry& entry : nameStyles()) {
        if (entry.style == style) {
            return entry;
        }
    }
    return nameStyles().front();
}

std::optional<NameStyle> parseNameStyle(std::string_view id) {
    for (const NameStyleEntry& entry : nameStyles()) {
        if (entry.id == id) {
            return entry.style;
        }
    }
    return std::nullopt;
}

bool needsKey(NameStyle style) {
    return style == NameStyle::Nashville || style == NameStyle::Roman;
}

std::string shownName(std::string_view written, NameStyle style, const std::optional<Key>& key) {
    if (style == NameStyle::Written || (needsKey(style) && !key)) {
        return std::string(written);
    }
    const std::optional<ChordSymbol> chord = parseChordSymbol(written);
    if (!chord) {
        return std::string(written);
    }
    const Quality quality = readQuality(chord->quality);
    switch (style) {
        case NameStyle::Jazz:
            return jazzName(*chord, quality);
        case NameStyle::Nashville:
            return nashvilleName(*chord, quality, *key);
        case NameStyle::Roman:
            return romanName(*chord, quality, *key);
        case NameStyle::Written:
            break;
    }
    return std::string(written);
}

}  // namespace quillbar::music
