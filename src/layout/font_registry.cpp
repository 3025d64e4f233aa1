#include "font_registry.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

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

const cairo_user_data_key_t faceKey{};

void doneFace(void* face) {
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
    if (FT_New_Face(freetype(), file_.c_str(), index, &face_) != 0) {
        throw Error("Cannot load font " + file_.string() + " (font " + std::to_string(index) +
                    ") for " + name_ + ".");
    }
    if (face_->units_per_EM == 0 || !FT_IS_SCALABLE(face_)) {
        FT_Done_Face(face_);
        throw Error("Font " + file_.string() + " is not a scalable font.");
    }
    unitsPerEm_ = face_->units_per_EM;
    cairoFace_ = cairo_ft_font_face_create_for_ft_face(face_, 0);
    // The cairo face owns the FreeType face from here on and frees it with its last reference.
    if (cairo_font_face_set_user_data(cairoFace_, &faceKey, face_, doneFace) !=
        CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(cairoFace_);
        FT_Done_Face(face_);
        throw Error("Cannot use font " + file_.string() + ".");
    }
}

Font::~Font() {
    cairo_font_face_destroy(cairoFace_);
}

Font::Glyph Font::glyph(char32_t codePoint) const {
    if (auto it = glyphs_.find(codePoint); it != glyphs_.end()) {
        return it->second;
    }
    Glyph glyph{FT_Get_Char_Index(face_, codePoint), 0};
    FT_Fixed advance = 0;
    if (FT_Get_Advance(face_, glyph.index, FT_LOAD_NO_SCALE, &advance) == 0) {
        glyph.advance = static_cast<double>(advance) / unitsPerEm_;
    }
    glyphs_.emplace(codePoint, glyph);
    return glyph;
}

double Font::width(std::string_view utf8, double size) const {
    double ems = 0;
    for (char32_t c : decodeForDrawing(utf8)) {
        ems += glyph(c).advance;
    }
    return ems * size;
}

FontRegistry& FontRegistry::instance() {
    static FontRegistry registry;
    return registry;
}

const Font& FontRegistry::registerFont(const std::string& name, const std::filesystem::path& file,
                                       int index) {
    std::filesystem::path path = file;
    if (!file.has_parent_path()) {
        path = findSystemFontFile(file.string());
    }
    auto font = std::make_unique<Font>(name, path, index);
    auto& slot = fonts_[name];
    slot = std::move(font);
    return *slot;
}

const Font& FontRegistry::registerBestMatch(const std::string& name, const std::string& family,
                                            bool exactFamily) {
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
        throw Error("No system font of the family " + family + " was found.");
    }
    return registerFont(name, reinterpret_cast<const char*>(file), index);
}

const Font* FontRegistry::find(std::string_view name) const {
    auto it = fonts_.find(name);
    return it == fonts_.end() ? nullptr : it->second.get();
}

const Font& FontRegistry::get(std::string_view name) const {
    if (const Font* font = find(name)) {
        return *font;
    }
    throw Error("The font " + std::string(name) + " is not registered.");
}

}  // namespace quillbar::layout
