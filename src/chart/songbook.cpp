#include "chart/songbook.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include "chart/renderer.h"
#include "common/error.h"
#include "common/quote.h"
#include "common/text.h"
#include "common/utf8.h"
#include "common/version.h"
#include "layout/canvas.h"
#include "layout/page_counter.h"
#include "layout/paragraph.h"
#include "layout/pdf_canvas.h"

namespace quillbar {

namespace {

// The page number sits in the middle of the bottom margin, below the chart's frame, so that a
// song's page is its chart untouched. The margin must hold the number's height with some air.
constexpr double footerFontSize = 10;
constexpr double minimumFooterRoom = 12;  // points
// The contents: a heading, then one line a song, title on the left and its page on the right.
constexpr double headingLeadingRatio = 1.25;
constexpr double entryLeadingRatio = 1.6;
constexpr double titlePageFontRatio = 1.5;  // of the style's title size

// The book's PDF canvas: it knows the number of the page it is on and, on song pages, draws that
// number in the footer as the page ends, whoever ends it (the flow between a song's pages, the
// book between songs).
class BookCanvas : public layout::PdfCanvas {
  public:
    BookCanvas(const layout::PageTemplate& page, const std::string& font,
               const layout::PdfMetadata& metadata, std::FILE* out)
        : PdfCanvas(page.pageWidth, page.pageHeight, metadata, out),
          pageWidth_(page.pageWidth),
          baseline_(page.frame.y / 2 - 0.35 * footerFontSize),
          font_(font) {}

    // Opens the book's next page (the first page is open from the start); `footer` says whether
    // it shows its number.
    void nextPage(bool footer) {
        if (started_) {
            showPage();
        }
        started_ = true;
        footer_ = footer;
    }
    int page() const { return page_; }

    void showPage() override {
        endPage();
        PdfCanvas::showPage();
        ++page_;
    }

    void finishBook() {
        endPage();
        finish();
    }

  private:
    void endPage() {
        if (!footer_) {
            return;
        }
        saveState();
        setFillColor(layout::Color::Black);
        setFont(font_, footerFontSize);
        drawCentredString(pageWidth_ / 2, baseline_, std::to_string(page_));
        restoreState();
    }

    double pageWidth_;
    double baseline_;
    std::string font_;
    bool started_ = false;
    bool footer_ = false;
    int page_ = 1;
};

// "<path>: <reason>", unless the reason already starts with the path, as a reader's
// "songs/song.qbml, line 3: ..." does.
std::string aboutSong(const std::string& path, const std::string& reason) {
    if (!path.empty() && reason.rfind(path, 0) == 0) {
        return reason;
    }
    return path + ": " + reason;
}

// A song's title as the contents and bookmarks show it: on one line, at most 200 characters, or
// the file's name when it has none.
std::string entryTitle(const Document& document, const std::string& path) {
    constexpr std::size_t limit = 200;
    std::string title = excerpt(document.title, std::string::npos);
    if (title.empty()) {
        title = excerpt(std::filesystem::path(path).stem().string(), std::string::npos);
    }
    std::size_t at = 0;
    for (std::size_t count = 0; at < title.size() && count < limit; ++count) {
        char32_t cp = 0;
        const std::size_t length = utf8::decodeOne(title, at, cp);
        at += length == 0 ? 1 : length;
    }
    return at < title.size() ? title.substr(0, at) + "\u2026" : title;
}

// The longest start of `text` that fits `width` on the canvas, with an ellipsis when cut.
std::string fitted(const layout::Canvas& canvas, const std::string& text, double width) {
    if (canvas.stringWidth(text) <= width) {
        return text;
    }
    std::vector<std::size_t> ends;  // byte offsets after each character
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t length = utf8::decodeOne(text, i, cp);
        i += length == 0 ? 1 : length;
        ends.push_back(i);
    }
    // The longest prefix that fits with its ellipsis, found by bisection: widths grow with the
    // prefix (near enough: shaping can only shift them by a hair).
    std::size_t low = 0;
    std::size_t high = ends.size();
    while (low < high) {
        const std::size_t mid = (low + high + 1) / 2;
        if (canvas.stringWidth(text.substr(0, ends[mid - 1]) + "\u2026") <= width) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return (low == 0 ? std::string() : text.substr(0, ends[low - 1])) + "\u2026";
}

struct ContentsGeometry {
    double headingSize;
    double headingLeading;
    double entrySize;
    double entryLeading;
    int perPage;
};

ContentsGeometry contentsGeometry(const Style& style, const layout::Frame& frame) {
    ContentsGeometry g{};
    g.headingSize = style.titleFontSize;
    g.headingLeading = headingLeadingRatio * g.headingSize;
    g.entrySize = style.creditsFontSize;
    g.entryLeading = entryLeadingRatio * g.entrySize;
    g.perPage =
        static_cast<int>(std::floor((frame.height - 2 * g.headingLeading) / g.entryLeading + 1e-9));
    return g;
}

layout::ParagraphStyle titlePageStyle(const Style& style) {
    layout::ParagraphStyle paragraph;
    paragraph.name = "Book title";
    paragraph.fontName = style.font;
    paragraph.fontSize = titlePageFontRatio * style.titleFontSize;
    paragraph.leading = style.lineSpacing * paragraph.fontSize;
    paragraph.alignment = layout::Alignment::Centre;
    return paragraph;
}

// The title, wrapped and centred, its top a third of the way down the frame.
void drawTitlePage(layout::Canvas& canvas, const layout::PageTemplate& page, const Style& style,
                   const std::string& title) {
    layout::Paragraph paragraph(title, titlePageStyle(style));
    const layout::Size size = paragraph.wrap(page.frame.width, page.frame.height);
    const double frameTop = page.frame.y + page.frame.height;
    const double top = std::max(frameTop - page.frame.height / 3, page.frame.y + size.height);
    canvas.saveState();
    canvas.translate(page.frame.x, top - size.height);
    paragraph.draw(canvas);
    canvas.restoreState();
}

void drawContentsPage(layout::Canvas& canvas, const layout::PageTemplate& page, const Style& style,
                      const std::vector<SongbookEntry>& entries, std::size_t first) {
    const layout::Frame& frame = page.frame;
    const ContentsGeometry g = contentsGeometry(style, frame);
    canvas.saveState();
    canvas.setFillColor(layout::Color::Black);
    double y = frame.y + frame.height - 0.8 * g.headingLeading;
    canvas.setFont(style.font, g.headingSize);
    canvas.drawString(frame.x, y, "Contents");
    y -= g.headingLeading;
    canvas.setFont(style.font, g.entrySize);
    const double right = frame.x + frame.width;
    const double gap = 0.5 * g.entrySize;
    const std::string leader = " .";
    const double leaderWidth = canvas.stringWidth(leader);
    const std::size_t last = std::min(entries.size(), first + static_cast<std::size_t>(g.perPage));
    for (std::size_t i = first; i < last; ++i) {
        y -= g.entryLeading;
        const std::string number = std::to_string(entries[i].firstPage);
        const double numberWidth = canvas.stringWidth(number);
        const std::string title =
            fitted(canvas, entries[i].title, frame.width - numberWidth - 2 * gap);
        const double titleWidth = canvas.stringWidth(title);
        canvas.drawString(frame.x, y, title);
        canvas.drawString(right - numberWidth, y, number);
        // Dot leaders between the two, set right against the number.
        const double room = frame.width - titleWidth - numberWidth - 2 * gap;
        const int dots = leaderWidth > 0 ? static_cast<int>(room / leaderWidth) : 0;
        if (dots > 0) {
            std::string leaders;
            for (int d = 0; d < dots; ++d) {
                leaders += leader;
            }
            canvas.drawString(right - numberWidth - gap - dots * leaderWidth, y, leaders);
        }
    }
    canvas.restoreState();
}

}  // namespace

Songbook::Songbook(std::vector<std::string> paths, const Style& style, const ChartView& view,
                   SongbookOptions options, Reader reader)
    : paths_(std::move(paths)),
      style_(style),
      view_(view),
      options_(std::move(options)),
      reader_(std::move(reader)) {
    if (style_.bottomMargin < minimumBottomMargin()) {
        throw Error("A songbook needs a bottom margin of at least " +
                    formatPlainNumber(minimumBottomMargin()) + " mm for its page numbers, not " +
                    formatPlainNumber(style_.bottomMargin) + " mm.");
    }
}

Style Songbook::styleFor(const Document& document) const {
    return options_.fitBeatWidth ? fitBeatWidth(style_, document) : style_;
}

double Songbook::minimumBottomMargin() {
    // In tenths of a millimetre, rounded up, so that the figure a message gives is enough.
    return std::ceil(minimumFooterRoom / mm * 10) / 10;
}

int Songbook::entriesPerContentsPage() const {
    return contentsGeometry(style_, pageTemplate(style_).frame).perPage;
}

void Songbook::plan(const Progress& progress, const Skipped& skipped) {
    entries_.clear();
    const layout::PageTemplate page = pageTemplate(style_);
    if (!options_.title.empty()) {
        layout::Paragraph title(options_.title, titlePageStyle(style_));
        if (title.wrap(page.frame.width, page.frame.height).height > page.frame.height) {
            throw Error("The book's title does not fit on its page.");
        }
    }
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        const std::string& path = paths_[i];
        if (progress) {
            progress(1, i + 1, paths_.size(), path);
        }
        try {
            const Document document = reader_(path, false);
            layout::PageCounter counter;
            Renderer(document, styleFor(document), view_).draw(counter);
            entries_.push_back({path, entryTitle(document, path), 0, counter.pages()});
        } catch (const Error& error) {
            const std::string message = aboutSong(path, error.what());
            if (!options_.skipBad) {
                throw Error(message);
            }
            if (skipped) {
                skipped(path, message);
            }
        }
    }
    if (entries_.empty()) {
        throw Error("The book has no songs.");
    }
    const int perPage = entriesPerContentsPage();
    if (perPage < 1) {
        throw Error("The page leaves no room for the contents.");
    }
    const auto count = static_cast<int>(entries_.size());
    contentsPages_ = (count + perPage - 1) / perPage;
    int next = titlePages() + contentsPages_ + 1;
    for (SongbookEntry& entry : entries_) {
        entry.firstPage = next;
        next += entry.pages;
    }
    pageCount_ = next - 1;
}

void Songbook::write(std::FILE* out, const Progress& progress) const {
    if (entries_.empty()) {
        throw Error("The book has not been planned.");
    }
    const layout::PageTemplate page = pageTemplate(style_);
    BookCanvas canvas(page, style_.font, {options_.title, std::string(appName) + " " + version},
                      out);
    if (!options_.title.empty()) {
        canvas.nextPage(false);
        drawTitlePage(canvas, page, style_, options_.title);
    }
    const auto perPage = static_cast<std::size_t>(entriesPerContentsPage());
    for (std::size_t first = 0; first < entries_.size(); first += perPage) {
        canvas.nextPage(false);
        drawContentsPage(canvas, page, style_, entries_, first);
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const SongbookEntry& entry = entries_[i];
        if (progress) {
            progress(2, i + 1, entries_.size(), entry.path);
        }
        canvas.nextPage(true);
        try {
            const Document document = reader_(entry.path, true);
            Renderer(document, styleFor(document), view_).draw(canvas);
        } catch (const Error& error) {
            throw Error(aboutSong(entry.path, error.what()));
        }
        // The contents already promise where the next song starts.
        if (canvas.page() != entry.firstPage + entry.pages - 1) {
            throw Error(entry.path + ": the song changed while the book was being made.");
        }
    }
    for (const SongbookEntry& entry : entries_) {
        canvas.addOutline(entry.title, entry.firstPage);
    }
    canvas.finishBook();
}

}  // namespace quillbar
