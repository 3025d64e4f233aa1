#pragma once

// Turns a document, a style and a chart view into a PDF chart: the title block, the voicing charts,
// and for each section a heading and its beat grid, flowed into one frame per page.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "chart/block_map.h"
#include "chart/style.h"
#include "common/report.h"
#include "document/document.h"
#include "layout/flow.h"
#include "layout/layout_item.h"

namespace quillbar {

// The heading of a section: its name, and its own time signature ("Bridge (3/4)") where it has
// one that differs from the song's `songBeats`.
std::string sectionHeading(const Section& section, int songBeats);

// True when a chord of the list has a voicing for the instrument.
bool instChartCheck(const std::vector<ChordPtr>& cL, Instrument inst);

// The tempo line: "♩ = {tempo} bpm", then the song's key and capo when it has them
// ("♩ = 120 bpm   Key: E♭   Capo 3"), in the "Tempo" paragraph style, one leading high. Without a
// tempo (an empty one) the line holds the key and capo alone.
class Tempo : public layout::LayoutItem {
  public:
    Tempo(std::string tempo, const layout::ParagraphStyle& paraStyle,
          std::optional<music::Key> key = std::nullopt, std::optional<int> capo = std::nullopt);

    layout::Size wrap(double availWidth, double availHeight) override;
    void draw(layout::Canvas& canvas) override;
    double minimumHeight() const override { return leading; }
    std::string describe() const override { return "the tempo line"; }

    std::string tempo;
    std::string text;
    double fontSize;
    std::string fontName;
    double leading;
    double width = 0;
    double height = 0;
};

// The page a style gives every chart: its size, and the frame inside the margins.
layout::PageTemplate pageTemplate(const Style& style);

// Renders the window's document with its style and chart view, all held by reference: every render
// sees their current values, and rendering changes none of them. Errors reach the caller. Renders
// may run on several threads at once (see FontRegistry).
class Renderer {
  public:
    Renderer(const Document& document, const Style& style, const ChartView& view = defaultChartView)
        : document(document), style(style), view(view) {}

    // Writes the PDF file atomically: a failed render leaves no file behind.
    void savePDF(const std::filesystem::path& pathToPDF) const;
    // Fills `stream` with the PDF; `blocks`, when given, with where each block was drawn.
    void savePDF(std::string& stream, BlockMap* blocks = nullptr) const;
    std::string stream() const;

    // What one render lays out.
    layout::ItemList items() const;
    // Lays the chart out on any canvas whose first page is open; `blocks`, when given, gets
    // where each block was drawn.
    void draw(layout::Canvas& canvas, BlockMap* blocks = nullptr) const;

    const Document& document;
    const Style& style;
    const ChartView& view;
};

}  // namespace quillbar
