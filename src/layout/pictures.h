#pragma once

// Charts as pictures: where each page's picture goes, and the drawing of a chart's pages as PNG
// or SVG files in memory.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quillbar::layout {

class Canvas;

enum class ChartFormat { Pdf, Png, Svg };

// Where page `page` (from 1) of `pageCount` goes: `output` itself for a one-page chart, else
// "name-<page>.ext" beside it.
std::filesystem::path pagePicturePath(const std::filesystem::path& output, int page, int pageCount);

struct PictureOptions {
    double dpi = 150;   // PNG only
    int onlyPage = 0;   // from 1; 0 for every page
    std::string title;  // SVG only: each picture's title
    // Called with each page's number once it is drawn.
    std::function<void(int)> pageDone;
};

struct Pictures {
    std::vector<std::string> files;  // every page's, or the one page asked for if there is one
    int pageCount = 0;               // the chart's, whatever was kept
};

// Draws a chart of pages of the given size through `draw`, which lays it out on the canvas it is
// given, as PNG or SVG files. Throws Error.
Pictures drawPictures(ChartFormat format, double pageWidth, double pageHeight,
                      const PictureOptions& options, const std::function<void(Canvas&)>& draw);

}  // namespace quillbar::layout
