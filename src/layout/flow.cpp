#include "layout/flow.h"

#include <cstdio>
#include <deque>

#include "common/error.h"
#include "layout/canvas.h"
#include "layout/paragraph.h"

namespace quillbar::layout {

namespace {

// Room is compared with this much slack, so that sums of lengths that should meet exactly are
// not undone by rounding.
constexpr double fuzz = 1e-6;
// A chord chart of more pages than this is a mistake, and would take long to draw.
constexpr int maxPages = 1000;

std::string points(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

bool isPageBreak(const LayoutItem& item) {
    return dynamic_cast<const PageBreak*>(&item);
}
bool isSpacer(const LayoutItem& item) {
    return dynamic_cast<const Spacer*>(&item);
}

class Flow {
  public:
    Flow(const PageTemplate& page, Canvas& canvas)
        : frame_(page.frame), canvas_(canvas), y_(frameTop()) {
        if (!(frame_.width > 0) || !(frame_.height > 0)) {
            // Say which way the margins leave no room: a top margin past the page's foot is not
            // "wider" than the page.
            const char* way = frame_.width > 0 ? "taller" : "wider";
            throw Error(std::string("The page leaves no room for the chart: the margins are ") +
                        way + " than the page (a frame of " + points(frame_.width) + " by " +
                        points(frame_.height) + " pt).");
        }
    }

    void run(ItemList items) {
        std::deque<std::unique_ptr<LayoutItem>> queue(std::make_move_iterator(items.begin()),
                                                      std::make_move_iterator(items.end()));
        while (!queue.empty() && canvas_.wantsMore()) {
            LayoutItem& item = *queue.front();
            if (isPageBreak(item)) {
                queue.pop_front();
                if (!pageEmpty_) {
                    nextPage();
                }
                continue;
            }
            const bool keep = item.keepWithNext() && unkeptItems_ == 0;
            if (keep && !groupFits(queue)) {
                if (!pageEmpty_) {
                    nextPage();
                    continue;
                }
                const std::size_t run = keepRunLength(queue);
                if (run == 1) {
                    throw cannotShareAPage(queue);
                }
                // A run of keep-with-next items longer than a page flows as it comes; only its
                // last item keeps with what follows.
                unkeptItems_ = run - 1;
            }
            const bool unkept = item.keepWithNext() && unkeptItems_ > 0;
            if (place(queue) && unkept) {
                --unkeptItems_;
            }
        }
    }

  private:
    double frameTop() const { return frame_.y + frame_.height; }
    double room() const { return y_ - frame_.y; }

    void nextPage() {
        if (++pages_ > maxPages) {
            throw Error("The chart would take more than " + std::to_string(maxPages) + " pages.");
        }
        y_ = frameTop();
        pageEmpty_ = true;
        showPagePending_ = true;
    }

    static std::size_t keepRunLength(const std::deque<std::unique_ptr<LayoutItem>>& queue) {
        std::size_t i = 0;
        while (i < queue.size() && queue[i]->keepWithNext() && !isPageBreak(*queue[i])) {
            ++i;
        }
        return i;
    }

    // Whether the run of keep-with-next items at the front, and the start of the item after it,
    // fit in the room left on this page. The look-ahead ends once the room is used up, so it
    // never reaches further than a page.
    bool groupFits(const std::deque<std::unique_ptr<LayoutItem>>& queue) {
        double left = room();
        std::size_t i = 0;
        for (; i < queue.size() && queue[i]->keepWithNext() && !isPageBreak(*queue[i]); ++i) {
            const Size size = queue[i]->wrap(frame_.width, left);
            if (size.height > left + fuzz) {
                return false;
            }
            left -= size.height + queue[i]->spaceAfter();
        }
        if (i == queue.size() || isPageBreak(*queue[i])) {
            return true;
        }
        LayoutItem& next = *queue[i];
        const Size size = next.wrap(frame_.width, left);
        return size.height <= left + fuzz || next.minimumHeight() <= left + fuzz;
    }

    Error tooTall(const LayoutItem& item) const {
        return Error(item.describe() + " does not fit on a page: it needs " +
                     points(item.minimumHeight()) + " pt, and the page frame is " +
                     points(frame_.height) + " pt high.");
    }

    // Why a keep-with-next item and what follows it cannot share even an empty page: one of
    // them is too tall for any page, or the two together are.
    Error cannotShareAPage(const std::deque<std::unique_ptr<LayoutItem>>& queue) {
        const LayoutItem& item = *queue[0];
        if (item.minimumHeight() > frame_.height + fuzz || queue.size() < 2) {
            return tooTall(item);
        }
        LayoutItem& next = *queue[1];
        next.wrap(frame_.width, frame_.height);
        if (next.minimumHeight() > frame_.height + fuzz) {
            return tooTall(next);
        }
        return Error(item.describe() + " and the start of what follows it do not fit on one page.");
    }

    // Places the item at the front, splits it, or moves on to the next page. Returns whether the
    // item was drawn or dropped.
    bool place(std::deque<std::unique_ptr<LayoutItem>>& queue) {
        LayoutItem& item = *queue.front();
        const double available = room();
        const Size size = item.wrap(frame_.width, available);
        if (size.height <= available + fuzz) {
            draw(item, size);
            queue.pop_front();
            return true;
        }
        if (isSpacer(item)) {
            // A spacer that does not fit ends the page and is not carried over.
            queue.pop_front();
            if (!pageEmpty_) {
                nextPage();
            }
            return true;
        }
        if (item.minimumHeight() <= available + fuzz) {
            ItemList parts = item.split(frame_.width, available);
            if (!parts.empty()) {
                if (parts.front()->wrap(frame_.width, available).height > available + fuzz) {
                    throw Error(item.describe() + " cannot be split to fit the page.");
                }
                queue.pop_front();
                for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
                    queue.push_front(std::move(*part));
                }
                return false;
            }
        }
        if (!pageEmpty_) {
            nextPage();
            return false;
        }
        throw tooTall(item);
    }

    void draw(LayoutItem& item, const Size& size) {
        if (showPagePending_) {
            canvas_.showPage();
            showPagePending_ = false;
        }
        canvas_.saveState();
        canvas_.translate(frame_.x, y_ - size.height);
        item.draw(canvas_);
        canvas_.restoreState();
        y_ -= size.height + item.spaceAfter();
        pageEmpty_ = false;
    }

    Frame frame_;
    Canvas& canvas_;
    double y_;
    bool pageEmpty_ = true;
    bool showPagePending_ = false;
    int pages_ = 1;
    std::size_t unkeptItems_ = 0;
};

}  // namespace

void buildDocument(ItemList items, const PageTemplate& page, Canvas& canvas) {
    Flow(page, canvas).run(std::move(items));
}

}  // namespace quillbar::layout
