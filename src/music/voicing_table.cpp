#include "music/voicing_table.h"

#include <array>
#include <utility>

#include "music/chord_symbol.h"

namespace quillbar::music {

namespace {

using VoicingList = std::vector<std::string>;

constexpr std::string_view sharpSign = "\u266F";
constexpr std::string_view flatSign = "\u266D";

// Letters from C.
constexpr std::string_view letters = "CDEFGAB";

const std::array<std::string, 12> sharpNames = {"C",  "C♯", "D",  "D♯", "E",  "F",
                                                "F♯", "G",  "G♯", "A",  "A♯", "B"};
const std::array<std::string, 12> flatNames = {"C",  "D♭", "D",  "E♭", "E",  "F",
                                               "G♭", "G",  "A♭", "A",  "B♭", "B"};

int modulo12(int value) {
    return ((value % 12) + 12) % 12;
}

// Letter steps from the root for each interval in semitones: the spelling of a chord tone.
// Eight semitones is read as a raised fifth, the augmented chord's.
constexpr std::array<int, 12> intervalSteps = {0, 1, 1, 2, 2, 3, 4, 4, 4, 5, 6, 6};

// The spelling of letter and accidental if the piano chart has a key of that name, else the
// plain name of the pitch class, in flats when `flats`.
std::string chartName(int letter, int accidental, int pitch, bool flats) {
    const char name = letters[static_cast<std::size_t>(letter)];
    if (accidental == 0) {
        return std::string(1, name);
    }
    if (accidental == 1 && std::string_view("CDFGA").find(name) != std::string_view::npos) {
        return name + std::string(sharpSign);
    }
    if (accidental == -1 && std::string_view("DEGAB").find(name) != std::string_view::npos) {
        return name + std::string(flatSign);
    }
    return (flats ? flatNames : sharpNames)[static_cast<std::size_t>(modulo12(pitch))];
}

enum class Quality {
    Major,
    Minor,
    Seventh,
    MajorSeventh,
    MinorSeventh,
    Diminished,
    DiminishedSeventh,
    HalfDiminished,
    Augmented,
    SusTwo,
    SusFour,
    Sixth,
    MinorSixth,
    Ninth,
    AddNine,
};

constexpr int muted = 99;
using Shape = std::array<int, 6>;  // frets relative to the root's fret, lowest string first

struct QualityEntry {
    Quality quality;
    std::vector<std::string_view> spellings;  // in sharp and flat signs (withSigns)
    std::vector<int> intervals;
    std::optional<Shape> rootOnE;  // barre shape with the root on the low E string
    std::optional<Shape> rootOnA;  // barre shape with the root on the A string
};

const std::vector<QualityEntry>& qualityTable() {
    constexpr int x = muted;
    static const std::vector<QualityEntry> table = {
        {Quality::Major,
         {"", "maj", "M", "major"},
         {0, 4, 7},
         Shape{0, 2, 2, 1, 0, 0},
         Shape{x, 0, 2, 2, 2, 0}},
        {Quality::Minor,
         {"m", "min", "mi", "-"},
         {0, 3, 7},
         Shape{0, 2, 2, 0, 0, 0},
         Shape{x, 0, 2, 2, 1, 0}},
        {Quality::Seventh,
         {"7", "dom7"},
         {0, 4, 7, 10},
         Shape{0, 2, 0, 1, 0, 0},
         Shape{x, 0, 2, 0, 2, 0}},
        {Quality::MajorSeventh,
         {"maj7", "M7", "ma7", "Δ", "Δ7", "j7"},
         {0, 4, 7, 11},
         Shape{0, x, 1, 1, 0, x},
         Shape{x, 0, 2, 1, 2, 0}},
        {Quality::MinorSeventh,
         {"m7", "min7", "mi7", "-7"},
         {0, 3, 7, 10},
         Shape{0, 2, 0, 0, 0, 0},
         Shape{x, 0, 2, 0, 1, 0}},
        {Quality::Diminished,
         {"dim", "°", "o"},
         {0, 3, 6},
         Shape{0, 1, 2, 0, x, x},
         Shape{x, 0, 1, 2, 1, x}},
        {Quality::DiminishedSeventh,
         {"dim7", "°7", "o7"},
         {0, 3, 6, 9},
         std::nullopt,
         Shape{x, 0, 1, 2, 1, 2}},
        {Quality::HalfDiminished,
         {"m7♭5", "m7-5", "min7♭5", "-7♭5", "ø", "ø7"},
         {0, 3, 6, 10},
         Shape{0, x, 0, 0, -1, x},
         Shape{x, 0, 1, 0, 1, x}},
        {Quality::Augmented,
         {"aug", "+", "+5", "♯5"},
         {0, 4, 8},
         Shape{0, x, 2, 1, 1, 0},
         Shape{x, 0, 3, 2, 2, 1}},
        {Quality::SusTwo, {"sus2"}, {0, 2, 7}, std::nullopt, Shape{x, 0, 2, 2, 0, 0}},
        {Quality::SusFour,
         {"sus4", "sus"},
         {0, 5, 7},
         Shape{0, 2, 2, 2, 0, 0},
         Shape{x, 0, 2, 2, 3, 0}},
        {Quality::Sixth, {"6"}, {0, 4, 7, 9}, Shape{0, 2, 2, 1, 2, 0}, Shape{x, 0, 2, 2, 2, 2}},
        {Quality::MinorSixth,
         {"m6", "min6", "-6"},
         {0, 3, 7, 9},
         Shape{0, 2, 2, 0, 2, 0},
         Shape{x, 0, 2, 2, 1, 2}},
        {Quality::Ninth,
         {"9"},
         {0, 4, 7, 10, 14},
         Shape{0, 2, 0, 1, 0, 2},
         Shape{x, 0, -1, 0, 0, 0}},
        {Quality::AddNine, {"add9", "add2"}, {0, 4, 7, 14}, std::nullopt, Shape{x, 0, 2, 4, 2, 0}},
    };
    return table;
}

const QualityEntry* findQuality(const std::string& quality) {
    for (const QualityEntry& entry : qualityTable()) {
        for (std::string_view spelling : entry.spellings) {
            if (spelling == quality) {
                return &entry;
            }
        }
    }
    return nullptr;
}

// The open shapes players reach for first, by root pitch class and quality.
struct OpenShape {
    int rootPitch;
    Quality quality;
    std::string_view marks;  // one character a string, lowest first
};

constexpr OpenShape openShapes[] = {
    {0, Quality::Major, "x32010"},        {0, Quality::Seventh, "x32310"},
    {0, Quality::MajorSeventh, "x32000"}, {0, Quality::AddNine, "x32030"},
    {2, Quality::Major, "xx0232"},        {2, Quality::Minor, "xx0231"},
    {2, Quality::Seventh, "xx0212"},      {2, Quality::MajorSeventh, "xx0222"},
    {2, Quality::MinorSeventh, "xx0211"}, {2, Quality::SusTwo, "xx0230"},
    {2, Quality::SusFour, "xx0233"},      {2, Quality::Sixth, "xx0202"},
    {4, Quality::Major, "022100"},        {4, Quality::Minor, "022000"},
    {4, Quality::Seventh, "020100"},      {4, Quality::MajorSeventh, "021100"},
    {4, Quality::MinorSeventh, "020000"}, {4, Quality::SusFour, "022200"},
    {4, Quality::Sixth, "022120"},        {4, Quality::MinorSixth, "022020"},
    {4, Quality::Ninth, "020132"},        {7, Quality::Major, "320003"},
    {7, Quality::Seventh, "320001"},      {7, Quality::MajorSeventh, "320002"},
    {7, Quality::Sixth, "320000"},        {9, Quality::Major, "x02220"},
    {9, Quality::Minor, "x02210"},        {9, Quality::Seventh, "x02020"},
    {9, Quality::MajorSeventh, "x02120"}, {9, Quality::MinorSeventh, "x02010"},
    {9, Quality::SusTwo, "x02200"},       {9, Quality::SusFour, "x02230"},
    {9, Quality::AddNine, "x02420"},      {9, Quality::Sixth, "x02222"},
    {9, Quality::MinorSixth, "x02212"},   {11, Quality::Seventh, "x21202"},
};

VoicingList barre(const Shape& shape, int rootFret) {
    VoicingList marks;
    for (int offset : shape) {
        marks.push_back(offset == muted ? "x" : std::to_string(rootFret + offset));
    }
    return marks;
}

// The symbol and table entry of a name the table knows.
std::optional<std::pair<ChordSymbol, const QualityEntry*>> lookUp(std::string_view chordName) {
    std::optional<ChordSymbol> symbol = parseChordSymbol(chordName);
    if (!symbol) {
        return std::nullopt;
    }
    const QualityEntry* entry = findQuality(withSigns(symbol->quality));
    if (entry == nullptr) {
        return std::nullopt;
    }
    return std::make_pair(std::move(*symbol), entry);
}

}  // namespace

std::string noteAbove(Note root, int semitones) {
    const int pitch = modulo12(pitchClass(root) + semitones);
    const bool flats = root.accidental < 0 || root == Note{3, 0};  // F major is written in flats
    const int letter =
        (root.letter + intervalSteps[static_cast<std::size_t>(modulo12(semitones))]) % 7;
    return chartName(letter, noteOn(letter, pitch).accidental, pitch, flats);
}

std::optional<std::vector<std::string>> suggestGuitarVoicing(std::string_view chordName) {
    const auto found = lookUp(chordName);
    if (!found || found->first.bass) {
        return std::nullopt;
    }
    const auto& [symbol, entry] = *found;
    const int rootPitch = pitchClass(symbol.root);
    for (const OpenShape& open : openShapes) {
        if (open.rootPitch == rootPitch && open.quality == entry->quality) {
            VoicingList marks;
            for (char mark : open.marks) {
                marks.emplace_back(1, mark);
            }
            return marks;
        }
    }
    // The root's fret on each string, 1 to 12: a barre never rests on the nut.
    const int onE = modulo12(rootPitch - 4) == 0 ? 12 : modulo12(rootPitch - 4);
    const int onA = modulo12(rootPitch - 9) == 0 ? 12 : modulo12(rootPitch - 9);
    const bool useE = entry->rootOnE && (!entry->rootOnA || onE < onA);
    return useE ? barre(*entry->rootOnE, onE) : barre(*entry->rootOnA, onA);
}

std::optional<std::vector<std::string>> suggestPianoVoicing(std::string_view chordName) {
    const auto found = lookUp(chordName);
    if (!found) {
        return std::nullopt;
    }
    const auto& [symbol, entry] = *found;
    VoicingList notes;
    if (symbol.bass) {
        const Note bass = *symbol.bass;
        notes.push_back(
            chartName(bass.letter, bass.accidental, pitchClass(bass), bass.accidental < 0));
    }
    for (int interval : entry->intervals) {
        notes.push_back(noteAbove(symbol.root, interval));
    }
    return notes;
}

}  // namespace quillbar::music
