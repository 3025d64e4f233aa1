#include <cairo-ft.h>
#include <gtest/gtest.h>

#include "chart/resources.h"
#include "common/error.h"
#include "layout/font_registry.h"

namespace quillbar::layout {
namespace {

// What cairo itself advances over the text, unhinted, with the same face.
double cairoWidth(const Font& font, const std::string& text, double size) {
    cairo_matrix_t matrix;
    cairo_matrix_t identity;
    cairo_matrix_init_scale(&matrix, size, size);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_scaled_font_t* scaled =
        cairo_scaled_font_create(font.cairoFace(), &matrix, &identity, options);
    cairo_text_extents_t extents;
    cairo_scaled_font_text_extents(scaled, text.c_str(), &extents);
    cairo_scaled_font_destroy(scaled);
    cairo_font_options_destroy(options);
    return extents.x_advance;
}

TEST(Font, WidthsAreWhatCairoDraws) {
    const Font& font = FontRegistry::instance().get("FreeSans");
    for (const std::string text :
         {"Hello, World", "B♭ F♯m7", "♩ = 120 bpm", "Guitar chord voicings"}) {
        for (double size : {8.0, 12.0, 18.0, 24.0}) {
            EXPECT_NEAR(font.width(text, size), cairoWidth(font, text, size), 1e-9) << text;
        }
    }
    EXPECT_DOUBLE_EQ(font.width("", 12), 0);
    EXPECT_GT(font.glyph(U'\u2669').index, 0u);  // the chart's music signs are in the font
    EXPECT_GT(font.glyph(U'\u266D').index, 0u);
    EXPECT_DOUBLE_EQ(font.width("AB", 10), font.width("A", 10) + font.width("B", 10));
}

TEST(FontRegistry, FindsFilesAndFailsClearly) {
    auto& registry = FontRegistry::instance();
    // A file named without a folder is found among the system's fonts.
    const Font& system = registry.registerFont("SystemFreeSans", "FreeSans.ttf");
    EXPECT_TRUE(system.file().is_absolute());
    EXPECT_DOUBLE_EQ(system.width("Chart", 12), registry.get("FreeSans").width("Chart", 12));

    EXPECT_THROW(registry.registerFont("Nope", "NoSuchFont.ttf"), Error);
    EXPECT_THROW(registry.registerFont("Nope", resourceDirectory() / "fonts" / "FreeSans.ttf", 7),
                 Error);
    EXPECT_EQ(registry.find("Nope"), nullptr);
    try {
        registry.get("Nope");
        ADD_FAILURE();
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "The font Nope is not registered.");
    }
    // Elsewhere than on macOS the name stands for the system's best match.
    EXPECT_NE(registry.find("HelveticaNeue"), nullptr);
}

}  // namespace
}  // namespace quillbar::layout
