#pragma once

// The one place that calls MuPDF: opening a PDF held in memory and rasterising its pages one at a
// time. MuPDF wants one context a thread, so each thread gets its own, made on first use and
// dropped when the thread ends; a PdfFile belongs to the thread that opened it. Failures arrive
// as quillbar::Error.

#include <cstddef>

struct fz_context;
struct fz_document;

namespace quillbar::mupdf {

struct PageSize {
    float width;  // points
    float height;
};

// A PDF held in memory, opened on the calling thread's MuPDF context; use an object on the
// thread that made it. `data` must outlive it.
class PdfFile {
  public:
    // Throws Error: "The PDF cannot be opened: <reason>".
    PdfFile(const unsigned char* data, std::size_t size);
    ~PdfFile();
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;

    int pageCount() const;
    // Throws Error when the page cannot be read.
    PageSize pageSize(int index) const;
    // Draws page `index` scaled to fill width x height pixels (white background) into 24-bit
    // RGB rows of `stride` bytes (QImage::Format_RGB888's bits()/bytesPerLine()). Throws Error.
    void render(int index, int width, int height, unsigned char* rgb, std::ptrdiff_t stride) const;

  private:
    void checkIndex(int index) const;

    fz_context* ctx_;
    fz_document* doc_ = nullptr;
    int pageCount_ = 0;
};

}  // namespace quillbar::mupdf
