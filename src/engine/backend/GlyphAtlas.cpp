/*
 * Makes glyph images on demand, packs them into page textures and remembers where each one lies.
 * On a miss, Get calls Rasterise, which has the font cache render the image, asks Place for room
 * and copies the pixels in. The page textures, their shared flags and, when kept, their pixels are
 * parallel lists under one page index, so they must grow and be cleared together. The shelf
 * position describes the last page alone; earlier pages are not filled further.
 */
#include "engine/backend/GlyphAtlas.h"

#include "engine/backend/SdlHandles.h"
#include "engine/services/Log.h"

#include <algorithm>
#include <cstring>

namespace corvane {
namespace {
// The clear pixel around each glyph keeps linear filtering from picking up a neighbour's ink.
constexpr int PADDING = 1;
}

GlyphAtlas::GlyphAtlas(SDL_Renderer* renderer, FontCache& fonts)
    : renderer_(renderer), fonts_(fonts) {}

GlyphAtlas::~GlyphAtlas() {
    DropPages();
}

// Font ids survive this, so callers may go on using them. Page indexes and references obtained
// from Get do not.
void GlyphAtlas::DropPages() {
    // Views into a shared page's texture go before the texture.
    pixels_.clear();
    pages_.clear();
    shared_.clear();
    glyphs_.clear();
    shelfX_ = shelfY_ = shelfH_ = 0;
}

void GlyphAtlas::KeepPixels(bool keep) {
    if (keep == keepPixels_)
        return;
    keepPixels_ = keep;
    SDL_RendererInfo info;
    // Only a software renderer can share its texture memory with the kept pixels, so Place checks
    // this flag before it tries a shared page.
    softwareRenderer_ = renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 &&
                        (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // Pages made under the other setting would leave the pixel list out of step with the page
    // list.
    DropPages();
}

bool GlyphAtlas::AddSharedPage() {
    // A software renderer's streaming texture is a surface whose pixels stay where locking
    // them shows them: the page's kept pixels are those, so a page is held once, not twice.
    TexturePtr texture(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, PAGE_SIZE, PAGE_SIZE));
    void* pixels = nullptr;
    int pitch = 0;
    if (!texture || SDL_LockTexture(texture.get(), nullptr, &pixels, &pitch) != 0)
        return false;
    // The padding between glyphs must be clear.
    std::memset(pixels, 0, static_cast<std::size_t>(pitch) * PAGE_SIZE);
    SDL_UnlockTexture(texture.get());
    SurfacePtr view(SDL_CreateRGBSurfaceWithFormatFrom(pixels, PAGE_SIZE, PAGE_SIZE, 32, pitch,
                                                       SDL_PIXELFORMAT_ARGB8888));
    if (!view)
        return false;
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeLinear);
    pages_.push_back(std::move(texture));
    pixels_.push_back(std::move(view));
    shared_.push_back(true);
    return true;
}

// An id is the path's index in the path list, so the first font gets 0 and Get can turn an id back
// into its path directly.
std::uint32_t GlyphAtlas::FontId(const std::string& path) {
    const auto it = fontIndex_.find(path);
    if (it != fontIndex_.end())
        return it->second;
    const auto id = static_cast<std::uint32_t>(fontPaths_.size());
    fontPaths_.push_back(path);
    fontIndex_.emplace(path, id);
    return id;
}

// Glyphs are set left to right on a shelf as high as its tallest glyph, and a full shelf is
// followed by another below it. Failure means that the glyph is too big for a page (wider or
// higher than 1022) or that no page could be made; page and rect are then left untouched.
bool GlyphAtlas::Place(int w, int h, int& page, SDL_Rect& rect) {
    if (w + 2 * PADDING > PAGE_SIZE || h + 2 * PADDING > PAGE_SIZE)
        return false;
    // With x at 1000, a glyph 30 wide would need 1031 of the 1024 pixels, so it starts a new
    // shelf. If the old shelf began at y = 1 and was 20 high, the new one begins at 1 + 20 + 1 =
    // 22.
    if (pages_.empty() || shelfX_ + w + PADDING > PAGE_SIZE) {
        shelfX_ = PADDING;
        shelfY_ += shelfH_ + PADDING;
        shelfH_ = 0;
    }
    // For the very first page the shelf values changed just above do not matter, as they are set
    // again here.
    if (pages_.empty() || shelfY_ + h + PADDING > PAGE_SIZE) {
        // If a shared page cannot be made, nothing has been added to the lists, and the branch
        // below builds an ordinary page with a separate copy.
        if (keepPixels_ && softwareRenderer_ && AddSharedPage()) {
            shelfX_ = PADDING;
            shelfY_ = PADDING;
            shelfH_ = 0;
        } else {
            // A fresh texture holds undefined pixels; the padding between glyphs must be clear,
            // and a new surface is.
            SurfacePtr clear(SDL_CreateRGBSurfaceWithFormat(0, PAGE_SIZE, PAGE_SIZE, 32,
                                                            SDL_PIXELFORMAT_ARGB8888));
            if (!clear)
                return false;
            TexturePtr texture(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                                 SDL_TEXTUREACCESS_STATIC, PAGE_SIZE, PAGE_SIZE));
            if (!texture)
                return false;
            SDL_UpdateTexture(texture.get(), nullptr, clear->pixels, clear->pitch);
            SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeLinear);
            pages_.push_back(std::move(texture));
            shared_.push_back(false);
            if (keepPixels_)
                pixels_.push_back(std::move(clear));
            shelfX_ = PADDING;
            shelfY_ = PADDING;
            shelfH_ = 0;
        }
    }
    page = static_cast<int>(pages_.size()) - 1;
    rect = {shelfX_, shelfY_, w, h};
    shelfX_ += w + PADDING;
    shelfH_ = std::max(shelfH_, h);
    return true;
}

AtlasGlyph GlyphAtlas::Rasterise(const GlyphKey& key) {
    AtlasGlyph glyph;
    SurfacePtr image;
    try {
        // White space stops here with page -1, before an image is rendered or atlas room is used.
        if (!fonts_.Sized(key.fontPath, key.pixelSize, key.style).Glyph(key.codepoint).hasInk)
            return glyph;
        image.reset(fonts_.RenderGlyph(key));
    } catch (const FontError& e) {
        // The insertion succeeds only the first time a path fails, so a broken font gives one
        // warning rather than one per glyph.
        if (reported_.insert(key.fontPath).second)
            Log::Warn(e.what());
        return glyph;
    }
    if (!image)
        return glyph;
    if (Place(image->w, image->h, glyph.page, glyph.rect)) {
        const auto page = static_cast<std::size_t>(glyph.page);
        // A shared page's texture is its kept pixels, written below.
        if (!shared_[page])
            SDL_UpdateTexture(pages_[page].get(), &glyph.rect, image->pixels, image->pitch);
        if (keepPixels_) {
            SDL_Surface* kept = pixels_[page].get();
            // Rows are copied one at a time because the glyph image and the page have different
            // pitches.
            for (int y = 0; y < glyph.rect.h; ++y)
                std::memcpy(static_cast<Uint8*>(kept->pixels) +
                                static_cast<std::ptrdiff_t>(glyph.rect.y + y) * kept->pitch +
                                static_cast<std::ptrdiff_t>(glyph.rect.x) * 4,
                            static_cast<const Uint8*>(image->pixels) +
                                static_cast<std::ptrdiff_t>(y) * image->pitch,
                            static_cast<std::size_t>(glyph.rect.w) * 4);
        }
    } else {
        glyph.page = -1;
    }
    return glyph;
}

// The reference stays valid while other glyphs are added, since the map does not move its
// elements, but it ends when the pages are dropped.
const AtlasGlyph& GlyphAtlas::Get(std::uint32_t fontId, int pixelSize, int style,
                                  char32_t codepoint) {
    const Key key{fontId, pixelSize, style, codepoint};
    auto it = glyphs_.find(key);
    if (it != glyphs_.end())
        return it->second;
    AtlasGlyph glyph;
    if (fontId < fontPaths_.size())
        glyph = Rasterise(GlyphKey{fontPaths_[fontId], pixelSize, style, codepoint});
    // Blank results are stored too, so a glyph that failed or an unknown font id is not tried
    // again until the pages are dropped.
    return glyphs_.emplace(key, glyph).first->second;
}

} // namespace corvane
