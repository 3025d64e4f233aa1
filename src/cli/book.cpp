#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chart/renderer.h"
#include "chart/shown_chords.h"
#include "chart/songbook.h"
#include "chart/style.h"
#include "common/error.h"
#include "common/quote.h"
#include "common/text.h"
#include "document/document.h"
#include "document/song_music.h"
#include "document_io.h"
#include "formats/file_io.h"
#include "formats/formats.h"
#include "formats/song_sources.h"
#include "usage.h"
#include "verbs.h"

namespace quillbar::cli {

namespace {

namespace fs = std::filesystem;

struct BookRequest {
    std::string output;
    std::vector<std::string> songs;
    std::string list;
    std::string title;
    bool skipBad = false;
    bool fillVoicings = false;
    bool fitBeatWidth = false;  // no --beat-width: a song's wide bars narrow it
    Style style;                // a new editor's, changed by the options
    ChartView view;             // how chord names are shown, by the options
};

// The progress line: on a terminal only, one line overwritten in place and cleared at the end,
// so that whatever else goes to standard error starts on a clean line.
class ProgressLine {
  public:
    ProgressLine() : shown_(::isatty(STDERR_FILENO) == 1) {}
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    ~ProgressLine() { clear(); }

    void show(int pass, std::size_t done, std::size_t total, const std::string& path) {
        if (!shown_) {
            return;
        }
        std::string line = std::string(pass == 1 ? "Reading" : "Drawing") + " [" +
                           std::to_string(done) + "/" + std::to_string(total) + "] ";
        // A line longer than the terminal would wrap, and \r would go back to its last part.
        winsize size{};
        const std::size_t columns =
            ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
        const std::size_t room = columns > line.size() + 12 ? columns - line.size() - 1 : 10;
        line += excerpt(fs::path(path).filename().string(), room > 30 ? room - 25 : 5);
        std::cerr << "\r\033[K" << line << std::flush;
        dirty_ = true;
    }

    void clear() {
        if (dirty_) {
            std::cerr << "\r\033[K" << std::flush;
            dirty_ = false;
        }
    }

  private:
    bool shown_;
    bool dirty_ = false;
};

// The songs of a --list file: one path a line, blank lines skipped, a path relative to the
// list's own folder.
std::vector<std::string> readList(const std::string& list) {
    const std::string text = readFile(list);
    const fs::path folder = fs::path(list).parent_path();
    std::vector<std::string> songs;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.find_first_not_of(" \t") != std::string::npos) {
            const fs::path path(line);
            songs.push_back(path.is_absolute() || folder.empty() ? line : (folder / path).string());
        }
        start = end + 1;
    }
    return songs;
}

// Where the book goes while it is made: a temporary file beside OUTPUT, renamed over it at the
// end, or for standard output, a device or a pipe, an anonymous temporary file copied there.
// Until commit() nothing is written at OUTPUT, and a failure leaves nothing behind.
class BookFile {
  public:
    explicit BookFile(const std::string& output) : output_(output) {
        std::error_code error;
        const fs::file_status status = fs::status(output, error);
        if (output != "-" && fs::is_directory(status)) {
            throw Error("Cannot write " + output + ": it is a folder.");
        }
        if (output == "-" || (fs::exists(status) && !fs::is_regular_file(status))) {
            file_ = std::tmpfile();
            if (file_ == nullptr) {
                fail("Cannot make a temporary file");
            }
            return;
        }
        // A symbolic link stays a link: the file it leads to is replaced.
        target_ = fs::is_symlink(fs::symlink_status(output, error)) ? fs::weakly_canonical(output)
                                                                    : fs::path(output);
        std::string pattern =
            (target_.parent_path().empty() ? fs::path(".") : target_.parent_path()) /
            ".quillbar-book-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) {
            fail("Cannot write " + output);
        }
        temporary_ = pattern;
        file_ = ::fdopen(fd, "wb");
        if (file_ == nullptr) {
            ::close(fd);
            fail("Cannot write " + output);
        }
    }
    BookFile(const BookFile&) = delete;
    BookFile& operator=(const BookFile&) = delete;
    ~BookFile() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
        if (!temporary_.empty()) {
            ::unlink(temporary_.c_str());
        }
    }

    std::FILE* get() const { return file_; }

    void commit() {
        if (std::fflush(file_) != 0 || std::ferror(file_)) {
            fail("Cannot write " + output_);
        }
        if (temporary_.empty()) {
            copyOut();
            return;
        }
        struct stat existing {};
        mode_t mode = 0;
        if (::stat(target_.c_str(), &existing) == 0) {
            mode = existing.st_mode & 07777;
        } else {
            mode = ::umask(0);
            ::umask(mode);
            mode = 0666 & ~mode;
        }
        if (::fchmod(::fileno(file_), mode) != 0 || ::fsync(::fileno(file_)) != 0) {
            fail("Cannot write " + output_);
        }
        const int closed = std::fclose(file_);
        file_ = nullptr;
        if (closed != 0 || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
            fail("Cannot write " + output_);
        }
        temporary_.clear();
    }

  private:
    [[noreturn]] static void fail(const std::string& what) {
        throw Error(what + ": " + std::strerror(errno));
    }

    void copyOut() {
        std::FILE* out = stdout;
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> device(nullptr, std::fclose);
        if (output_ != "-") {
            device.reset(std::fopen(output_.c_str(), "wb"));
            if (!device) {
                fail("Cannot write " + output_);
            }
            out = device.get();
        }
        std::rewind(file_);
        char buffer[1 << 16];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file_)) > 0) {
            if (std::fwrite(buffer, 1, got, out) != got) {
                fail(output_ == "-" ? "Cannot write to standard output"
                                    : "Cannot write " + output_);
            }
        }
        if (std::ferror(file_) || std::fflush(out) != 0) {
            fail(output_ == "-" ? "Cannot write to standard output" : "Cannot write " + output_);
        }
        if (device && std::fclose(device.release()) != 0) {
            fail("Cannot write " + output_);
        }
    }

    std::string output_;
    fs::path target_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
};

void makeBook(BookRequest& request) {
    std::vector<std::string> songs = request.songs;
    if (!request.list.empty() && request.output != "-" &&
        isSameFile(request.list, request.output)) {
        throw Error("Cannot write " + request.output + ": it is the --list file.");
    }
    if (!request.list.empty()) {
        const std::vector<std::string> listed = readList(request.list);
        songs.insert(songs.end(), listed.begin(), listed.end());
    }
    if (songs.empty()) {
        throw UsageError("A book needs at least one SONG, given or in --list");
    }
    for (const std::string& song : songs) {
        if (song == "-") {
            // Each song is read twice: once to number the pages, once to draw them.
            throw UsageError("A book's songs cannot come from standard input: each is read twice");
        }
        if (request.output != "-" && isSameFile(song, request.output)) {
            throw Error("Cannot write " + request.output + ": it is one of the songs.");
        }
    }
    if (request.style.bottomMargin < Songbook::minimumBottomMargin()) {
        // The page numbers go in the bottom margin, below the chart.
        refuseOption("--margins", "needs a bottom margin of at least " +
                                      formatPlainNumber(Songbook::minimumBottomMargin()) +
                                      " mm for a book's page numbers, not " +
                                      formatPlainNumber(request.style.bottomMargin));
    }
    registerStyleFont(request.style);

    ProgressLine progressLine;
    // A playlist is cut into its songs here, without reading them: each is read when its turn
    // comes, as a song file is.
    std::vector<std::string> names;
    std::map<std::string, SongSource> sources;
    std::string playlist;
    for (const std::string& song : songs) {
        SongSources found;
        try {
            found = isLink(song) ? playlistSources(song, "the link") : songSources(song);
        } catch (const Error& error) {
            const std::string message = std::string(error.what()).starts_with(song)
                                            ? error.what()
                                            : song + ": " + error.what();
            if (!request.skipBad) {
                throw Error(message);
            }
            progressLine.clear();
            std::cerr << message << "\n";
            continue;
        }
        if (songs.size() == 1 && found.isPlaylist) {
            playlist = found.playlist;
        }
        for (SongSource& source : found.songs) {
            // The same song given twice is the same source; another with the same name (a file
            // called "list.html, song 2" beside list.html) gets a name of its own.
            std::string name = source.name;
            const auto other = [&sources, &source](const std::string& taken) {
                const auto found = sources.find(taken);
                return found != sources.end() &&
                       (found->second.path != source.path || found->second.link != source.link ||
                        found->second.index != source.index);
            };
            for (int copy = 2; other(name); ++copy) {
                name = source.name + " [" + std::to_string(copy) + "]";
            }
            sources.emplace(name, std::move(source));
            names.push_back(std::move(name));
        }
    }
    if (names.empty()) {
        throw Error("The book has no songs.");
    }
    const bool fill = request.fillVoicings;
    const ChartView& view = request.view;
    auto reader = [fill, &view, &progressLine, &sources](const std::string& name, bool again) {
        ReadResult read = readSource(sources.at(name));
        // What the chart cannot keep of a song is said once, on the first reading.
        if (!again && !read.report.empty()) {
            progressLine.clear();
            printReport(name, read.report);
        }
        if (fill) {
            fillVoicings(read.document);
        }
        // And what its chord names needed: the key they are read in, the voicings the capo
        // left as written.
        if (!again) {
            if (const Report notes = chordNameNotes(read.document, view); !notes.empty()) {
                progressLine.clear();
                printReport(name, notes);
            }
        }
        return std::move(read.document);
    };
    const auto progress = [&progressLine](int pass, std::size_t done, std::size_t total,
                                          const std::string& path) {
        progressLine.show(pass, done, total, path);
    };
    const auto skipped = [&progressLine](const std::string&, const std::string& message) {
        progressLine.clear();
        std::cerr << message << "\n";
    };

    BookFile file(request.output);
    // A book of one playlist is named after it, unless --title names it.
    const std::string title = request.title.empty() ? playlist : request.title;
    Songbook book(std::move(names), request.style, request.view,
                  {title, request.skipBad, request.fitBeatWidth}, reader);
    book.plan(progress, skipped);
    book.write(file.get(), progress);
    progressLine.clear();
    file.commit();
}

}  // namespace

void addBook(CLI::App& app) {
    CLI::App* verb = app.add_subcommand(
        "book", "Make one PDF of many songs, with contents, page numbers and bookmarks.");
    auto request = std::make_shared<BookRequest>();
    verb->add_option("OUTPUT", request->output, "the PDF file to write; - for standard output")
        ->required()
        ->type_name("");
    verb->add_option("SONG", request->songs,
                     "the songs, in order: " + formatList([](const Format& format) {
                         return format.reads();
                     }) + "; every song of a playlist, or of an irealb:// link itself")
        ->type_name("");
    verb->add_option("--title", request->title,
                     "the text of a title page (by default none, or the playlist's name for a "
                     "book of one playlist)")
        ->type_name("TEXT");
    verb->add_option("--list", request->list,
                     "a file of more songs, one path a line, relative to its folder")
        ->type_name("FILE");
    verb->add_flag("--skip-bad", request->skipBad,
                   "leave out the songs that cannot be read or drawn, naming each on standard "
                   "error, instead of stopping");
    verb->add_flag("--fill-voicings", request->fillVoicings,
                   "give chords that have no voicings a guitar and a piano voicing from the "
                   "built-in table");
    addPageOptions(*verb, request->style);
    addNameOptions(*verb, request->view);
    verb->final_callback([request, verb] {
        request->fitBeatWidth = verb->count("--beat-width") == 0;
        makeBook(*request);
    });
}

}  // namespace quillbar::cli
