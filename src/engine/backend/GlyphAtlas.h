#pragma once
// Rasterised glyphs of one SDL renderer, packed into a few large atlas textures and kept for
// as long as the renderer lives, so text that does not change creates no texture. A glyph is
// identified by font file, pixel size, style and code point (the text module's GlyphKey); its
// atlas image is exactly what FontCache::RenderGlyph makes (the glyph's ink box, white, coverage
// in alpha), so it fills the quad the text layout gave it and the renderer tints it per corner.
// The pages have a budget: a frame that ends with more than MAX_PAGES of them (text in many
// sizes over a long run) starts the atlas afresh, and the next frame places what it draws.

#include "engine/backend/SdlHandles.h"
#include "engine/text/FontCache.h"

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace corvane {

struct AtlasGlyph {
    int page = -1;   // -1: nothing to draw (white space, or the glyph cannot be made)
    SDL_Rect rect{}; // where the glyph's image lies in the page
};

class GlyphAtlas {
public:
    static constexpr int PAGE_SIZE = 1024;
    /// 4 MiB each (twice that with their pixels kept, unless the renderer draws in software).
    static constexpr std::size_t MAX_PAGES = 6;

    /// Glyphs come from `fonts`, which must outlive the atlas.
    explicit GlyphAtlas(SDL_Renderer* renderer, FontCache& fonts = FontCache::Shared());
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    /// A small number standing for a font file, for Get.
    std::uint32_t FontId(const std::string& fontPath);
    /// The glyph, rasterised on first use. A font that cannot be opened is reported once on
    /// the log and its glyphs draw nothing.
    const AtlasGlyph& Get(std::uint32_t fontId, int pixelSize, int style, char32_t codepoint);

    SDL_Texture* Page(int index) const { return pages_[static_cast<std::size_t>(index)].get(); }
    /// The pixels of a page when the atlas keeps them (see KeepPixels), else null.
    SDL_Surface* PagePixels(int index) const {
        return pixels_.empty() ? nullptr : pixels_[static_cast<std::size_t>(index)].get();
    }
    /// Keeps a copy of every page's pixels in memory, for drawing glyphs without the renderer.
    /// Changing it drops every glyph.
    void KeepPixels(bool keep);
    std::size_t PageCount() const { return pages_.size(); }
    /// Ends a drawn frame: drops every page when there are more than MAX_PAGES.
    void FrameDone() {
        if (pages_.size() > MAX_PAGES)
            DropPages();
    }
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

    AtlasGlyph Rasterise(const GlyphKey& key);
    void DropPages();
    bool Place(int w, int h, int& page, SDL_Rect& rect);
    /// Adds a page whose texture holds its kept pixels; false when it cannot.
    bool AddSharedPage();

    SDL_Renderer* renderer_;
    FontCache& fonts_;
    std::unordered_map<std::string, std::uint32_t> fontIndex_;
    std::vector<std::string> fontPaths_;
    std::unordered_set<std::string> reported_;
    std::unordered_map<Key, AtlasGlyph, KeyHash> glyphs_;
    std::vector<TexturePtr> pages_;
    bool keepPixels_ = false;
    bool softwareRenderer_ = false;
    std::vector<SurfacePtr> pixels_; // per page, when kept
    std::vector<bool> shared_;       // per page: its kept pixels are its texture's own
    // Shelf packing in the last page.
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
};

} // namespace corvane
