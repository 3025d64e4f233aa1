#include "font_registry.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <hb.h>
#include FT_FREETYPE_H

#include "common/error.h"
#include "common/utf8.h"

namespace quillbar::layout {

namespace {

// One FreeType library for the life of the process: cairo may hold faces until exit.
FT_Library freetype() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) {
            throw Error("Cannot initialise FreeType.");
        }
        return lib;
    }();
    return library;
}

// FreeType's library is not safe to open or close faces in from two threads at once; fonts are
// opened on any thread that first needs one, and cairo lets go of a face on whichever thread
// drops its last reference.
std::mutex& libraryMutex() {
    static std::mutex mutex;
    return mutex;
}

const cairo_user_data_key_t faceKey{};

void doneFace(void* face) {
    const std::scoped_lock hold(libraryMutex());
    FT_Done_Face(static_cast<FT_Face>(face));
}

struct FcPatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using FcPatternPtr = std::unique_ptr<FcPattern, FcPatternDeleter>;

std::filesystem::path findSystemFontFile(const std::string& fileName) {
    FcPatternPtr pattern(FcPatternCreate());
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern.get(), objects);
    FcObjectSetDestroy(objects);
    std::filesystem::path found;
    for (int i = 0; fonts != nullptr && i < fonts->nfont && found.empty(); ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch &&
            std::filesystem::path(reinterpret_cast<const char*>(file)).filename() == fileName) {
            found = reinterpret_cast<const char*>(file);
        }
    }
    if (fonts != nullptr) {
        FcFontSetDestroy(fonts);
    }
    if (found.empty()) {
        throw Error("Font file " + fileName + " is not among the system's fonts.");
    }
    return found;
}

}  // namespace

std::u32string decodeForDrawing(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0xFFFD;
        const std::size_t length = utf8::decodeOne(text, i, cp);
        out.push_back(length == 0 ? 0xFFFD : cp);
        i += length == 0 ? 1 : length;
    }
    return out;
}

Font::Font(std::string name, std::filesystem::path file, int index)
    : name_(std::move(name)), file_(std::move(file)) {
    {
        const std::scoped_lock library(libraryMutex());
        if (FT_New_Face(freetype(), file_.c_str(), index, &face_) != 0) {
            throw Error("Cannot load font " + file_.string() + " (font " + std::to_string(index) +
                        ") for " + name_ + ".");
        }
        if (face_->units_per_EM == 0 || !FT_IS_SCALABLE(face_)) {
            FT_Done_Face(face_);
            throw Error("Font " + file_.string() + " is not a scalable font.");
        }
    }
    unitsPerEm_ = face_->units_per_EM;
    cairoFace_ = cairo_ft_font_face_create_for_ft_face(face_, 0);
    // The cairo face owns the FreeType face from here on and frees it with its last reference.
    if (cairo_font_face_set_user_data(cairoFace_, &faceKey, face_, doneFace) !=
        CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(cairoFace_);
        doneFace(face_);
        throw Error("Cannot use font " + file_.string() + ".");
    }
    // HarfBuzz reads the same file and, at a scale of one unit per font unit, gives the font's
    // own unhinted advances, the numbers cairo's PDF surface places glyphs by.
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(file_.c_str());
    if (blob == nullptr) {
        cairo_font_face_destroy(cairoFace_);
        throw Error("Cannot read font " + file_.string() + ".");
    }
    hb_face_t* hbFace = hb_face_create(blob, static_cast<unsigned>(index));
    hb_blob_destroy(blob);
    hbFont_ = hb_font_create(hbFace);
    hb_face_destroy(hbFace);
    hb_font_set_scale(hbFont_, static_cast<int>(face_->units_per_EM),
                      static_cast<int>(face_->units_per_EM));
}

Font::~Font() {
    hb_font_destroy(hbFont_);
    cairo_font_face_destroy(cairoFace_);
}

Font::Glyph Font::glyph(char32_t codePoint) const {
    const std::scoped_lock hold(glyphsMutex_);
    if (auto it = glyphs_.find(codePoint); it != glyphs_.end()) {
        return it->second;
    }
    // Measured through HarfBuzz, whose font is safe to share between threads, rather than the
    // FreeType face, which cairo may be drawing with on another thread. At one unit per font unit
    // its advances are the font's own unhinted ones.
    hb_codepoint_t index = 0;
    if (!hb_font_get_nominal_glyph(hbFont_, codePoint, &index)) {
        index = 0;
    }
    const Glyph glyph{index, hb_font_get_glyph_h_advance(hbFont_, index) / unitsPerEm_};
    glyphs_.emplace(codePoint, glyph);
    return glyph;
}

FontRegistry& FontRegistry::instance() {
    static FontRegistry registry;
    return registry;
}

const Font& FontRegistry::add(const std::string& name, std::unique_ptr<Font> font) {
    const std::scoped_lock hold(fontsMutex_);
    pending_.erase(name);
    auto& slot = fonts_[name];
    slot = std::move(font);
    return *slot;
}

const Font& FontRegistry::registerFont(const std::string& name, const std::filesystem::path& file,
                                       int index) {
    std::filesystem::path path = file;
    if (!file.has_parent_path()) {
        path = findSystemFontFile(file.string());
    }
    return add(name, std::make_unique<Font>(name, path, index));
}

namespace {

// The file and index of the system font fontconfig finds best for the family. Throws Error.
std::pair<std::string, int> bestMatch(const std::string& family, bool exactFamily) {
    FcPatternPtr pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    FcPatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
    FcChar8* file = nullptr;
    int index = 0;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) {
        throw Error("No system font matches " + family + ".");
    }
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);
    FcChar8* found = nullptr;
    if (exactFamily &&
        (FcPatternGetString(match.get(), FC_FAMILY, 0, &found) != FcResultMatch ||
         FcStrCmpIgnoreCase(found, reinterpret_cast<const FcChar8*>(family.c_str())) != 0)) {
        throw Error("No system font of the family " + family +
                    " was found. Name a family that fc-list lists, or FreeSans.");
    }
    return {reinterpret_cast<const char*>(file), index};
}

}  // namespace

const Font& FontRegistry::registerBestMatch(const std::string& name, const std::string& family,
                                            bool exactFamily) {
    const auto [file, index] = bestMatch(family, exactFamily);
    return registerFont(name, file, index);
}

void FontRegistry::registerBestMatchWhenUsed(const std::string& name, const std::string& family) {
    const std::scoped_lock hold(fontsMutex_);
    fonts_.erase(name);
    pending_[name] = family;
}

const Font& FontRegistry::openFallback(const std::string& family, const std::string& file,
                                       int index) {
    auto& slot = fallbackFonts_[{file, index}];
    if (!slot) {
        slot = std::make_unique<Font>(family, file, index);
    }
    return *slot;
}

const Font* FontRegistry::fallbackFont(char32_t codePoint, std::string_view language) {
    const std::scoped_lock hold(fallbackMutex_);
    const auto key = std::make_pair(codePoint, std::string(language));
    if (auto it = fallbacks_.find(key); it != fallbacks_.end()) {
        return it->second;
    }
    ++fallbackQueries_;
    FcPatternPtr pattern(FcPatternCreate());
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, codePoint);
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted);
    FcCharSetDestroy(wanted);
    if (!language.empty()) {
        FcPatternAddString(pattern.get(), FC_LANG,
                           reinterpret_cast<const FcChar8*>(key.second.c_str()));
    }
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(nullptr, pattern.get(), FcTrue, nullptr, &result);
    const Font* found = nullptr;
    for (int i = 0; sorted != nullptr && i < sorted->nfont && found == nullptr; ++i) {
        FcPattern* candidate = sorted->fonts[i];
        FcCharSet* charset = nullptr;
        FcBool outline = FcTrue;
        FcBool color = FcFalse;
        FcChar8* file = nullptr;
        FcChar8* family = nullptr;
        int index = 0;
        // Colour bitmap fonts (emoji) do not embed in a PDF as outlines; bitmap fonts do not
        // scale.
        FcPatternGetBool(candidate, FC_OUTLINE, 0, &outline);
        FcPatternGetBool(candidate, FC_COLOR, 0, &color);
        if (FcPatternGetCharSet(candidate, FC_CHARSET, 0, &charset) != FcResultMatch ||
            !FcCharSetHasChar(charset, codePoint) || !outline || color ||
            FcPatternGetString(candidate, FC_FILE, 0, &file) != FcResultMatch) {
            continue;
        }
        FcPatternGetInteger(candidate, FC_INDEX, 0, &index);
        std::string name = reinterpret_cast<const char*>(file);
        if (FcPatternGetString(candidate, FC_FAMILY, 0, &family) == FcResultMatch) {
            name = reinterpret_cast<const char*>(family);
        }
        try {
            const Font& font = openFallback(name, reinterpret_cast<const char*>(file), index);
            if (font.hasGlyph(codePoint)) {
                found = &font;
            }
        } catch (const Error&) {
            // A font that cannot be read is passed over like one that lacks the character.
        }
    }
    if (sorted != nullptr) {
        FcFontSetDestroy(sorted);
    }
    fallbacks_.emplace(key, found);
    return found;
}

std::size_t FontRegistry::fallbackQueries() const {
    const std::scoped_lock hold(fallbackMutex_);
    return fallbackQueries_;
}

const Font* FontRegistry::find(std::string_view name) const {
    const std::scoped_lock hold(fontsMutex_);
    if (auto it = fonts_.find(name); it != fonts_.end()) {
        return it->second.get();
    }
    const auto pending = pending_.find(name);
    if (pending == pending_.end()) {
        return nullptr;
    }
    const std::string family = pending->second;
    const std::string key = pending->first;
    pending_.erase(pending);
    try {
        const auto [file, index] = bestMatch(family, false);
        auto& slot = fonts_[key];
        slot = std::make_unique<Font>(key, file, index);
        return slot.get();
    } catch (const Error&) {
        // Without system fonts the name stays unknown, and a render that asks for it fails.
        return nullptr;
    }
}

const Font& FontRegistry::get(std::string_view name) const {
    if (const Font* font = find(name)) {
        return *font;
    }
    throw Error("The font " + std::string(name) + " is not registered.");
}

}  // namespace quillbar::layout
