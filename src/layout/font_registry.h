#pragma once

// Fonts known to the layout engine, by registered name. A font's widths come from its own
// unhinted advances, shaped by HarfBuzz, which is also how the PDF canvas places its glyphs, so
// measured and drawn widths agree exactly. Characters a font lacks are measured and drawn in an
// installed font that has them, found through fontconfig only when one is missing.
//
// Threads. Charts may be laid out and drawn on several threads at once, with no lock taken by
// the caller: the registry and its fonts guard their own caches.
// - Safe from any thread at once: FontRegistry::find, get, fallbackFont and fallbackQueries;
//   every const member of Font (glyph, hasGlyph, width and the accessors); drawing with the
//   fonts on any canvas. A font's glyph cache is guarded by the font; its HarfBuzz font is
//   read-only once made; cairo guards its own use of the FreeType face, which nothing else
//   touches after the font is made.
// - Not safe while any other thread may use the same name: registerFont, registerBestMatch and
//   registerBestMatchWhenUsed, which replace and free the font registered earlier under it.
//   Register fonts before drawing starts (the programs do so at start-up and before each
//   render on the thread that starts it).

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

using FT_Face = struct FT_FaceRec_*;
using cairo_font_face_t = struct _cairo_font_face;
using hb_font_t = struct hb_font_t;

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
    // Scaled to the font's units per em, so that positions are in font units.
    hb_font_t* hbFont() const { return hbFont_; }
    double unitsPerEm() const { return unitsPerEm_; }

    Glyph glyph(char32_t codePoint) const;
    bool hasGlyph(char32_t codePoint) const { return glyph(codePoint).index != 0; }
    // The width of the text as drawn: shaped, with fallback fonts for what this one lacks. Measured
    // by the shaper (shaper.cpp), which uses the registry; the registry does not use the shaper.
    double width(std::string_view utf8, double size) const;

  private:
    std::string name_;
    std::filesystem::path file_;
    FT_Face face_ = nullptr;  // owned by cairoFace_, which frees it with its last reference
    cairo_font_face_t* cairoFace_ = nullptr;
    hb_font_t* hbFont_ = nullptr;
    double unitsPerEm_ = 1000;
    mutable std::mutex glyphsMutex_;  // guards glyphs_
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
    // As registerBestMatch, but fontconfig is asked only when the name is first looked up: a
    // program that never uses the font never pays for fontconfig's start-up. A family without
    // any match leaves the name unknown.
    void registerBestMatchWhenUsed(const std::string& name, const std::string& family);

    const Font* find(std::string_view name) const;
    const Font& get(std::string_view name) const;  // throws Error for an unknown name

    // An installed outline font that has the character, as fontconfig ranks them for the
    // language (an RFC 3066 tag such as "ja"; empty for none), or null when no font has it.
    // Answers are kept per character and language, and fonts per file, for the process.
    const Font* fallbackFont(char32_t codePoint, std::string_view language);
    // How often fontconfig was asked for a fallback font so far.
    std::size_t fallbackQueries() const;

  private:
    FontRegistry() = default;
    const Font& openFallback(const std::string& family, const std::string& file, int index);
    const Font& add(const std::string& name, std::unique_ptr<Font> font);

    mutable std::mutex fontsMutex_;  // guards fonts_ and pending_
    mutable std::map<std::string, std::unique_ptr<Font>, std::less<>> fonts_;
    // Registered names whose family fontconfig has not been asked for yet.
    mutable std::map<std::string, std::string, std::less<>> pending_;
    mutable std::mutex fallbackMutex_;
    std::map<std::pair<char32_t, std::string>, const Font*> fallbacks_;
    std::map<std::pair<std::string, int>, std::unique_ptr<Font>> fallbackFonts_;
    std::size_t fallbackQueries_ = 0;
};

// Lenient UTF-8 decoding for drawing: a byte that does not start a well-formed sequence stands
// for U+FFFD.
std::u32string decodeForDrawing(std::string_view utf8);

}  // namespace quillbar::layout
