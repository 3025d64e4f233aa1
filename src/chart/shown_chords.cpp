#include "chart/shown_chords.h"

#include "common/text.h"
#include "document/song_music.h"
#include "music/chord_names.h"
#include "music/voicing_table.h"

namespace quillbar {

namespace {

// The key names are read in and shapes moved from, when the view or a capo needs one: the song's,
// else the one its chords suggest, which `report` is told of when the names are numbered by it.
std::optional<music::Key> namingKey(const Document& document, const ChartView& view,
                                    Report& report) {
    const bool numbered = music::needsKey(view.names);
    if (!numbered && !document.capo) {
        return std::nullopt;
    }
    const std::optional<music::Key> key = keyOfSong(document);
    if (key && numbered && !document.key) {
        report.add("The song sets no key: its chords are numbered in " + music::keyName(*key) +
                   ", the key of its first chord.");
    }
    return key;
}

// A guitar voicing, read as sounding, as the guitarist fingers it behind the capo: the voicing
// itself moved down the capo's frets when no string is open or fretted below the capo, else the
// common voicing of the shape played there (the chord `shapes` names it); nothing when the shape
// has none either.
std::optional<VoicingList> fingered(const Chord& chord, const VoicingList& marks, int capo,
                                    const music::Transposition& shapes) {
    if (std::optional<VoicingList> moved = music::underCapo(marks, capo)) {
        return moved;
    }
    if (const std::optional<std::string> shape = shapes.name(chord.name)) {
        return music::suggestGuitarVoicing(*shape);
    }
    return std::nullopt;
}

std::string unmovedNote(const Chord& chord, const VoicingList& marks, int capo) {
    return "The guitar voicing of chord " + chord.name + " (" + join(marks, ",") +
           ") cannot be fingered behind the capo at fret " + std::to_string(capo) +
           ": it is drawn as written.";
}

}  // namespace

Report chordNameNotes(const Document& document, const ChartView& view) {
    Report report;
    const std::optional<music::Key> key = namingKey(document, view, report);
    if (document.capo) {
        const music::Transposition shapes =
            music::capoShapes(key.value_or(music::Key{}), *document.capo);
        for (const ChordPtr& chord : document.chordList) {
            const VoicingList* marks = chord->voicings.find(Instrument::Guitar);
            if (marks != nullptr && !fingered(*chord, *marks, *document.capo, shapes)) {
                report.add(unmovedNote(*chord, *marks, *document.capo));
            }
        }
    }
    return report;
}

ShownChords::ShownChords(const Document& document, const ChartView& view) : view_(view) {
    const std::optional<int> capo = document.capo;
    Report notes;  // chordNameNotes says them
    key_ = namingKey(document, view, notes);
    if (capo) {
        shapes_ = music::capoShapes(key_.value_or(music::Key{}), *capo);
    }

    const auto addGridChord = [this](const ChordPtr& chord) {
        if (!chord || gridChords_.contains(chord->name)) {
            return;
        }
        const std::string name = grid(chord->name);
        gridChords_.emplace(chord->name, name == chord->name
                                             ? chord
                                             : std::make_shared<Chord>(name, chord->voicings));
    };
    for (const ChordPtr& chord : document.chordList) {
        addGridChord(chord);
    }
    for (const Section& section : document.sectionList) {
        for (const Block& block : section.blockList) {
            addGridChord(block.chord);
        }
    }

    bool named = false;  // some shape is not named as it sounds
    for (const ChordPtr& chord : document.chordList) {
        const VoicingList* marks = chord->voicings.find(Instrument::Guitar);
        if (marks == nullptr) {
            continue;
        }
        const std::string sounds = sounding(chord->name);
        std::optional<VoicingList> moved;
        if (capo) {
            moved = fingered(*chord, *marks, *capo, *shapes_);  // else said by chordNameNotes
        }
        const std::string heading = moved ? shape(chord->name) : sounds;
        if (!moved && heading == chord->name) {
            guitar_.push_back(chord);
        } else {
            VoicingMap voicings = chord->voicings;
            voicings.set(Instrument::Guitar, moved.value_or(*marks));
            guitar_.push_back(std::make_shared<Chord>(heading, std::move(voicings)));
        }
        // A voicing drawn as written is named as it sounds, with nothing below.
        guitarSounding_.push_back(moved ? sounds : "");
        named = named || (moved && sounds != heading);
    }
    if (!named || view.capoNames == CapoNames::Shapes) {
        guitarSounding_.clear();
    }

    for (const ChordPtr& chord : document.chordList) {
        if (!chord->voicings.contains(Instrument::Piano)) {
            continue;
        }
        const std::string name = sounding(chord->name);
        piano_.push_back(name == chord->name ? chord
                                             : std::make_shared<Chord>(name, chord->voicings));
    }
}

std::string ShownChords::sounding(const std::string& written) const {
    return music::shownName(written, view_.names, key_);
}

std::string ShownChords::shape(const std::string& written) const {
    const std::optional<std::string> moved = shapes_ ? shapes_->name(written) : std::nullopt;
    if (!moved) {
        return sounding(written);
    }
    return music::shownName(*moved, view_.names, shapes_->to());
}

std::string ShownChords::grid(const std::string& written) const {
    if (!shapes_) {
        return sounding(written);
    }
    const std::string shapeName = shape(written);
    if (view_.capoNames == CapoNames::Shapes) {
        return shapeName;
    }
    const std::string sounds = sounding(written);
    return sounds == shapeName ? sounds : sounds + " (" + shapeName + ")";
}

ChordPtr ShownChords::gridChord(const ChordPtr& chord) const {
    if (!chord) {
        return chord;
    }
    const auto found = gridChords_.find(chord->name);
    return found != gridChords_.end() ? found->second : chord;
}

}  // namespace quillbar
