#include "document/document.h"

#include <algorithm>
#include <unordered_map>

#include "common/error.h"
#include "common/text.h"

namespace quillbar {

namespace {

// The one place the instruments' names are written.
constexpr std::pair<Instrument, std::string_view> instrumentNames[] = {
    {Instrument::Guitar, "guitar"},
    {Instrument::Piano, "piano"},
};

}  // namespace

std::string_view instrumentName(Instrument instrument) {
    for (const auto& [value, name] : instrumentNames) {
        if (value == instrument) {
            return name;
        }
    }
    return {};
}

std::optional<Instrument> parseInstrument(std::string_view name) {
    for (const auto& [value, known] : instrumentNames) {
        if (known == name) {
            return value;
        }
    }
    return std::nullopt;
}

VoicingMap::VoicingMap(std::initializer_list<Entry> entries) {
    for (const auto& [instrument, list] : entries) {
        set(instrument, list);
    }
}

void VoicingMap::set(const std::string& instrument, VoicingList list) {
    for (auto& entry : entries_) {
        if (entry.first == instrument) {
            entry.second = std::move(list);
            return;
        }
    }
    entries_.emplace_back(instrument, std::move(list));
}

void VoicingMap::set(Instrument instrument, VoicingList list) {
    set(std::string(instrumentName(instrument)), std::move(list));
}

const VoicingList* VoicingMap::find(Instrument instrument) const {
    return find(instrumentName(instrument));
}

const VoicingList* VoicingMap::find(std::string_view instrument) const {
    for (const auto& entry : entries_) {
        if (entry.first == instrument) {
            return &entry.second;
        }
    }
    return nullptr;
}

bool operator==(const VoicingMap& a, const VoicingMap& b) {
    if (a.size() != b.size()) {
        return false;
    }
    return std::all_of(a.begin(), a.end(), [&b](const VoicingMap::Entry& entry) {
        const VoicingList* other = b.find(entry.first);
        return other != nullptr && *other == entry.second;
    });
}

bool operator==(const Block& a, const Block& b) {
    if (a.length != b.length) {
        return false;
    }
    if ((a.chord == nullptr) != (b.chord == nullptr)) {
        return false;
    }
    if (a.chord && a.chord != b.chord && !(*a.chord == *b.chord)) {
        return false;
    }
    return a.notes == b.notes && a.marks == b.marks;
}

Document::Document(std::vector<ChordPtr> chordList, std::vector<Section> sectionList,
                   std::optional<std::string> title, std::optional<std::string> subtitle,
                   std::optional<std::string> composer, std::optional<std::string> arranger,
                   int timeSignature, std::optional<std::string> tempo)
    : chordList(std::move(chordList)),
      sectionList(std::move(sectionList)),
      title(title.value_or(std::string())),
      subtitle(std::move(subtitle)),
      composer(std::move(composer)),
      arranger(std::move(arranger)),
      timeSignature(timeSignature),
      tempo(std::move(tempo)) {}

Document::Document(const Document& other)
    : sectionList(other.sectionList),
      title(other.title),
      subtitle(other.subtitle),
      composer(other.composer),
      arranger(other.arranger),
      timeSignature(other.timeSignature),
      tempo(other.tempo),
      key(other.key),
      capo(other.capo) {
    std::unordered_map<const Chord*, ChordPtr> clones;
    auto cloneOf = [&clones](const ChordPtr& chord) -> ChordPtr {
        if (!chord) {
            return nullptr;
        }
        auto [it, inserted] = clones.try_emplace(chord.get());
        if (inserted) {
            it->second = std::make_shared<Chord>(*chord);
        }
        return it->second;
    };
    chordList.reserve(other.chordList.size());
    for (const auto& chord : other.chordList) {
        chordList.push_back(cloneOf(chord));
    }
    for (auto& section : sectionList) {
        for (auto& block : section.blockList) {
            block.chord = cloneOf(block.chord);
        }
    }
}

Document& Document::operator=(const Document& other) {
    if (this != &other) {
        *this = Document(other);
    }
    return *this;
}

namespace {

// A list of thousands of chords would make a message nobody can read: the first few names say
// what kind of list it is, and the count says the rest.
[[noreturn]] void throwNoSuchChord(const std::string& name, const std::vector<ChordPtr>& chords) {
    constexpr std::size_t shown = 10;
    std::string listing;
    for (std::size_t i = 0; i < chords.size() && i < shown; ++i) {
        listing += (i == 0 ? "" : ", ") + excerpt(chords[i]->name);
    }
    if (chords.size() > shown) {
        listing += " and " + formatCount(chords.size() - shown) + " more";
    }
    throw Error("Chord " + excerpt(name) + " does not match any chord in [" + listing + "].");
}

}  // namespace

ChordPtr chordNamed(const std::vector<ChordPtr>& chordList, const std::string& name) {
    for (const ChordPtr& chord : chordList) {
        if (chord->name == name) {
            return chord;
        }
    }
    throwNoSuchChord(name, chordList);
}

ChordIndex::ChordIndex(const std::vector<ChordPtr>& chordList) {
    chords_.reserve(chordList.size());
    byName_.reserve(chordList.size());
    for (const ChordPtr& chord : chordList) {
        add(chord);
    }
}

void ChordIndex::add(ChordPtr chord) {
    byName_.try_emplace(chord->name, chord);
    chords_.push_back(std::move(chord));
}

ChordPtr ChordIndex::find(const std::string& name) const {
    const auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : found->second;
}

ChordPtr ChordIndex::named(const std::string& name) const {
    if (ChordPtr chord = find(name)) {
        return chord;
    }
    throwNoSuchChord(name, chords_);
}

bool operator==(const Document& a, const Document& b) {
    if (a.title != b.title || a.subtitle != b.subtitle || a.composer != b.composer ||
        a.arranger != b.arranger || a.timeSignature != b.timeSignature || a.tempo != b.tempo ||
        a.key != b.key || a.capo != b.capo) {
        return false;
    }
    const auto sameChord = [](const ChordPtr& x, const ChordPtr& y) {
        return x == y || (x && y && *x == *y);
    };
    return std::equal(a.chordList.begin(), a.chordList.end(), b.chordList.begin(),
                      b.chordList.end(), sameChord) &&
           a.sectionList == b.sectionList;
}

int widestBar(const Document& doc) {
    int beats = doc.timeSignature;
    for (const Section& section : doc.sectionList) {
        beats = std::max(beats, section.timeSignature.value_or(0));
    }
    return beats;
}

}  // namespace quillbar
