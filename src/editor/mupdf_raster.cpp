#include "editor/mupdf_raster.h"

#include <mupdf/fitz.h>

#include <string>

#include "common/error.h"

namespace quillbar::mupdf {

namespace {

void quiet(void*, const char*) {}

// The process's MuPDF context, dropped at exit.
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

fz_context* context() {
    static Context instance;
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
    fz_try(ctx) {
        stream = fz_open_memory(ctx, data, size);
        *doc = fz_open_document_with_stream(ctx, "pdf", stream);
        *pageCount = fz_count_pages(ctx, *doc);
    }
    fz_always(ctx) {
        fz_drop_stream(ctx, stream);
    }
    fz_catch(ctx) {
        fz_strlcpy(message, fz_caught_message(ctx), messageSize);
        failed = 1;
    }
    return failed;
}

int renderPage(fz_context* ctx, fz_document* doc, int number, float scale, fz_pixmap** out,
               char* message, size_t messageSize) {
    int failed = 0;
    fz_var(failed);
    fz_try(ctx) {
        *out = fz_new_pixmap_from_page_number(ctx, doc, number, fz_scale(scale, scale),
                                              fz_device_rgb(ctx), 0);
    }
    fz_catch(ctx) {
        fz_strlcpy(message, fz_caught_message(ctx), messageSize);
        failed = 1;
    }
    return failed;
}

}  // namespace

void PixmapDeleter::operator()(fz_pixmap* pixmap) const {
    fz_drop_pixmap(context(), pixmap);
}

void renderPages(const unsigned char* data, std::size_t size, float scale,
                 std::vector<Pixmap>& pages) {
    fz_context* ctx = context();
    char message[256] = {0};
    fz_document* doc = nullptr;
    int pageCount = 0;
    if (openDocument(ctx, data, size, &doc, &pageCount, message, sizeof message) != 0) {
        throw Error(std::string("The PDF cannot be opened: ") + message);
    }
    for (int i = 0; i < pageCount; ++i) {
        fz_pixmap* pixmap = nullptr;
        if (renderPage(ctx, doc, i, scale, &pixmap, message, sizeof message) != 0) {
            fz_drop_document(ctx, doc);
            throw Error("Page " + std::to_string(i + 1) + " cannot be shown: " + message);
        }
        pages.emplace_back(pixmap);
    }
    fz_drop_document(ctx, doc);
}

Samples samples(const Pixmap& pixmap) {
    fz_context* ctx = context();
    return {fz_pixmap_width(ctx, pixmap.get()), fz_pixmap_height(ctx, pixmap.get()),
            fz_pixmap_stride(ctx, pixmap.get()), fz_pixmap_samples(ctx, pixmap.get())};
}

}  // namespace quillbar::mupdf
