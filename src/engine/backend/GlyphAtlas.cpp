#include "engine/backend/GlyphAtlas.h"

#include "engine/services/Log.h"

#include <algorithm>

namespace corvane {
namespace {
constexpr int PADDING = 1;
}

GlyphAtlas::GlyphAtlas(SDL_Renderer* renderer, FontCache& fonts)
    : renderer_(renderer), fonts_(fonts) {}

GlyphAtlas::~GlyphAtlas() {
    for (SDL_Texture* page : pages_)
        SDL_DestroyTexture(page);
}

std::uint32_t GlyphAtlas::FontId(const std::string& path) {
    const auto it = fontIndex_.find(path);
    if (it != fontIndex_.end())
        return it->second;
    const auto id = static_cast<std::uint32_t>(fontPaths_.size());
    fontPaths_.push_back(path);
    fontIndex_.emplace(path, id);
    return id;
}

bool GlyphAtlas::Place(int w, int h, int& page, SDL_Rect& rect) {
    if (w + 2 * PADDING > PAGE_SIZE || h + 2 * PADDING > PAGE_SIZE)
        return false;
    if (pages_.empty() || shelfX_ + w + PADDING > PAGE_SIZE) {
        shelfX_ = PADDING;
        shelfY_ += shelfH_ + PADDING;
        shelfH_ = 0;
    }
    if (pages_.empty() || shelfY_ + h + PADDING > PAGE_SIZE) {
        SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                                 SDL_TEXTUREACCESS_STATIC, PAGE_SIZE, PAGE_SIZE);
        if (!texture)
            return false;
        // A fresh texture holds undefined pixels; the padding between glyphs must be clear.
        std::vector<Uint32> clear(static_cast<std::size_t>(PAGE_SIZE) * PAGE_SIZE, 0);
        SDL_UpdateTexture(texture, nullptr, clear.data(), PAGE_SIZE * 4);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        pages_.push_back(texture);
        shelfX_ = PADDING;
        shelfY_ = PADDING;
        shelfH_ = 0;
    }
    page = static_cast<int>(pages_.size()) - 1;
    rect = {shelfX_, shelfY_, w, h};
    shelfX_ += w + PADDING;
    shelfH_ = std::max(shelfH_, h);
    return true;
}

AtlasGlyph GlyphAtlas::Rasterise(const GlyphKey& key) {
    AtlasGlyph glyph;
    SDL_Surface* image = nullptr;
    try {
        if (!fonts_.Sized(key.fontPath, key.pixelSize, key.style).Glyph(key.codepoint).hasInk)
            return glyph;
        image = fonts_.RenderGlyph(key);
    } catch (const FontError& e) {
        if (reported_.insert(key.fontPath).second)
            Log::Warn(e.what());
        return glyph;
    }
    if (!image)
        return glyph;
    if (Place(image->w, image->h, glyph.page, glyph.rect))
        SDL_UpdateTexture(pages_[static_cast<std::size_t>(glyph.page)], &glyph.rect, image->pixels,
                          image->pitch);
    else
        glyph.page = -1;
    SDL_FreeSurface(image);
    return glyph;
}

const AtlasGlyph& GlyphAtlas::Get(std::uint32_t fontId, int pixelSize, int style,
                                  char32_t codepoint) {
    const Key key{fontId, pixelSize, style, codepoint};
    auto it = glyphs_.find(key);
    if (it != glyphs_.end())
        return it->second;
    AtlasGlyph glyph;
    if (fontId < fontPaths_.size())
        glyph = Rasterise(GlyphKey{fontPaths_[fontId], pixelSize, style, codepoint});
    return glyphs_.emplace(key, glyph).first->second;
}

} // namespace corvane
