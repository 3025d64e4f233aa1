#include "chart/guitar_chart.h"

#include <cmath>

#include "chart/write_text.h"
#include "common/error.h"
#include "layout/canvas.h"

namespace quillbar {

GuitarChart::GuitarChart(const Style& style, const std::vector<ChordPtr>& chordList,
                         const std::vector<std::string>& sounding)
    : style(style), spaceAfter_(style.separatorSize) {
    for (std::size_t i = 0; i < chordList.size(); ++i) {
        if (chordList[i]->voicings.contains(Instrument::Guitar)) {
            guitarChordList.push_back(chordList[i]);
            if (!sounding.empty()) {
                soundingNames.push_back(sounding.at(i));
            }
        }
    }
}

void GuitarChart::checkVoicings(const std::vector<ChordPtr>& chordList) {
    for (const ChordPtr& chord : chordList) {
        const VoicingList* marks = chord->voicings.find(Instrument::Guitar);
        if (marks != nullptr && marks->size() != 6) {
            throw Error("The guitar voicing of chord " + chord->name + " does not have six marks.");
        }
    }
}

layout::Size GuitarChart::wrap(double availWidth, double) {
    const double columns = std::floor((availWidth - chartMargin - stringHzGap) / stringHzSp);
    if (!(columns >= 1)) {
        throw Error(
            "The page is too narrow for the guitar chart: it needs a frame at least "
            "35 mm wide.");
    }
    nChords = columns > 1e6 ? 1000000 : static_cast<int>(columns);
    checkVoicings(guitarChordList);
    oneHeight = stringHeight * rows();
    const int n = static_cast<int>(guitarChordList.size());
    const double left = chartMargin + stringHzGap;
    if (n <= nChords) {
        width = left + stringHzSp * n;
        height = oneHeight;
    } else {
        const int groups = (n + nChords - 1) / nChords;
        width = left + stringHzSp * nChords;
        height = oneHeight * groups + stringHeight * (n / nChords);
    }
    return {width, height};
}

std::vector<std::vector<ChordPtr>> GuitarChart::splitChordList(const std::vector<ChordPtr>& list,
                                                               int n) {
    std::vector<std::vector<ChordPtr>> groups;
    for (std::size_t start = 0; start < list.size(); start += static_cast<std::size_t>(n)) {
        const std::size_t end = std::min(list.size(), start + static_cast<std::size_t>(n));
        groups.emplace_back(list.begin() + static_cast<std::ptrdiff_t>(start),
                            list.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return groups;
}

void GuitarChart::draw(layout::Canvas& canvas) {
    static const char* const labels[] = {"e", "B", "G", "D", "A", "E", "Name", "Sounds"};
    const layout::Font& font = layout::FontRegistry::instance().get(style.font);
    const auto groups = splitChordList(guitarChordList, nChords);
    for (std::size_t k = 0; k < groups.size(); ++k) {
        const auto& group = groups[k];
        const std::size_t first = k * static_cast<std::size_t>(nChords);
        const double groupTop = height - static_cast<double>(k) * (oneHeight + stringHeight);
        for (int i = 0; i < rows(); ++i) {
            const double rowTop = groupTop - i * stringHeight;
            const double segmentY = rowTop - stringHeight / 2;
            writeText(canvas, style, labels[i], fontSize, rowTop, width, Align::Right, chartMargin);
            // The string row shows the voicing from its end: row 0 (high e) the sixth mark.
            const auto textOf = [&](std::size_t j) -> const std::string& {
                const Chord& chord = *group[j];
                if (i > nStrings) {
                    return soundingNames[first + j];
                }
                return i == nStrings ? chord.name
                                     : (*chord.voicings.find(Instrument::Guitar))[5 - i];
            };
            const auto centreOf = [&](std::size_t j) {
                return chartMargin + stringHzSp * (static_cast<double>(j) + 0.5);
            };
            for (std::size_t j = 0; j < group.size(); ++j) {
                const double centre = centreOf(j);
                const double halfWidth = font.width(textOf(j), fontSize) / 2;
                if (j == 0) {
                    canvas.line(chartMargin + stringHzGap, segmentY,
                                centre - halfWidth - stringHzGap, segmentY);
                } else {
                    const double before =
                        centreOf(j - 1) + font.width(textOf(j - 1), fontSize) / 2 + stringHzGap;
                    canvas.line(before, segmentY, centre - halfWidth - stringHzGap, segmentY);
                }
                if (j == group.size() - 1) {
                    canvas.line(centre + halfWidth + stringHzGap, segmentY, centre + stringHzSp / 2,
                                segmentY);
                }
                writeText(canvas, style, textOf(j), fontSize, rowTop, width, Align::Centre, centre);
            }
        }
    }
}

}  // namespace quillbar
