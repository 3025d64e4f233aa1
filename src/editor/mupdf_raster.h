#pragma once

// The one place that calls MuPDF: rasterising the pages of a PDF held in memory. Its context is
// created once and dropped at exit. Failures arrive as quillbar::Error.

#include <cstddef>
#include <memory>
#include <vector>

struct fz_pixmap;

namespace quillbar::mupdf {

struct PixmapDeleter {
    void operator()(fz_pixmap* pixmap) const;
};
using Pixmap = std::unique_ptr<fz_pixmap, PixmapDeleter>;

// Renders every page, scaled by `scale`, as RGB without alpha, appending one pixmap a page to
// `pages`. On a failure the pages rendered before it stay in `pages` and Error is thrown.
void renderPages(const unsigned char* data, std::size_t size, float scale,
                 std::vector<Pixmap>& pages);

struct Samples {
    int width;
    int height;
    std::ptrdiff_t stride;  // bytes a line
    const unsigned char* data;
};
Samples samples(const Pixmap& pixmap);

}  // namespace quillbar::mupdf
