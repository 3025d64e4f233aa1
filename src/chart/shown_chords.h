#pragma once

// The chords as a chart shows them: their names in the chart view's way (music::shownName) and,
// with a capo, the guitar's shapes. Made once a render from the document and the view; every item
// that draws a chord's name (the grid, the guitar and the piano charts) takes it from here; what
// the names needed to know or could not do, chordNameNotes says.
//
// The song's guitar voicings are what sounds. With a capo at fret c the guitar chart shows each as
// it is fingered behind the capo, named by its shape (spelled in the shapes' key,
// music::capoShapes) with the name it sounds as beside it: the voicing moved down c frets when no
// string is open or fretted below the capo, else the table's voicing of the shape
// (music::suggestGuitarVoicing). A chord whose shape has neither is drawn as written under the
// name it sounds as, and chordNameNotes says so. The grid
// shows "E♭ (C)": the sounding name, then the shape's; or with CapoNames::Shapes the shape's alone.
// A shape named as it sounds (numbers and numerals read alike in both keys) is named once. Piano
// voicings are never moved.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "chart/style.h"
#include "common/report.h"
#include "document/document.h"
#include "music/key.h"
#include "music/transpose.h"

namespace quillbar {

class ShownChords {
  public:
    ShownChords(const Document& document, const ChartView& view);

    // The key numbers and numerals are read in and the shapes moved from: the song's, else the
    // one its chords suggest (detectKey); nothing when neither the view nor a capo needs one.
    const std::optional<music::Key>& key() const { return key_; }

    // A chord's name as it sounds, in the view's way.
    std::string sounding(const std::string& written) const;
    // The name of the shape a guitarist plays with the capo, in the view's way; without a capo,
    // or for a name that is no chord's, the sounding name.
    std::string shape(const std::string& written) const;
    // What the grid shows for a chord.
    std::string grid(const std::string& written) const;

    // A block's chord as the grid shows it: the chord itself when the grid shows its name as
    // written.
    ChordPtr gridChord(const ChordPtr& chord) const;
    // The chords of the guitar chart, those with a guitar voicing, moved under the capo.
    const std::vector<ChordPtr>& guitar() const { return guitar_; }
    // For each chord of guitar(), the name it sounds as, shown below its shape's; empty when
    // the chart names each chord once (no capo, the shapes alone, or every shape named as it
    // sounds).
    const std::vector<std::string>& guitarSounding() const { return guitarSounding_; }
    // The chords of the piano chart, those with a piano voicing, named as they sound.
    const std::vector<ChordPtr>& piano() const { return piano_; }

  private:
    ChartView view_;
    std::optional<music::Key> key_;
    std::optional<music::Transposition> shapes_;
    std::map<std::string, ChordPtr, std::less<>> gridChords_;
    std::vector<ChordPtr> guitar_;
    std::vector<std::string> guitarSounding_;
    std::vector<ChordPtr> piano_;
};

// What a render says of its chord names, without naming any chord, cheaply enough to ask after
// every edit: the key they are numbered in when the song sets none, and the guitar voicings the
// capo leaves as written.
Report chordNameNotes(const Document& document, const ChartView& view);

}  // namespace quillbar
