#pragma once

// The frame flow: one page template with one frame for every page. Items go down the frame in
// order against its left edge; an item that does not fit is split if it can be, else it starts
// the next page. A keep-with-next item starts on the page of the start of the item after it.
// Every build ends in a finished drawing or an Error, never a loop.

#include <string>

#include "layout/layout_item.h"

namespace quillbar::layout {

class Canvas;

struct Frame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

struct PageTemplate {
    std::string id = "AllPages";
    double pageWidth = 0;
    double pageHeight = 0;
    Frame frame;
};

// Lays the items out on `canvas`, whose first page is already open, calling showPage between
// pages, until the items are placed or the canvas wants no more. Nothing to lay out leaves the
// one blank page. Throws Error.
void buildDocument(ItemList items, const PageTemplate& page, Canvas& canvas);

}  // namespace quillbar::layout
