#pragma once

// The guitar voicings of the chords as chord boxes, the diagrams of a songbook: for each chord a
// fretboard seen from the front, six strings (low E on the left) crossing the frets, a dot where
// a string is fretted, a ring above a string played open and a cross above one muted, a thick nut
// when the box starts at the first fret, else the fret it starts at beside its first row ("5fr"),
// and the chord's name on top; with a capo, the name it sounds as beside it, smaller and in
// parentheses. A mark that is no fret is written above its string as it stands. Boxes stand side
// by side in rows across the frame; every box of a chart shows as many frets (four, or the widest
// voicing's stretch), and rows that do not fit on a page go on to the next.

#include <optional>
#include <string>
#include <vector>

#include "chart/style.h"
#include "document/document.h"
#include "layout/layout_item.h"

namespace quillbar {

class ChordBoxes : public layout::LayoutItem {
  public:
    // One string of a box.
    struct StringMark {
        enum class Kind { Fretted, Open, Muted, Text };
        Kind kind = Kind::Text;
        int fret = 0;      // Fretted: 1 to 24
        std::string text;  // Text: the mark as written (nothing is drawn for an empty one)
    };
    // A voicing as a box draws it: the strings lowest first, and the fret of the box's first row
    // (1: the box starts at the nut).
    struct Diagram {
        std::vector<StringMark> strings;
        int baseFret = 1;
    };
    // The frets a voicing stretches over, 0 when none is fretted.
    static int stretch(const VoicingList& marks);
    // `frets`: the rows the box shows.
    static Diagram diagramOf(const VoicingList& marks, int frets);

    // `soundingNames` as the lines chart takes them (GuitarChart).
    ChordBoxes(const Style& style, const std::vector<ChordPtr>& chordList,
               const std::vector<std::string>& soundingNames = {});

    layout::Size wrap(double availWidth, double availHeight) override;
    layout::ItemList split(double availWidth, double availHeight) override;
    void draw(layout::Canvas& canvas) override;
    double spaceAfter() const override { return style.separatorSize; }
    double minimumHeight() const override { return rowHeight(); }
    std::string describe() const override { return "the guitar chart"; }

    // The height of one row of boxes.
    double rowHeight() const;
    // Where box `index` of the chart's last wrap stands: the left edge of its cell and the top of
    // its row, from the item's lower-left corner.
    double cellLeft(std::size_t index) const;
    double rowTop(std::size_t index) const;

    const Style& style;
    std::vector<ChordPtr> chords;            // those with a guitar voicing
    std::vector<std::string> soundingNames;  // one a chord, or none
    int frets = 4;                           // the rows every box shows

    const double cellWidth = 23 * mm;
    const double boxLeft = 2 * mm;  // from the cell's left edge
    const double stringGap = 3 * mm;
    const double fretGap = 3.5 * mm;
    const double markRow = 3.2 * mm;  // above the nut: open and muted strings
    const double rowGap = 4 * mm;
    const double nameFontSize = 12;
    const double soundingFontSize = 8;
    const double fretFontSize = 6.5;
    const double dotRadius = 1.2 * mm;
    const double ringRadius = 1 * mm;
    const double crossHalf = 0.9 * mm;
    const double nutHeight = 0.7 * mm;

    int columns = 0;
    double width = 0;
    double height = 0;

  private:
    double nameLine() const { return nameFontSize * 1.2; }
    void drawName(layout::Canvas& canvas, std::size_t index, double centre, double top) const;
};

}  // namespace quillbar
