#pragma once

// A book of songs in one PDF: an optional title page, the contents, then every song from a new
// page, drawn exactly as it renders alone, with the page number in the bottom margin, and a
// bookmark for each song. Songs are read, laid out and drawn one at a time in two passes (the
// first learns each song's title and length, the second draws), so that only the contents stay
// in memory, and the PDF goes to a file as it is made.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "chart/style.h"
#include "document/document.h"

namespace quillbar {

struct SongbookEntry {
    std::string path;   // as given
    std::string title;  // the song's, or its file name without extension when it has none
    int firstPage = 0;  // counted from the book's first page, 1 up
    int pages = 0;
};

struct SongbookOptions {
    std::string title;     // of the title page; no title page when empty
    bool skipBad = false;  // leave out the songs that cannot be read or drawn, else stop
    // Draw a song whose widest bars do not fit across the page at the style's beat width at the
    // widest one that holds them (fitBeatWidth), instead of refusing it.
    bool fitBeatWidth = false;
};

class Songbook {
  public:
    // Reads one song; `again` is true on the second reading, which should report nothing the
    // first did not. Throws Error.
    using Reader = std::function<Document(const std::string& path, bool again)>;
    // Told of each song as its turn comes: the pass (1 reads and lays out, 2 draws), the song's
    // place from 1, the number of songs, its path.
    using Progress =
        std::function<void(int pass, std::size_t done, std::size_t total, const std::string& path)>;
    // Told of each song left out with skipBad: its path and "<path>: <reason>".
    using Skipped = std::function<void(const std::string& path, const std::string& message)>;

    // Every song is drawn with `style` and `view`. Throws Error when the bottom margin leaves no
    // room for the page numbers.
    Songbook(std::vector<std::string> paths, const Style& style, const ChartView& view,
             SongbookOptions options, Reader reader);

    // The first pass: reads and lays out every song, one at a time, keeping its title and page
    // count, and numbers the pages. A song that cannot be read or drawn throws Error
    // "<path>: <reason>", unless skipBad, when `skipped` is told and the song left out. Throws
    // Error too when no song is left.
    void plan(const Progress& progress = {}, const Skipped& skipped = {});

    // The second pass, after plan(): writes the whole book to `out`. A song that no longer reads
    // or lays out as it did in plan() throws Error naming it, whatever skipBad says.
    void write(std::FILE* out, const Progress& progress = {}) const;

    const std::vector<SongbookEntry>& entries() const { return entries_; }
    int titlePages() const { return options_.title.empty() ? 0 : 1; }
    int contentsPages() const { return contentsPages_; }
    int pageCount() const { return pageCount_; }
    // The least bottom margin, in millimetres, that holds the page numbers.
    static double minimumBottomMargin();
    // How many contents entries a page holds.
    int entriesPerContentsPage() const;

  private:
    Style styleFor(const Document& document) const;

    std::vector<std::string> paths_;
    Style style_;
    ChartView view_;
    SongbookOptions options_;
    Reader reader_;
    std::vector<SongbookEntry> entries_;
    int contentsPages_ = 0;
    int pageCount_ = 0;
};

}  // namespace quillbar
