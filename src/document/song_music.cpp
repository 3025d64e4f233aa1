#include "document/song_music.h"

#include <algorithm>
#include <map>
#include <set>

#include "music/chord_symbol.h"
#include "music/voicing_table.h"

namespace quillbar {

std::optional<music::Key> detectKey(const Document& document) {
    for (const Section& section : document.sectionList) {
        for (const Block& block : section.blockList) {
            if (block.chord) {
                if (const auto chord = music::parseChordSymbol(block.chord->name)) {
                    return music::keyOfChord(*chord);
                }
            }
        }
    }
    for (const ChordPtr& listed : document.chordList) {
        if (const auto chord = music::parseChordSymbol(listed->name)) {
            return music::keyOfChord(*chord);
        }
    }
    return std::nullopt;
}

std::optional<music::Key> keyOfSong(const Document& document) {
    return document.key ? document.key : detectKey(document);
}

namespace {

// The song's stated key moved as its chords are: the target key when the song was moved from its
// own key, else the key the same interval away, spelled as its chord would be.
music::Key movedKey(const music::Key& key, const music::Transposition& transposition) {
    if (key == transposition.from()) {
        return transposition.to();
    }
    const std::optional<std::string> name = transposition.name(music::keyName(key));
    if (const std::optional<music::Key> moved = name ? music::parseSongKey(*name) : std::nullopt) {
        return *moved;
    }
    return music::plainestKey((music::pitchClass(key.tonic) + transposition.semitones()) % 12,
                              key.minor, music::Spelling::Flats);
}

}  // namespace

TransposeResult transposeDocument(Document& document, const music::TransposeRequest& request) {
    const music::Transposition transposition =
        music::transpositionFor(request, request.from ? std::nullopt : keyOfSong(document));
    TransposeResult result{transposition.from(), transposition.to(), {}};

    // Every chord once, those of the chord list first: a block may hold a copy of its own.
    std::vector<Chord*> chords;
    std::set<const Chord*> seen;
    const auto collect = [&](const ChordPtr& chord) {
        if (chord && seen.insert(chord.get()).second) {
            chords.push_back(chord.get());
        }
    };
    std::for_each(document.chordList.begin(), document.chordList.end(), collect);
    for (const Section& section : document.sectionList) {
        for (const Block& block : section.blockList) {
            collect(block.chord);
        }
    }

    const auto leave = [&](const std::string& chord, const std::string& what) {
        const LeftAsItWas entry{chord, what};
        if (std::find(result.leftAsItWas.begin(), result.leftAsItWas.end(), entry) ==
            result.leftAsItWas.end()) {
            result.leftAsItWas.push_back(entry);
        }
    };
    std::vector<Chord> moved;
    moved.reserve(chords.size());
    std::map<std::string, std::string> formerName;  // new name to the first name that gave it
    for (const Chord* chord : chords) {
        const std::optional<std::string> name = transposition.name(chord->name);
        if (!name) {
            leave(chord->name, "name");
        }
        Chord next(name.value_or(chord->name));
        const auto [at, added] = formerName.emplace(next.name, chord->name);
        if (!added && at->second != chord->name) {
            throw TranspositionError("The chords " + at->second + " and " + chord->name +
                                     " would both be named " + next.name +
                                     ": nothing was transposed.");
        }
        for (const auto& [instrument, list] : chord->voicings) {
            std::optional<VoicingList> voicing;
            const std::optional<Instrument> known = parseInstrument(instrument);
            if (known == Instrument::Piano) {
                voicing = transposition.piano(list);
            } else if (known == Instrument::Guitar) {
                voicing = transposition.guitar(list);
            }
            if (!voicing) {
                // Named as the chord is called now.
                leave(next.name, instrument);
            }
            next.voicings.set(instrument, voicing.value_or(list));
        }
        moved.push_back(std::move(next));
    }
    for (std::size_t i = 0; i < chords.size(); ++i) {
        *chords[i] = std::move(moved[i]);
    }
    if (document.key) {
        document.key = movedKey(*document.key, transposition);
    }
    return result;
}

std::string describe(const TransposeResult& result) {
    std::string line =
        "Transposed from " + music::keyName(result.from) + " to " + music::keyName(result.to);
    if (result.leftAsItWas.empty()) {
        return line + ".";
    }
    line += "; left as it was: ";
    for (std::size_t i = 0; i < result.leftAsItWas.size(); ++i) {
        const LeftAsItWas& item = result.leftAsItWas[i];
        line += i == 0 ? "" : ", ";
        line += item.what == "name" ? "the name \"" + item.chord + "\""
                                    : "the " + item.what + " voicing of " + item.chord;
    }
    return line + ".";
}

int fillVoicings(Document& document) {
    int filled = 0;
    for (const ChordPtr& chord : document.chordList) {
        if (!chord->voicings.empty()) {
            continue;
        }
        if (std::optional<VoicingList> guitar = music::suggestGuitarVoicing(chord->name)) {
            chord->voicings.set(Instrument::Guitar, std::move(*guitar));
        }
        if (std::optional<VoicingList> piano = music::suggestPianoVoicing(chord->name)) {
            chord->voicings.set(Instrument::Piano, std::move(*piano));
        }
        filled += chord->voicings.empty() ? 0 : 1;
    }
    return filled;
}

}  // namespace quillbar
