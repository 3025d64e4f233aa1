#pragma once

// Page and type settings of a chart, the page sizes and units the editor offers, and the
// paragraph styles of the title block and headings; beside them, the chart view: how a chart
// shows chord names.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "layout/paragraph.h"
#include "music/chord_names.h"

namespace quillbar {

class Document;

inline constexpr double mm = 72.0 / 25.4;  // points in a millimetre

struct PageSize {
    double width = 0;   // points
    double height = 0;  // points
    friend bool operator==(const PageSize&, const PageSize&) = default;
};

// What a chart of a song played with a capo names: each chord as it sounds with its shape's name
// after it, or the shapes only (the guitarist's own part).
enum class CapoNames { Both, Shapes };

// How the guitar chart draws the voicings: as chord boxes (a fretboard a chord, dots on the frets)
// or as lines of tablature (a row a string, the fret numbers along it).
enum class GuitarChartStyle { Boxes, Lines };

// How a chart shows chord names, and which with a capo: a way of reading the song, never a change
// of it, and no page setting either. It goes beside the style to whatever draws or describes a
// chart; the editor keeps it out of the history of changes.
struct ChartView {
    music::NameStyle names = music::NameStyle::Written;
    CapoNames capoNames = CapoNames::Both;

    friend bool operator==(const ChartView&, const ChartView&) = default;
};

// The names as written, the sounding and the shape names with a capo.
inline constexpr ChartView defaultChartView{};

// Created with designated initializers for what differs from the defaults; the separator is
// five units of the unit given at creation.
struct Style {
    double unit = mm;  // points per unit of the beat width
    PageSize pageSize{210 * mm, 297 * mm};
    double leftMargin = 10;  // margins are millimetres, whatever the unit
    double topMargin = 10;
    double rightMargin = 10;
    double bottomMargin = 10;
    std::string font = "FreeSans";
    double lineSpacing = 1.15;
    double unitWidth = 10;  // the beat width, in units
    bool useIncludedFont = true;
    double separatorSize = 5 * unit;
    double titleFontSize = 24;
    double subtitleFontSize = 18;
    double creditsFontSize = 12;
    double tempoFontSize = 12;
    double headingFontSize = 18;
    double notesFontSize = 12;
    double chordNameFontSize = 18;
    double beatsFontSize = 12;
    GuitarChartStyle guitarChart = GuitarChartStyle::Boxes;

    friend bool operator==(const Style&, const Style&) = default;
};

template <typename Value>
using OrderedDict = std::vector<std::pair<std::string, Value>>;

inline const OrderedDict<PageSize> pageSizeDict = {
    {"A4", {210 * mm, 297 * mm}},
    {"A5", {148 * mm, 210 * mm}},
    {"Letter", {612, 792}},
    {"Legal", {612, 1008}},
};

inline const OrderedDict<double> unitDict = {
    {"mm", mm}, {"cm", 72 / 2.54}, {"inch", 72}, {"point", 1}, {"pica", 12},
};

// The command line's words for CapoNames.
inline const OrderedDict<CapoNames> capoNamesDict = {
    {"both", CapoNames::Both},
    {"shapes", CapoNames::Shapes},
};

// The command line's words for GuitarChartStyle.
inline const OrderedDict<GuitarChartStyle> guitarChartDict = {
    {"boxes", GuitarChartStyle::Boxes},
    {"lines", GuitarChartStyle::Lines},
};

// The entry named `name`, or nullptr.
template <typename Value>
const Value* lookup(const OrderedDict<Value>& dict, std::string_view name) {
    for (const auto& [key, value] : dict) {
        if (key == name) {
            return &value;
        }
    }
    return nullptr;
}

// The page settings' one rule: a beat width must leave room for two bars of `beatsToBar` beats
// across the frame. Says why `beat` does not, naming the largest width that does; empty when it
// fits.
std::string beatWidthOutOfRange(const Style& style, int beatsToBar, double beat);

// The style for a song when no beat width was chosen for it: the same, or, when two of the song's
// widest bars do not fit across the frame, the widest beat width (to a hundredth of the unit) that
// holds them. A playlist's songs in 12/8 fit the page this way.
Style fitBeatWidth(const Style& style, const Document& document);

using StyleSheet = std::map<std::string, layout::ParagraphStyle, std::less<>>;

// "Master", "Title", "Subtitle", "Credits", "Tempo" and "Heading", from the style as it is now.
StyleSheet getStyleSheet(const Style& style);

}  // namespace quillbar
