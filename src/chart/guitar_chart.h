#pragma once

// The guitar voicings of the chords as one chart: a column a chord, six string rows (high e at
// the top) and a row of names, with line segments running between the marks; with a capo, a row
// below the names says what each shape sounds as. Chords that do not fit across the frame
// continue in further groups below. Never split across pages.

#include <vector>

#include "chart/style.h"
#include "document/document.h"
#include "layout/layout_item.h"

namespace quillbar {

class GuitarChart : public layout::LayoutItem {
  public:
    // `soundingNames`, when given, holds a name for each chord of `chordList`, drawn in a row
    // "Sounds" below the names (those of chords without a guitar voicing are left out with them).
    GuitarChart(const Style& style, const std::vector<ChordPtr>& chordList,
                const std::vector<std::string>& soundingNames = {});

    layout::Size wrap(double availWidth, double availHeight) override;
    void draw(layout::Canvas& canvas) override;
    double spaceAfter() const override { return spaceAfter_; }
    double minimumHeight() const override { return height; }
    std::string describe() const override { return "the guitar chart"; }

    static std::vector<std::vector<ChordPtr>> splitChordList(const std::vector<ChordPtr>& list,
                                                             int n);
    // Error naming the first chord whose guitar voicing does not have six marks.
    static void checkVoicings(const std::vector<ChordPtr>& chordList);

    const Style& style;
    std::vector<ChordPtr> guitarChordList;
    std::vector<std::string> soundingNames;  // one a chord of guitarChordList, or none
    const double chartMargin = 13 * mm;
    const int nStrings = 6;
    const double stringHzSp = 20 * mm;
    const double stringHzGap = 2 * mm;
    const double stringHeight = 5 * mm;
    const double fontSize = 12;

    int nChords = 0;
    double oneHeight = 0;
    double width = 0;
    double height = 0;

  private:
    // The rows of one group: the strings, the names, and the sounding names when there are some.
    int rows() const { return nStrings + (soundingNames.empty() ? 1 : 2); }

    double spaceAfter_;
};

}  // namespace quillbar
