#pragma once

// Fonts known to the layout engine, by registered name. A font's widths come from its own
// unhinted advances, which is also how the PDF canvas places its glyphs, so measured and drawn
// widths agree exactly.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

using FT_Face = struct FT_FaceRec_*;
using cairo_font_face_t = struct _cairo_font_face;

namespace quillbar::layout {

class Font {
  public:
    struct Glyph {
        unsigned index;  // glyph index in the font; 0 when the font lacks the character
        double advance;  // in ems
    };

    Font(std::string name, std::filesystem::path file, int index);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& name() const { return name_; }
    const std::filesystem::path& file() const { return file_; }
    cairo_font_face_t* cairoFace() const { return cairoFace_; }

    Glyph glyph(char32_t codePoint) const;
    double width(std::string_view utf8, double size) const;

  private:
    std::string name_;
    std::filesystem::path file_;
    FT_Face face_ = nullptr;  // owned by cairoFace_, which frees it with its last reference
    cairo_font_face_t* cairoFace_ = nullptr;
    double unitsPerEm_ = 1000;
    mutable std::unordered_map<char32_t, Glyph> glyphs_;
};

class FontRegistry {
  public:
    static FontRegistry& instance();

    // Registers the font `index` of the file under `name`, replacing an earlier registration.
    // A file named without a folder is looked for among the system's fonts. Throws Error.
    const Font& registerFont(const std::string& name, const std::filesystem::path& file,
                             int index = 0);
    // Registers under `name` the system font that fontconfig finds best for `family`. With
    // `exactFamily` a font of another family (fontconfig's fallback) is refused.
    const Font& registerBestMatch(const std::string& name, const std::string& family,
                                  bool exactFamily = false);

    const Font* find(std::string_view name) const;
    const Font& get(std::string_view name) const;  // throws Error for an unknown name

  private:
    FontRegistry() = default;
    std::map<std::string, std::unique_ptr<Font>, std::less<>> fonts_;
};

// Lenient UTF-8 decoding for drawing: a byte that does not start a well-formed sequence stands
// for U+FFFD.
std::u32string decodeForDrawing(std::string_view utf8);

}  // namespace quillbar::layout
