#pragma once

// Charts written to files, for the command line and the editor alike: the chart made in memory in
// one of the output formats of the format table (a PDF, or a picture a page), then written all or
// nothing.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "chart/style.h"
#include "document/document.h"
#include "formats/formats.h"

namespace quillbar {

// The chart format an output's extension names, in any letter case: PNG or SVG pictures, and
// a PDF for any other name.
const Format& chartFormatOf(const std::filesystem::path& output);

// The rendering formats a chart is exported in (PDF, PNG, SVG), in the table's order.
std::vector<const Format*> chartFormats();

// One file of an export: where it goes and all its bytes.
struct ExportFile {
    std::filesystem::path path;
    std::string bytes;
};

struct ExportOptions {
    double dpi = 150;  // of a PNG
    int onlyPage = 0;  // of pictures: the one page (from 1) to make, at the output itself; 0: all
    // When given, the pages of pictures are counted first and this is called as each is done.
    std::function<void(int done, int total)> progress;
};

// The chart of the document, drawn with `style` and `view`, in `format`, one of chartFormats(), as
// the files to write for `output`: one PDF; or one picture a page, at the output itself for a
// chart of one page (or options.onlyPage), else at "name-1.png", "name-2.png" ... beside it.
// Nothing is written. Throws Error for what cannot be drawn and for a page past the chart's end.
std::vector<ExportFile> exportChart(const Document& document, const Style& style,
                                    const ChartView& view, const Format& format,
                                    const std::filesystem::path& output,
                                    const ExportOptions& options = {});

// How one file is written; writeFileAtomically unless a program writes some paths its own way
// (the command line's "-" for standard output).
using FileWriter = std::function<void(const std::filesystem::path&, std::string_view)>;

// Writes every file or, when one cannot be written, removes those this call created and throws
// that file's Error. A file that existed is replaced; written atomically, each is old or new,
// never cut short.
void writeAllOrNothing(const std::vector<ExportFile>& files, const FileWriter& write);
void writeAllOrNothing(const std::vector<ExportFile>& files);

}  // namespace quillbar
