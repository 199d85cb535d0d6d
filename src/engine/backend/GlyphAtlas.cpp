#include "engine/backend/GlyphAtlas.h"

#include <algorithm>

namespace corvane {
namespace {
constexpr int PADDING = 1;
}

GlyphAtlas::GlyphAtlas(SDL_Renderer* renderer) : renderer_(renderer) {}

GlyphAtlas::~GlyphAtlas() {
    for (SDL_Texture* page : pages_)
        SDL_DestroyTexture(page);
    for (auto& [key, font] : ownFonts_) {
        if (font)
            TTF_CloseFont(font);
    }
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

TTF_Font* GlyphAtlas::Font(const std::string& path, int pixelSize, int style) {
    if (source_)
        return source_(path, pixelSize, style);
    const std::string key = path + '\n' + std::to_string(pixelSize) + '\n' + std::to_string(style);
    const auto it = ownFonts_.find(key);
    if (it != ownFonts_.end())
        return it->second;
    TTF_Font* font = TTF_WasInit() ? TTF_OpenFont(path.c_str(), pixelSize) : nullptr;
    if (font)
        TTF_SetFontStyle(font, style);
    else
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Font %s cannot be opened: %s", path.c_str(),
                    SDL_GetError());
    ownFonts_.emplace(key, font);
    return font;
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

AtlasGlyph GlyphAtlas::Rasterise(TTF_Font* font, char32_t codepoint) {
    AtlasGlyph glyph;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(font, codepoint, &minx, &maxx, &miny, &maxy, &advance) != 0)
        return glyph;
    if (maxx <= minx || maxy <= miny)
        return glyph;
    SDL_Surface* rendered =
        TTF_RenderGlyph32_Blended(font, codepoint, SDL_Color{255, 255, 255, 255});
    if (!rendered)
        return glyph;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rendered);
    if (!argb)
        return glyph;
    // The rendered cell is one line high with the pen at its left edge (moved right when the
    // glyph reaches left of the pen); the ink box is cut out of it by the glyph's metrics.
    SDL_Rect ink{std::max(0, minx), TTF_FontAscent(font) - maxy, maxx - minx, maxy - miny};
    ink.x = std::clamp(ink.x, 0, argb->w);
    ink.y = std::clamp(ink.y, 0, argb->h);
    ink.w = std::min(ink.w, argb->w - ink.x);
    ink.h = std::min(ink.h, argb->h - ink.y);
    if (ink.w > 0 && ink.h > 0 && Place(ink.w, ink.h, glyph.page, glyph.rect)) {
        const auto* pixels = static_cast<const Uint8*>(argb->pixels) +
                             static_cast<std::ptrdiff_t>(ink.y) * argb->pitch + ink.x * 4;
        SDL_UpdateTexture(pages_[static_cast<std::size_t>(glyph.page)], &glyph.rect, pixels,
                          argb->pitch);
    } else {
        glyph.page = -1;
    }
    SDL_FreeSurface(argb);
    return glyph;
}

const AtlasGlyph& GlyphAtlas::Get(std::uint32_t fontId, int pixelSize, int style,
                                  char32_t codepoint) {
    const Key key{fontId, pixelSize, style, codepoint};
    auto it = glyphs_.find(key);
    if (it != glyphs_.end())
        return it->second;
    AtlasGlyph glyph;
    if (fontId < fontPaths_.size()) {
        if (TTF_Font* font = Font(fontPaths_[fontId], pixelSize, style))
            glyph = Rasterise(font, codepoint);
    }
    return glyphs_.emplace(key, glyph).first->second;
}

} // namespace corvane
