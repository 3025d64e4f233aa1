#include "chart/chord_boxes.h"

#include <algorithm>
#include <cmath>

#include "chart/guitar_chart.h"
#include "common/error.h"
#include "layout/canvas.h"
#include "layout/paragraph.h"
#include "music/transpose.h"

namespace quillbar {

using music::fretOf;
using music::highestFret;

int ChordBoxes::stretch(const VoicingList& marks) {
    int low = highestFret + 1;
    int high = 0;
    for (const std::string& mark : marks) {
        if (const std::optional<int> fret = fretOf(mark); fret && *fret > 0) {
            low = std::min(low, *fret);
            high = std::max(high, *fret);
        }
    }
    return high == 0 ? 0 : high - low + 1;
}

ChordBoxes::Diagram ChordBoxes::diagramOf(const VoicingList& marks, int frets) {
    Diagram diagram;
    int low = highestFret + 1;
    int high = 0;
    for (const std::string& mark : marks) {
        StringMark& string = diagram.strings.emplace_back();
        if (mark == "x" || mark == "X") {
            string.kind = StringMark::Kind::Muted;
        } else if (const std::optional<int> fret = fretOf(mark); fret && *fret == 0) {
            string.kind = StringMark::Kind::Open;
        } else if (fret) {
            string.kind = StringMark::Kind::Fretted;
            string.fret = *fret;
            low = std::min(low, *fret);
            high = std::max(high, *fret);
        } else {
            string.text = mark;
        }
    }
    // A chord within the first frets is shown from the nut, as it is learnt.
    diagram.baseFret = high <= frets ? 1 : low;
    return diagram;
}

ChordBoxes::ChordBoxes(const Style& style, const std::vector<ChordPtr>& chordList,
                       const std::vector<std::string>& sounding)
    : style(style) {
    for (std::size_t i = 0; i < chordList.size(); ++i) {
        const VoicingList* marks = chordList[i]->voicings.find(Instrument::Guitar);
        if (marks == nullptr) {
            continue;
        }
        chords.push_back(chordList[i]);
        if (!sounding.empty()) {
            soundingNames.push_back(sounding.at(i));
        }
        frets = std::max(frets, stretch(*marks));
    }
}

double ChordBoxes::rowHeight() const {
    return nameLine() + markRow + frets * fretGap;
}

double ChordBoxes::cellLeft(std::size_t index) const {
    return static_cast<double>(index % static_cast<std::size_t>(columns)) * cellWidth;
}

double ChordBoxes::rowTop(std::size_t index) const {
    const auto row = static_cast<double>(index / static_cast<std::size_t>(columns));
    return height - row * (rowHeight() + rowGap);
}

layout::Size ChordBoxes::wrap(double availWidth, double) {
    const double fit = std::floor(availWidth / cellWidth);
    if (!(fit >= 1)) {
        throw Error(
            "The page is too narrow for the guitar chart: it needs a frame at least 23 mm wide.");
    }
    columns = fit > 1e6 ? 1000000 : static_cast<int>(fit);
    GuitarChart::checkVoicings(chords);
    const std::size_t n = chords.size();
    const std::size_t across = static_cast<std::size_t>(columns);
    const std::size_t rows = (n + across - 1) / across;
    width = static_cast<double>(std::min(n, across)) * cellWidth;
    height = rows == 0
                 ? 0
                 : static_cast<double>(rows) * rowHeight() + static_cast<double>(rows - 1) * rowGap;
    return {width, height};
}

layout::ItemList ChordBoxes::split(double availWidth, double availHeight) {
    wrap(availWidth, availHeight);
    layout::ItemList items;
    const double rows = std::floor((availHeight + rowGap) / (rowHeight() + rowGap) + 1e-9);
    if (rows < 1) {
        return items;  // not one row: the chart moves on whole
    }
    const auto part = [this](std::size_t begin, std::size_t end) {
        const auto from = static_cast<std::ptrdiff_t>(begin);
        const auto to = static_cast<std::ptrdiff_t>(end);
        auto boxes = std::make_unique<ChordBoxes>(
            style, std::vector<ChordPtr>(chords.begin() + from, chords.begin() + to),
            soundingNames.empty() ? std::vector<std::string>{}
                                  : std::vector<std::string>(soundingNames.begin() + from,
                                                             soundingNames.begin() + to));
        boxes->frets = frets;  // the chart's boxes look alike on every page
        return boxes;
    };
    const double fitting = rows * columns;
    if (fitting >= static_cast<double>(chords.size())) {
        items.push_back(part(0, chords.size()));
        return items;
    }
    const auto first = static_cast<std::size_t>(fitting);
    items.push_back(part(0, first));
    items.push_back(std::make_unique<layout::PageBreak>());
    items.push_back(part(first, chords.size()));
    return items;
}

void ChordBoxes::drawName(layout::Canvas& canvas, std::size_t index, double centre,
                          double top) const {
    const std::string& name = chords[index]->name;
    const std::string sounds = soundingNames.empty() ? std::string() : soundingNames[index];
    const std::string aside = sounds.empty() || sounds == name ? "" : " (" + sounds + ")";
    const layout::Font& font = layout::FontRegistry::instance().get(style.font);
    // A long name shrinks to stay within its cell.
    const double room = cellWidth - 4 * mm;
    const double wide = font.width(name, nameFontSize) + font.width(aside, soundingFontSize);
    const double scale = wide > room ? room / wide : 1;
    const double baseline = top - 0.75 * nameLine();
    const double left = centre - wide * scale / 2;
    canvas.setFont(style.font, nameFontSize * scale);
    canvas.drawString(left, baseline, name);
    if (!aside.empty()) {
        const double after = left + font.width(name, nameFontSize) * scale;
        canvas.setFont(style.font, soundingFontSize * scale);
        canvas.drawString(after, baseline, aside);
    }
}

void ChordBoxes::draw(layout::Canvas& canvas) {
    layout::Figure strokes;  // strings, frets, rings over open strings, crosses over muted ones
    layout::Figure dots;
    const double boxWidth = 5 * stringGap;
    for (std::size_t i = 0; i < chords.size(); ++i) {
        const double left = cellLeft(i) + boxLeft;
        const double top = rowTop(i);
        const double nut = top - nameLine() - markRow;
        const double bottom = nut - frets * fretGap;
        const double marksY = nut + markRow / 2;
        drawName(canvas, i, left + boxWidth / 2, top);

        const Diagram diagram = diagramOf(*chords[i]->voicings.find(Instrument::Guitar), frets);
        for (int string = 0; string < 6; ++string) {
            const double x = left + string * stringGap;
            strokes.segments.push_back({x, nut, x, bottom});
        }
        for (int fret = 0; fret <= frets; ++fret) {
            const double y = nut - fret * fretGap;
            strokes.segments.push_back({left, y, left + boxWidth, y});
        }
        if (diagram.baseFret == 1) {
            canvas.rect(left, nut, boxWidth, nutHeight, false, true);
        } else {
            canvas.setFont(style.font, fretFontSize);
            // Clear of a dot on the high e string.
            canvas.drawString(left + boxWidth + dotRadius + 0.8 * mm,
                              nut - fretGap / 2 - 0.35 * fretFontSize,
                              std::to_string(diagram.baseFret) + "fr");
        }
        for (std::size_t string = 0; string < diagram.strings.size(); ++string) {
            const StringMark& mark = diagram.strings[string];
            const double x = left + static_cast<double>(string) * stringGap;
            switch (mark.kind) {
                case StringMark::Kind::Fretted:
                    dots.circles.push_back(
                        {x, nut - (mark.fret - diagram.baseFret + 0.5) * fretGap, dotRadius});
                    break;
                case StringMark::Kind::Open:
                    strokes.circles.push_back({x, marksY, ringRadius});
                    break;
                case StringMark::Kind::Muted:
                    strokes.segments.push_back(
                        {x - crossHalf, marksY - crossHalf, x + crossHalf, marksY + crossHalf});
                    strokes.segments.push_back(
                        {x - crossHalf, marksY + crossHalf, x + crossHalf, marksY - crossHalf});
                    break;
                case StringMark::Kind::Text:
                    if (!mark.text.empty()) {
                        canvas.setFont(style.font, fretFontSize);
                        canvas.drawCentredString(x, marksY - 0.35 * fretFontSize, mark.text);
                    }
                    break;
            }
        }
    }
    canvas.figure(strokes, true, false);
    canvas.figure(dots, false, true);
}

}  // namespace quillbar
