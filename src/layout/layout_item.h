#pragma once

// What the frame flow lays out. An item is asked for its size in the room offered (wrap), may be
// asked to split when it does not fit, and draws itself with the canvas origin at its lower-left
// corner, using the size of its last wrap.

#include <memory>
#include <string>
#include <vector>

namespace quillbar::layout {

class Canvas;

struct Size {
    double width = 0;
    double height = 0;
};

class LayoutItem;
using ItemList = std::vector<std::unique_ptr<LayoutItem>>;

class LayoutItem {
  public:
    virtual ~LayoutItem() = default;

    virtual Size wrap(double availWidth, double availHeight) = 0;
    // The items to lay out instead, the first fitting the room offered; empty when the item
    // cannot be split there.
    virtual ItemList split(double /*availWidth*/, double /*availHeight*/) { return {}; }
    virtual void draw(Canvas& canvas) = 0;

    virtual double spaceAfter() const { return 0; }
    // Stays on the page of the start of the item after it.
    virtual bool keepWithNext() const { return false; }
    // The least height a page must offer to hold the item, or its first part when it splits.
    virtual double minimumHeight() const = 0;
    // How messages name the item.
    virtual std::string describe() const = 0;
};

}  // namespace quillbar::layout
