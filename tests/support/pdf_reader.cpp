#include "support/pdf_reader.h"

#include <mupdf/fitz.h>

#include <algorithm>
#include <stdexcept>

namespace quillbar::test {

namespace {

// Only C calls run inside fz_try; the C++ side works on what they return.
struct PageText {
    fz_stext_page* text;
    fz_rect bounds;
};

int loadPage(fz_context* ctx, fz_document* doc, int number, PageText* out) {
    fz_page* page = nullptr;
    fz_var(page);
    int failed = 0;
    fz_var(failed);
    fz_try(ctx) {
        page = fz_load_page(ctx, doc, number);
        out->bounds = fz_bound_page(ctx, page);
        out->text = fz_new_stext_page_from_page(ctx, page, nullptr);
    }
    fz_always(ctx) {
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) {
        failed = 1;
    }
    return failed;
}

int openDocument(fz_context* ctx, const unsigned char* data, size_t size, fz_document** doc,
                 int* pages) {
    fz_stream* stream = nullptr;
    fz_var(stream);
    int failed = 0;
    fz_var(failed);
    fz_try(ctx) {
        stream = fz_open_memory(ctx, data, size);
        *doc = fz_open_document_with_stream(ctx, "pdf", stream);
        *pages = fz_count_pages(ctx, *doc);
    }
    fz_always(ctx) {
        fz_drop_stream(ctx, stream);
    }
    fz_catch(ctx) {
        failed = 1;
    }
    return failed;
}

std::string metadata(fz_context* ctx, fz_document* doc, const char* key) {
    char buffer[512] = {0};
    int found = 0;
    fz_var(found);
    fz_try(ctx) {
        found = fz_lookup_metadata(ctx, doc, key, buffer, sizeof buffer);
    }
    fz_catch(ctx) {
        found = 0;
    }
    return found > 0 ? std::string(buffer) : std::string();
}

fz_outline* loadOutline(fz_context* ctx, fz_document* doc) {
    fz_outline* outline = nullptr;
    fz_var(outline);
    fz_try(ctx) {
        outline = fz_load_outline(ctx, doc);
    }
    fz_catch(ctx) {
        outline = nullptr;
    }
    return outline;
}

// The page a bookmark leads to, from 0; -1 when MuPDF cannot tell.
int pageOf(fz_context* ctx, fz_document* doc, fz_location location) {
    int page = -1;
    fz_var(page);
    fz_try(ctx) {
        page = fz_page_number_from_location(ctx, doc, location);
    }
    fz_catch(ctx) {
        page = -1;
    }
    return page;
}

void collectOutline(fz_context* ctx, fz_document* doc, const fz_outline* item, int depth,
                    std::vector<PdfOutlineEntry>& out) {
    for (; item != nullptr; item = item->next) {
        out.push_back({item->title ? item->title : "", pageOf(ctx, doc, item->page) + 1, depth});
        collectOutline(ctx, doc, item->down, depth + 1, out);
    }
}

}  // namespace

const PdfLine* PdfPage::find(const std::string& text) const {
    for (const PdfLine& line : lines) {
        if (line.text == text) {
            return &line;
        }
    }
    return nullptr;
}

std::string PdfPage::allText() const {
    std::string all;
    for (const PdfLine& line : lines) {
        all += line.text + "\n";
    }
    return all;
}

std::string PdfDocument::allText() const {
    std::string all;
    for (const PdfPage& page : pages) {
        all += page.allText() + "\n";
    }
    return all;
}

PdfDocument readPdf(const std::string& bytes) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (ctx == nullptr) {
        throw std::runtime_error("MuPDF: no context");
    }
    fz_register_document_handlers(ctx);
    fz_document* doc = nullptr;
    int pageCount = 0;
    if (openDocument(ctx, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &doc,
                     &pageCount) != 0) {
        fz_drop_context(ctx);
        throw std::runtime_error("MuPDF cannot open the PDF");
    }
    PdfDocument result;
    result.title = metadata(ctx, doc, FZ_META_INFO_TITLE);
    result.creator = metadata(ctx, doc, "info:Creator");
    if (fz_outline* outline = loadOutline(ctx, doc)) {
        collectOutline(ctx, doc, outline, 0, result.outline);
        fz_drop_outline(ctx, outline);
    }
    bool failed = false;
    for (int i = 0; i < pageCount && !failed; ++i) {
        PageText page{nullptr, {}};
        if (loadPage(ctx, doc, i, &page) != 0) {
            failed = true;
            break;
        }
        PdfPage& out = result.pages.emplace_back();
        out.width = page.bounds.x1 - page.bounds.x0;
        out.height = page.bounds.y1 - page.bounds.y0;
        for (fz_stext_block* block = page.text->first_block; block; block = block->next) {
            if (block->type != FZ_STEXT_BLOCK_TEXT) {
                continue;
            }
            for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
                PdfLine& text = out.lines.emplace_back();
                for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
                    if (ch == line->first_char) {
                        text.x = ch->origin.x;
                        text.baseline = out.height - ch->origin.y;
                        text.fontSize = ch->size;
                        text.fontName = fz_font_name(ctx, ch->font);
                    }
                    text.chars.push_back({static_cast<char32_t>(ch->c), ch->origin.x,
                                          std::max(ch->quad.lr.x, ch->quad.ur.x),
                                          fz_font_name(ctx, ch->font)});
                    char utf8[8];
                    const int length = fz_runetochar(utf8, ch->c);
                    text.text.append(utf8, static_cast<std::size_t>(length));
                }
            }
        }
        fz_drop_stext_page(ctx, page.text);
    }
    fz_drop_document(ctx, doc);
    fz_drop_context(ctx);
    if (failed) {
        throw std::runtime_error("MuPDF cannot read a page");
    }
    return result;
}

}  // namespace quillbar::test
