// Renders the pages of a PDF to PNG files with MuPDF:
//   pdf_to_png INPUT.pdf OUTPUT-PREFIX [DPI [X0 Y0 X1 Y1]]
// writes OUTPUT-PREFIX-1.png, OUTPUT-PREFIX-2.png, ..., optionally only the part of each page
// between the corners given in points from the top left. Used to look at charts and for the
// README.

#include <mupdf/fitz.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: pdf_to_png INPUT.pdf OUTPUT-PREFIX [DPI [X0 Y0 X1 Y1]]\n");
        return 2;
    }
    const float scale = (argc > 3 ? std::strtof(argv[3], nullptr) : 100.0f) / 72.0f;
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    fz_register_document_handlers(ctx);
    fz_document* doc = nullptr;
    fz_pixmap* pixmap = nullptr;
    fz_page* page = nullptr;
    fz_var(doc);
    fz_var(page);
    fz_var(pixmap);
    int status = 0;
    fz_try(ctx) {
        doc = fz_open_document(ctx, argv[1]);
        const int pages = fz_count_pages(ctx, doc);
        for (int i = 0; i < pages; ++i) {
            page = fz_load_page(ctx, doc, i);
            fz_irect box =
                fz_round_rect(fz_transform_rect(fz_bound_page(ctx, page), fz_scale(scale, scale)));
            if (argc > 7) {
                box = {static_cast<int>(std::atof(argv[4]) * scale),
                       static_cast<int>(std::atof(argv[5]) * scale),
                       static_cast<int>(std::atof(argv[6]) * scale),
                       static_cast<int>(std::atof(argv[7]) * scale)};
            }
            pixmap = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), box, nullptr, 0);
            fz_clear_pixmap_with_value(ctx, pixmap, 255);
            fz_device* device = fz_new_draw_device(ctx, fz_scale(scale, scale), pixmap);
            fz_run_page(ctx, page, device, fz_identity, nullptr);
            fz_close_device(ctx, device);
            fz_drop_device(ctx, device);
            fz_drop_page(ctx, page);
            page = nullptr;
            char name[4096];
            std::snprintf(name, sizeof name, "%s-%d.png", argv[2], i + 1);
            fz_save_pixmap_as_png(ctx, pixmap, name);
            fz_drop_pixmap(ctx, pixmap);
            pixmap = nullptr;
        }
    }
    fz_always(ctx) {
        fz_drop_pixmap(ctx, pixmap);
        fz_drop_page(ctx, page);
        fz_drop_document(ctx, doc);
    }
    fz_catch(ctx) {
        std::fprintf(stderr, "pdf_to_png: %s\n", fz_caught_message(ctx));
        status = 1;
    }
    fz_drop_context(ctx);
    return status;
}
