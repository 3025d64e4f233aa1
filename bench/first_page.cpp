// From starting the editor to its first page of the chart inked on the screen: runs the editor on
// the X server of DISPLAY (an Xvfb of its own) with a long chart, again and again, each time with
// settings of its own, and watches what the server shows until the first page holds the chart's
// ink. What it measures is what a user sees, not what the program says of itself.
//
//     first_page [--runs N] [--sections S] EDITOR...
//     first_page --write FILE [--sections S]      (only writes the chart, to look at it)
//
// A first run finds where the first page is: once the window has settled, the longest line of
// the page's grey border, and the ink inside it. Each timed run then reads that part of the screen
// (shared memory, about a millisecond a look) until half of that ink is there, the moment the
// page's image is painted; the page is painted at once, so any share between a little and all of it
// gives the same moment. Several editors (before and after a change) take turns run by run.
// Prints every run and each editor's median.

#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "documents.h"
#include "formats/formats.h"

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "first_page: %s\n", message.c_str());
    std::exit(1);
}

// A folder of its own, removed at the end.
class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "first-page-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            fail("no temporary folder");
        }
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Pixels of one look at the screen, 0xRRGGBB.
struct Frame {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

int grey(std::uint32_t pixel) {
    return static_cast<int>(((pixel >> 16 & 0xff) + (pixel >> 8 & 0xff) + (pixel & 0xff)) / 3);
}

// Ink: the dark pixels of the chart's lines and text.
int inkIn(const Frame& frame, const Rect& inside) {
    int ink = 0;
    for (int y = inside.y; y < inside.y + inside.height; ++y) {
        for (int x = inside.x; x < inside.x + inside.width; ++x) {
            ink += grey(frame.at(x, y)) < 128;
        }
    }
    return ink;
}

class ScreenReader {
  public:
    ScreenReader() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_) != 0) {
            fail("cannot open the X display (is DISPLAY set to a running Xvfb?)");
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        root_ = screen->root;
        width_ = screen->width_in_pixels;
        height_ = screen->height_in_pixels;
        xcb_shm_query_version_reply_t* shm =
            xcb_shm_query_version_reply(connection_, xcb_shm_query_version(connection_), nullptr);
        if (shm == nullptr) {
            fail("the X server has no MIT-SHM");
        }
        std::free(shm);
    }
    ~ScreenReader() {
        release();
        xcb_disconnect(connection_);
    }
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    // The whole screen, read the slow way.
    Frame whole() {
        xcb_get_image_reply_t* reply =
            xcb_get_image_reply(connection_,
                                xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, 0, 0,
                                              static_cast<std::uint16_t>(width_),
                                              static_cast<std::uint16_t>(height_), ~0u),
                                nullptr);
        if (reply == nullptr) {
            fail("cannot read the screen");
        }
        const int length = xcb_get_image_data_length(reply);
        if (reply->depth != 24 || length != width_ * height_ * 4) {
            fail("the screen is not 24-bit RGB in 32-bit pixels");
        }
        Frame frame{width_, height_, {}};
        frame.pixels.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
        std::memcpy(frame.pixels.data(), xcb_get_image_data(reply),
                    static_cast<std::size_t>(length));
        std::free(reply);
        for (std::uint32_t& pixel : frame.pixels) {
            pixel &= 0xffffff;
        }
        return frame;
    }

    // Prepares fast looks at one part of the screen, through memory shared with the server.
    void watch(const Rect& rect) {
        release();
        rect_ = rect;
        const std::size_t bytes =
            static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height) * 4;
        shmid_ = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (shmid_ < 0) {
            fail("no shared memory");
        }
        memory_ = static_cast<const std::uint32_t*>(shmat(shmid_, nullptr, SHM_RDONLY));
        segment_ = xcb_generate_id(connection_);
        xcb_shm_attach(connection_, segment_, static_cast<std::uint32_t>(shmid_), 0);
        xcb_flush(connection_);
    }
    // Ink in the watched part as it is now.
    int inkNow() {
        xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(
            connection_,
            xcb_shm_get_image(connection_, root_, static_cast<std::int16_t>(rect_.x),
                              static_cast<std::int16_t>(rect_.y),
                              static_cast<std::uint16_t>(rect_.width),
                              static_cast<std::uint16_t>(rect_.height), ~0u,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, segment_, 0),
            nullptr);
        if (reply == nullptr) {
            fail("cannot read the screen through shared memory");
        }
        std::free(reply);
        int ink = 0;
        const std::size_t count =
            static_cast<std::size_t>(rect_.width) * static_cast<std::size_t>(rect_.height);
        for (std::size_t i = 0; i < count; ++i) {
            ink += grey(memory_[i]) < 128;
        }
        return ink;
    }

  private:
    void release() {
        if (memory_ != nullptr) {
            xcb_shm_detach(connection_, segment_);
            xcb_flush(connection_);
            shmdt(memory_);
            shmctl(shmid_, IPC_RMID, nullptr);
            memory_ = nullptr;
        }
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    int width_ = 0, height_ = 0;
    int shmid_ = -1;
    xcb_shm_seg_t segment_ = 0;
    const std::uint32_t* memory_ = nullptr;
    Rect rect_;
};

// The editor on the chart, with settings of its own (a window of the default size, no recent
// documents) and its output silenced.
class Editor {
  public:
    Editor(const std::string& program, const std::string& chart) {
        std::fflush(stdout);
        start_ = Clock::now();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            ::execl(program.c_str(), program.c_str(), chart.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~Editor() {
        ::kill(pid_, SIGTERM);
        for (int wait = 0; wait < 100; ++wait) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    double secondsSinceStart(Clock::time_point when) const {
        return std::chrono::duration<double>(when - start_).count();
    }
    bool running() const { return ::waitpid(pid_, nullptr, WNOHANG) == 0; }

  private:
    TempDir config_;
    Clock::time_point start_;
    pid_t pid_ = -1;
};

// The first page on a settled screen: the longest run of the page border's grey across the
// screen is its top edge; its left edge runs down from there to the bottom of the view.
std::optional<Rect> findFirstPage(const Frame& frame) {
    const std::uint32_t border = 0x969696;  // the viewer's page frame, (150, 150, 150)
    Rect best;
    for (int y = 0; y < frame.height; ++y) {
        int x = 0;
        while (x < frame.width) {
            if (frame.at(x, y) != border) {
                ++x;
                continue;
            }
            const int from = x;
            while (x < frame.width && frame.at(x, y) == border) {
                ++x;
            }
            if (x - from > best.width) {
                best = {from, y, x - from, 0};
            }
        }
    }
    if (best.width < 100) {
        return std::nullopt;
    }
    int bottom = best.y;
    while (bottom + 1 < frame.height && frame.at(best.x, bottom + 1) == border) {
        ++bottom;
    }
    best.height = bottom - best.y + 1;
    // Inside the frame, away from it.
    return Rect{best.x + 2, best.y + 2, best.width - 4, best.height - 4};
}

// Where the first page is and how much ink it holds once the editor has settled: the screen the
// same for half a second, two seconds after the start, with ink on the first page (a blank page
// may stay on the screen a while before its chart is drawn on a busy machine).
struct Settled {
    Rect page;
    int ink = 0;
};
Settled settle(ScreenReader& screen, const std::string& program, const std::string& chart) {
    Editor editor(program, chart);
    Frame last;
    int same = 0;
    const auto start = Clock::now();
    while (true) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!editor.running()) {
            fail("the editor stopped");
        }
        Frame now = screen.whole();
        same = now.pixels == last.pixels && Clock::now() - start > std::chrono::seconds(2)
                   ? same + 1
                   : 0;
        last = std::move(now);
        if (same >= 5) {
            if (const std::optional<Rect> page = findFirstPage(last)) {
                if (const int ink = inkIn(last, *page); ink > 0) {
                    return {*page, ink};
                }
            }
        }
        if (Clock::now() - start > std::chrono::seconds(60)) {
            fail("the screen never settled on an inked first page");
        }
    }
}

// One start of the editor: seconds from the start to half the settled ink on the screen.
double timeOneStart(ScreenReader& screen, const std::string& program, const std::string& chart,
                    const Settled& settled) {
    screen.watch(settled.page);
    // The window of the run before is gone.
    for (int wait = 0; screen.inkNow() > 0; ++wait) {
        if (wait > 500) {
            fail(
                "a window stays on the screen (is the Xvfb started with -wr, white, and no one "
                "else's?)");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Editor editor(program, chart);
    while (true) {
        const auto looked = Clock::now();
        if (screen.inkNow() * 2 >= settled.ink) {
            return editor.secondsSinceStart(looked);
        }
        if (editor.secondsSinceStart(looked) > 30) {
            fail("no page within 30 s");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> programs;
    std::string write;
    int runs = 20;
    int sections = 53;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--runs") == 0 && hasValue) {
            runs = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--sections") == 0 && hasValue) {
            sections = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--write") == 0 && hasValue) {
            write = argv[++i];
        } else if (argv[i][0] == '-') {
            std::fprintf(stderr, "first_page: unknown option %s\n", argv[i]);
            return 2;
        } else {
            programs.emplace_back(argv[i]);
        }
    }
    if (!write.empty()) {
        quillbar::writeDocument(quillbar::bench::makeDocument(sections, 64, 40), write);
        return 0;
    }
    if (programs.empty() || runs < 1) {
        std::fprintf(stderr,
                     "usage: first_page [--runs N] [--sections S] EDITOR...\n"
                     "       first_page --write FILE [--sections S]\n");
        return 2;
    }
    const TempDir work;
    const std::string chart = (work.path() / "chart.qbml").string();
    quillbar::writeDocument(quillbar::bench::makeDocument(sections, 64, 40), chart);

    ScreenReader screen;
    std::vector<Settled> settled;
    for (const std::string& program : programs) {
        settled.push_back(settle(screen, program, chart));
        std::printf("%s: first page at %d,%d, %d x %d pixels, %d of them ink\n", program.c_str(),
                    settled.back().page.x, settled.back().page.y, settled.back().page.width,
                    settled.back().page.height, settled.back().ink);
    }
    // The editors take turns, so that whatever else the machine does falls on each alike.
    std::vector<std::vector<double>> times(programs.size());
    for (int run = 0; run < runs; ++run) {
        for (std::size_t p = 0; p < programs.size(); ++p) {
            times[p].push_back(timeOneStart(screen, programs[p], chart, settled[p]));
            std::printf("run %2d, %s: %.3f s\n", run + 1, programs[p].c_str(), times[p].back());
            std::fflush(stdout);
        }
    }
    std::printf("\nstart to first page inked, %d runs each:\n", runs);
    for (std::size_t p = 0; p < programs.size(); ++p) {
        std::sort(times[p].begin(), times[p].end());
        std::printf("  %s: median %.3f s, fastest %.3f s, slowest %.3f s\n", programs[p].c_str(),
                    times[p][times[p].size() / 2], times[p].front(), times[p].back());
    }
    return 0;
}
