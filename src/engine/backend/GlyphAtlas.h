#pragma once
// Rasterised glyphs of one SDL renderer, packed into a few large atlas textures and kept for
// as long as the renderer lives, so text that does not change creates no texture. A glyph is
// identified by font file, pixel size, style and code point; its atlas image is the glyph's
// ink box (as the font's glyph metrics give it), white, with coverage in alpha, so the
// renderer tints it per corner.

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvane {

/// Gives the open font for a font file at a pixel size with TTF_STYLE_* bits set; nullptr when
/// the file cannot be opened. The atlas does not close what it is given.
using FontSource = std::function<TTF_Font*(const std::string& path, int pixelSize, int style)>;

struct AtlasGlyph {
    int page = -1;   // -1: nothing to draw (white space, or the glyph cannot be made)
    SDL_Rect rect{}; // where the ink box lies in the page
};

class GlyphAtlas {
public:
    static constexpr int PAGE_SIZE = 1024;

    explicit GlyphAtlas(SDL_Renderer* renderer);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    /// Fonts come from `source`; without one the atlas opens and keeps fonts itself.
    void SetFontSource(FontSource source) { source_ = std::move(source); }

    /// A small number standing for a font file, for Get.
    std::uint32_t FontId(const std::string& fontPath);
    const AtlasGlyph& Get(std::uint32_t fontId, int pixelSize, int style, char32_t codepoint);

    SDL_Texture* Page(int index) const { return pages_[static_cast<std::size_t>(index)]; }
    std::size_t PageCount() const { return pages_.size(); }
    std::size_t GlyphCount() const { return glyphs_.size(); }

private:
    struct Key {
        std::uint32_t font;
        int pixelSize;
        int style;
        char32_t codepoint;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            std::size_t h = k.font;
            h = h * 1000003u ^ static_cast<std::size_t>(k.pixelSize);
            h = h * 1000003u ^ static_cast<std::size_t>(k.style);
            h = h * 1000003u ^ static_cast<std::size_t>(k.codepoint);
            return h;
        }
    };

    TTF_Font* Font(const std::string& path, int pixelSize, int style);
    AtlasGlyph Rasterise(TTF_Font* font, char32_t codepoint);
    bool Place(int w, int h, int& page, SDL_Rect& rect);

    SDL_Renderer* renderer_;
    FontSource source_;
    std::unordered_map<std::string, std::uint32_t> fontIndex_;
    std::vector<std::string> fontPaths_;
    std::unordered_map<Key, AtlasGlyph, KeyHash> glyphs_;
    std::unordered_map<std::string, TTF_Font*> ownFonts_;
    std::vector<SDL_Texture*> pages_;
    // Shelf packing in the last page.
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
};

} // namespace corvane
