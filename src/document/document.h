#pragma once

// The song document: metadata, the chords with their voicings, and sections of blocks of beats.
// Plain data with construction defaults, a structural equality for the unsaved-changes check, and
// a deep copy that keeps chords shared between the chord list and the blocks.

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "music/form.h"
#include "music/key.h"

namespace quillbar {

inline constexpr int defaultTimeSignature = 4;

// What the readers accept, the writer writes and the editor's form offers: beats to the bar, and
// the beats of one block (a grid draws every beat, so this bounds what one block costs).
inline constexpr int minTimeSignature = 1;
inline constexpr int maxTimeSignature = 64;
inline constexpr int maxBlockBeats = 10000;
// The frets a capo may sit on.
inline constexpr int minCapo = 1;
inline constexpr int maxCapo = 12;

using VoicingList = std::vector<std::string>;

// The instruments whose voicings a chart draws and a band plays.
enum class Instrument { Guitar, Piano };

inline constexpr Instrument instruments[] = {Instrument::Guitar, Instrument::Piano};

// The instrument's name in files and messages, in lower case.
std::string_view instrumentName(Instrument instrument);
// The instrument a file's name for one stands for; nothing for any other instrument.
std::optional<Instrument> parseInstrument(std::string_view name);

// Instrument name to voicing list, in insertion order. Assigning an instrument that is present
// replaces its list in place. Equality ignores the order of the instruments. The entries are by
// the names files give (instrumentName for the instruments of Instrument), so that the voicings of
// an instrument the chart does not draw are kept as a file gave them.
class VoicingMap {
  public:
    using Entry = std::pair<std::string, VoicingList>;

    VoicingMap() = default;
    VoicingMap(std::initializer_list<Entry> entries);

    void set(Instrument instrument, VoicingList list);
    const VoicingList* find(Instrument instrument) const;
    bool contains(Instrument instrument) const { return find(instrument) != nullptr; }
    // By the name a file gives the instrument.
    void set(const std::string& instrument, VoicingList list);
    const VoicingList* find(std::string_view instrument) const;
    bool contains(std::string_view instrument) const { return find(instrument) != nullptr; }

    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    friend bool operator==(const VoicingMap& a, const VoicingMap& b);

  private:
    std::vector<Entry> entries_;
};

struct Chord {
    std::string name;
    VoicingMap voicings;

    explicit Chord(std::string name, VoicingMap voicings = {})
        : name(std::move(name)), voicings(std::move(voicings)) {}

    friend bool operator==(const Chord&, const Chord&) = default;
};

// Chords are shared by the chord list and the blocks that play them.
using ChordPtr = std::shared_ptr<Chord>;

struct Block {
    double length;
    ChordPtr chord;  // null: no chord
    std::optional<std::string> notes;
    // The song's form at this block: repeat signs, endings, segno, coda, jumps. Most have none.
    music::Marks marks;

    explicit Block(double length, ChordPtr chord = nullptr,
                   std::optional<std::string> notes = std::nullopt)
        : length(length), chord(std::move(chord)), notes(std::move(notes)) {}

    // Chords compare by value: a block may hold an equal copy of the listed chord.
    friend bool operator==(const Block& a, const Block& b);
};

struct Section {
    std::vector<Block> blockList;
    std::optional<std::string> name;
    // Beats to the bar of this section when it differs from the song's (a bridge in 3/4).
    std::optional<int> timeSignature;

    explicit Section(std::vector<Block> blockList = {},
                     std::optional<std::string> name = std::nullopt)
        : blockList(std::move(blockList)), name(std::move(name)) {}

    friend bool operator==(const Section&, const Section&) = default;
};

class Document {
  public:
    std::vector<ChordPtr> chordList;
    std::vector<Section> sectionList;
    std::string title;
    std::optional<std::string> subtitle;
    std::optional<std::string> composer;
    std::optional<std::string> arranger;
    int timeSignature = defaultTimeSignature;
    std::optional<std::string> tempo;
    // The key the song sounds in, one of the 30 named keys (see music::parseSongKey); none when
    // the song does not say.
    std::optional<music::Key> key;
    // The fret a guitarist's capo sits on, minCapo to maxCapo; none without a capo.
    std::optional<int> capo;

    Document() = default;
    explicit Document(std::vector<ChordPtr> chordList, std::vector<Section> sectionList = {},
                      std::optional<std::string> title = std::nullopt,
                      std::optional<std::string> subtitle = std::nullopt,
                      std::optional<std::string> composer = std::nullopt,
                      std::optional<std::string> arranger = std::nullopt,
                      int timeSignature = defaultTimeSignature,
                      std::optional<std::string> tempo = std::nullopt);

    // A copy is deep: every chord is cloned once, and blocks that shared a chord share its clone.
    Document(const Document& other);
    Document& operator=(const Document& other);
    Document(Document&&) noexcept = default;
    Document& operator=(Document&&) noexcept = default;

    friend bool operator==(const Document& a, const Document& b);
};

// The first chord of the list named exactly `name`;
// Error("Chord {name} does not match any chord in [C, B♭].") when there is none. The message
// quotes at most the first ten names of a longer list and says how many more there are.
ChordPtr chordNamed(const std::vector<ChordPtr>& chordList, const std::string& name);

// The chords of a list by name, as both readers find a block's chord: built once per read and
// added to as chords are defined, so that a lookup does not scan the list. The first chord of a
// name wins, as in chordNamed.
class ChordIndex {
  public:
    ChordIndex() = default;
    explicit ChordIndex(const std::vector<ChordPtr>& chordList);

    void add(ChordPtr chord);
    // The first chord added with exactly this name, or null.
    ChordPtr find(const std::string& name) const;
    // find, or the Error of chordNamed over the chords added so far.
    ChordPtr named(const std::string& name) const;

  private:
    std::vector<ChordPtr> chords_;  // in order, for the message
    std::unordered_map<std::string, ChordPtr> byName_;
};

// The most beats to the bar of any bar the song has: the song's own, or a section's wider one.
int widestBar(const Document& doc);

}  // namespace quillbar
