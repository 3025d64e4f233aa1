#include "layout/shaper.h"

#include <hb.h>

#include <memory>

#include "common/utf8.h"
#include "layout/bidi.h"
#include "layout/font_registry.h"

namespace quillbar::layout {

namespace {

hb_unicode_funcs_t* unicode() {
    return hb_unicode_funcs_get_default();
}

// Marks, joiners, variation selectors, emoji modifiers and tags belong to the character before
// them: they are drawn in its font, as part of its run. Control and format characters (line
// breaks, bidi marks) draw nothing and are never worth a fallback lookup, so they go along too.
bool attachesToPrevious(char32_t c) {
    switch (hb_unicode_general_category(unicode(), c)) {
        case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_CONTROL:
        case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
            return true;
        default:
            return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
                   (c >= 0xE0100 && c <= 0xE01EF);
    }
}

bool drawsNothing(char32_t c) {
    const hb_unicode_general_category_t category = hb_unicode_general_category(unicode(), c);
    return category == HB_UNICODE_GENERAL_CATEGORY_CONTROL ||
           category == HB_UNICODE_GENERAL_CATEGORY_FORMAT;
}

bool isRealScript(hb_script_t script) {
    return script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED &&
           script != HB_SCRIPT_UNKNOWN;
}

// The language that picks the right glyphs for Han, kana and Hangul: a text with kana is
// Japanese, one with Hangul Korean, other Han Chinese.
struct CjkHints {
    bool kana = false;
    bool hangul = false;
    bool han = false;

    explicit CjkHints(const std::u32string& text) {
        for (char32_t c : text) {
            const hb_script_t script = hb_unicode_script(unicode(), c);
            kana = kana || script == HB_SCRIPT_HIRAGANA || script == HB_SCRIPT_KATAKANA;
            hangul = hangul || script == HB_SCRIPT_HANGUL;
            han = han || script == HB_SCRIPT_HAN;
        }
    }

    const char* languageFor(hb_script_t script) const {
        switch (script) {
            case HB_SCRIPT_HIRAGANA:
            case HB_SCRIPT_KATAKANA:
                return "ja";
            case HB_SCRIPT_HANGUL:
                return "ko";
            case HB_SCRIPT_HAN:
            case HB_SCRIPT_BOPOMOFO:
                return kana ? "ja" : hangul ? "ko" : "zh";
            default:
                // Punctuation and symbols follow the text's CJK script, if it has one.
                if (!isRealScript(script)) {
                    return kana ? "ja" : hangul ? "ko" : han ? "zh" : "";
                }
                return "";
        }
    }
};

struct BufferDeleter {
    void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};

}  // namespace

ShapedText shapeText(const Font& font, std::string_view utf8) {
    ShapedText shaped;
    const std::u32string text = decodeForDrawing(utf8);
    const std::size_t n = text.size();
    if (n == 0) {
        return shaped;
    }
    // The text as drawn, well-formed, and where each character starts in it.
    std::string clean;
    std::vector<unsigned> offsets(n + 1);
    for (std::size_t i = 0; i < n; ++i) {
        offsets[i] = static_cast<unsigned>(clean.size());
        utf8::append(clean, text[i]);
    }
    offsets[n] = static_cast<unsigned>(clean.size());

    // Scripts: characters common to several scripts take that of the text around them.
    std::vector<hb_script_t> scripts(n);
    hb_script_t current = HB_SCRIPT_COMMON;
    for (std::size_t i = 0; i < n; ++i) {
        scripts[i] = hb_unicode_script(unicode(), text[i]);
        if (!isRealScript(current) && isRealScript(scripts[i])) {
            current = scripts[i];
        }
    }
    // Languages: a character's own, to look for a font that has it; its run's, to shape it.
    std::vector<const char*> languages(n);
    std::vector<std::string_view> runLanguages(n);
    const CjkHints hints(text);
    hb_script_t last = current;  // the first real script, for what comes before it
    for (std::size_t i = 0; i < n; ++i) {
        languages[i] = hints.languageFor(scripts[i]);
        if (isRealScript(scripts[i])) {
            last = scripts[i];
        } else {
            scripts[i] = last;
        }
        runLanguages[i] = hints.languageFor(scripts[i]);
    }

    // Fonts: the chosen one wherever it has the character. Only a character it lacks costs a
    // fallback lookup, and fontconfig is not touched for a text the font covers.
    std::vector<const Font*> fonts(n);
    for (std::size_t i = 0; i < n; ++i) {
        const char32_t c = text[i];
        if (i > 0 && attachesToPrevious(c)) {
            fonts[i] = fonts[i - 1];
        } else if (font.hasGlyph(c) || drawsNothing(c)) {
            fonts[i] = &font;
        } else {
            const Font* fallback = FontRegistry::instance().fallbackFont(c, languages[i]);
            // A character no installed font has is drawn as the chosen font's missing glyph;
            // its text is still its own in the PDF.
            fonts[i] = fallback != nullptr ? fallback : &font;
        }
    }

    const BidiLine bidi = resolveBidi(text);

    struct Span {
        std::size_t begin, end;
        unsigned char level;
    };
    std::vector<Span> spans;
    for (std::size_t i = 0; i < n; ++i) {
        if (i == 0 || fonts[i] != fonts[i - 1] || scripts[i] != scripts[i - 1] ||
            bidi.levels[i] != bidi.levels[i - 1] || runLanguages[i] != runLanguages[i - 1]) {
            spans.push_back({i, i + 1, bidi.levels[i]});
        } else {
            spans.back().end = i + 1;
        }
    }
    std::vector<unsigned char> spanLevels;
    for (const Span& span : spans) {
        spanLevels.push_back(span.level);
    }

    std::unique_ptr<hb_buffer_t, BufferDeleter> buffer(hb_buffer_create());
    for (std::size_t s : visualOrder(spanLevels)) {
        const Span& span = spans[s];
        const unsigned begin = offsets[span.begin];
        const unsigned length = offsets[span.end] - begin;
        ShapedRun& run = shaped.runs.emplace_back();
        run.font = fonts[span.begin];
        run.rightToLeft = span.level % 2 == 1;
        run.text = clean.substr(begin, length);

        hb_buffer_t* buf = buffer.get();
        hb_buffer_clear_contents(buf);
        // The whole line goes in as context, so that letters join across the run's ends.
        hb_buffer_add_utf8(buf, clean.data(), static_cast<int>(clean.size()), begin,
                           static_cast<int>(length));
        hb_buffer_set_direction(buf, run.rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buf, scripts[span.begin]);
        if (const std::string_view language = runLanguages[span.begin]; !language.empty()) {
            hb_buffer_set_language(
                buf, hb_language_from_string(language.data(), static_cast<int>(language.size())));
        }
        hb_shape(run.font->hbFont(), buf, nullptr, 0);

        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buf, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buf, &count);
        const double perEm = run.font->unitsPerEm();
        run.glyphs.reserve(count);
        for (unsigned g = 0; g < count; ++g) {
            ShapedGlyph glyph{infos[g].codepoint, positions[g].x_advance / perEm,
                              positions[g].x_offset / perEm, positions[g].y_offset / perEm,
                              infos[g].cluster - begin};
            shaped.advance += glyph.advance;
            run.glyphs.push_back(glyph);
        }
    }
    return shaped;
}

// A font measures text as the shaper lays it out; the font's own file knows nothing of shaping.
double Font::width(std::string_view utf8, double size) const {
    return shapeText(*this, utf8).advance * size;
}

}  // namespace quillbar::layout
