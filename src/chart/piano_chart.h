#pragma once

// The piano voicings of the chords as small keyboard pictures: the keys from just below the
// first note to just above the last, a dot on every key of the voicing, the chord's name above
// and the first note under the keyboard. Icons stand side by side and wrap onto further lines.
// Never split across pages.

#include <array>
#include <string>
#include <vector>

#include "chart/style.h"
#include "document/document.h"
#include "layout/layout_item.h"

namespace quillbar {

enum class KeyColour { White, Black };

// The twelve keys of an octave from A upwards.
inline const std::array<std::string, 12> keyList = {"A",  "A♯", "B", "C",  "C♯", "D",
                                                    "D♯", "E",  "F", "F♯", "G",  "G♯"};
inline const std::array<std::pair<std::string, KeyColour>, 12> keyDict = {{
    {"A", KeyColour::White},
    {"A♯", KeyColour::Black},
    {"B", KeyColour::White},
    {"C", KeyColour::White},
    {"C♯", KeyColour::Black},
    {"D", KeyColour::White},
    {"D♯", KeyColour::Black},
    {"E", KeyColour::White},
    {"F", KeyColour::White},
    {"F♯", KeyColour::Black},
    {"G", KeyColour::White},
    {"G♯", KeyColour::Black},
}};
inline const std::array<std::pair<std::string, std::string>, 5> noteReplacements = {{
    {"B♭", "A♯"},
    {"D♭", "C♯"},
    {"E♭", "D♯"},
    {"G♭", "F♯"},
    {"A♭", "G♯"},
}};

class PianoChart : public layout::LayoutItem {
  public:
    struct Icon {
        std::vector<std::string> chartKeyList;  // the keys shown, left to right
        std::vector<std::string> voicingList;   // the notes, flats replaced
        std::string firstKeyName;               // the first note as written
        double iconWidth = 0;
    };

    PianoChart(const Style& style, const std::vector<ChordPtr>& chordList);

    layout::Size wrap(double availWidth, double availHeight) override;
    void draw(layout::Canvas& canvas) override;
    double spaceAfter() const override { return spaceAfter_; }
    double minimumHeight() const override { return height; }
    std::string describe() const override { return "the piano chart"; }

    static std::vector<std::string> replaceFlats(const std::vector<std::string>& notes);
    // Throws Error naming the note and the chord for a note the chart does not know.
    Icon calculate(const Chord& chord) const;
    // calculate() of every chord: the chart's errors before anything is laid out.
    void checkVoicings() const;
    std::vector<std::vector<ChordPtr>> splitChordList(const std::vector<ChordPtr>& chords,
                                                      double width) const;

    const Style& style;
    std::vector<ChordPtr> pianoChordList;
    const double whiteKeyWidth = 2.5 * mm;
    const double blackKeyWidth = 1.5 * mm;
    const double whiteKeyHeight = 10 * mm;
    const double blackKeyHeight = 5.5 * mm;
    const double dotRadius = 0.5 * mm;
    const double chartMargin = 0.7 * mm;
    const double iconHzSpacing = 5 * mm;
    const double vSpacing = 2 * mm;
    const double indicatorFontSize = 8;
    const double chordNameFontSize = 12;
    const double lineSpacing = 1.15;

    double oneHeight = 0;
    double width = 0;
    double height = 0;

  private:
    double spaceAfter_;
};

}  // namespace quillbar
