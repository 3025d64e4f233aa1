#include "editor/mupdf_raster.h"

#include <mupdf/fitz.h>

#include <string>

#include "common/error.h"

namespace quillbar::mupdf {

namespace {

void quiet(void*, const char*) {}

// This thread's MuPDF context, dropped when the thread ends. Contexts made apart share nothing,
// so they need no locks.
class Context {
  public:
    Context() : ctx_(fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT)) {
        if (ctx_ != nullptr) {
            fz_set_warning_callback(ctx_, quiet, nullptr);
            fz_set_error_callback(ctx_, quiet, nullptr);
            fz_register_document_handlers(ctx_);
        }
    }
    ~Context() { fz_drop_context(ctx_); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    fz_context* get() const { return ctx_; }

  private:
    fz_context* ctx_;
};

fz_context* threadContext() {
    thread_local Context instance;
    if (instance.get() == nullptr) {
        throw Error("MuPDF cannot start: out of memory.");
    }
    return instance.get();
}

// The C side: only MuPDF calls between fz_try and fz_catch, results through out-parameters,
// and the message of a failure copied out for the C++ side to throw.
int openDocument(fz_context* ctx, const unsigned char* data, size_t size, fz_document** doc,
                 int* pageCount, char* message, size_t messageSize) {
    fz_stream* stream = nullptr;
    int failed = 0;
    fz_var(stream);
    fz_var(failed);
    *doc = nullptr;
    fz_try(ctx) {
        stream = fz_open_memory(ctx, data, size);
        *doc = fz_open_document_with_stream(ctx, "pdf", stream);
        *pageCount = fz_count_pages(ctx, *doc);
    }
    fz_always(ctx) {
        fz_drop_stream(ctx, stream);
    }
    fz_catch(ctx) {
        fz_drop_document(ctx, *doc);
        *doc = nullptr;
        fz_strlcpy(message, fz_caught_message(ctx), messageSize);
        failed = 1;
    }
    return failed;
}

int boundPage(fz_context* ctx, fz_document* doc, int number, fz_rect* bounds, char* message,
              size_t messageSize) {
    fz_page* page = nullptr;
    int failed = 0;
    fz_var(page);
    fz_var(failed);
    fz_try(ctx) {
        page = fz_load_page(ctx, doc, number);
        *bounds = fz_bound_page(ctx, page);
    }
    fz_always(ctx) {
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) {
        fz_strlcpy(message, fz_caught_message(ctx), messageSize);
        failed = 1;
    }
    return failed;
}

// Draws the page into the caller's rows: the pixmap only borrows them.
int drawPage(fz_context* ctx, fz_document* doc, int number, int width, int height,
             unsigned char* rgb, ptrdiff_t stride, char* message, size_t messageSize) {
    fz_page* page = nullptr;
    fz_pixmap* pixmap = nullptr;
    fz_device* device = nullptr;
    int failed = 0;
    fz_var(page);
    fz_var(pixmap);
    fz_var(device);
    fz_var(failed);
    fz_try(ctx) {
        page = fz_load_page(ctx, doc, number);
        fz_rect bounds = fz_bound_page(ctx, page);
        float pageWidth = bounds.x1 - bounds.x0;
        float pageHeight = bounds.y1 - bounds.y0;
        if (pageWidth <= 0 || pageHeight <= 0) {
            fz_throw(ctx, FZ_ERROR_GENERIC, "the page is empty");
        }
        fz_matrix ctm = fz_concat(fz_translate(-bounds.x0, -bounds.y0),
                                  fz_scale(width / pageWidth, height / pageHeight));
        pixmap = fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), width, height, NULL, 0,
                                         (int)stride, rgb);
        fz_clear_pixmap_with_value(ctx, pixmap, 0xff);
        device = fz_new_draw_device(ctx, fz_identity, pixmap);
        fz_run_page(ctx, page, device, ctm, NULL);
        fz_close_device(ctx, device);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, device);
        fz_drop_pixmap(ctx, pixmap);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) {
        fz_strlcpy(message, fz_caught_message(ctx), messageSize);
        failed = 1;
    }
    return failed;
}

std::string pageFailure(int index, const char* message) {
    return "Page " + std::to_string(index + 1) + " cannot be shown: " + message;
}

}  // namespace

PdfFile::PdfFile(const unsigned char* data, std::size_t size) : ctx_(threadContext()) {
    char message[256] = {0};
    if (openDocument(ctx_, data, size, &doc_, &pageCount_, message, sizeof message) != 0) {
        throw Error(std::string("The PDF cannot be opened: ") + message);
    }
}

PdfFile::~PdfFile() {
    fz_drop_document(ctx_, doc_);
}

int PdfFile::pageCount() const {
    return pageCount_;
}

void PdfFile::checkIndex(int index) const {
    if (index < 0 || index >= pageCount_) {
        throw Error(pageFailure(index, "there is no such page"));
    }
}

PageSize PdfFile::pageSize(int index) const {
    checkIndex(index);
    char message[256] = {0};
    fz_rect bounds;
    if (boundPage(ctx_, doc_, index, &bounds, message, sizeof message) != 0) {
        throw Error(pageFailure(index, message));
    }
    return {bounds.x1 - bounds.x0, bounds.y1 - bounds.y0};
}

void PdfFile::render(int index, int width, int height, unsigned char* rgb,
                     std::ptrdiff_t stride) const {
    checkIndex(index);
    if (width <= 0 || height <= 0 || rgb == nullptr || stride < std::ptrdiff_t{3} * width) {
        throw Error(pageFailure(index, "no room to draw it"));
    }
    char message[256] = {0};
    if (drawPage(ctx_, doc_, index, width, height, rgb, stride, message, sizeof message) != 0) {
        throw Error(pageFailure(index, message));
    }
}

}  // namespace quillbar::mupdf
