/*
 * Opens each font once per file, size and style through SDL_ttf, and serves metrics and glyph
 * images from it. Get, TryGet and RenderGlyph all reach a font through Sized, which opens it on
 * first request; FindFace is a separate step that turns a family name into the path and synthetic
 * style to ask Sized for. Metrics and kerning are memoised in the SizedFont, so layout and
 * rasterising read the same numbers.
 */
#include "engine/text/FontCache.h"

#include "engine/backend/SdlHandles.h"
#include "engine/text/RichText.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>

namespace corvane {

size_t GlyphKeyHash::operator()(const GlyphKey& key) const noexcept {
    size_t h = std::hash<std::string>{}(key.fontPath);
    // The code point fills the upper 32 bits and the size sits above the style's low eight: size
    // 16 with style 1 gives 16 * 256 + 1 = 4097 in the lower half.
    const uint64_t rest = (static_cast<uint64_t>(key.codepoint) << 32) ^
                          (static_cast<uint64_t>(key.pixelSize) << 8) ^
                          static_cast<uint64_t>(key.style);
    h ^= std::hash<uint64_t>{}(rest) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

// Takes ownership of an open, non-null font whose style is already set, since the line metrics are
// read once, here. SDL_ttf reports descent as a negative number, hence the sign change.
SizedFont::SizedFont(TTF_Font* font, int pixelSize)
    : font_(font), pixelSize_(pixelSize), ascent_(TTF_FontAscent(font)),
      descent_(-TTF_FontDescent(font)), height_(TTF_FontHeight(font)),
      lineSkip_(TTF_FontLineSkip(font)), hasKerning_(TTF_GetFontKerning(font) != 0) {}

SizedFont::~SizedFont() {
    TTF_CloseFont(font_);
}

// The returned reference survives later insertions, because an unordered_map does not move its
// elements when it grows.
const GlyphMetrics& SizedFont::Glyph(char32_t codepoint) {
    auto found = glyphs_.find(codepoint);
    if (found != glyphs_.end())
        return found->second;
    GlyphMetrics m;
    if (TTF_GlyphMetrics32(font_, codepoint, &m.minX, &m.maxX, &m.minY, &m.maxY, &m.advance) != 0) {
        // SDL_ttf could not load the glyph at all: it takes no room and draws nothing.
        m = GlyphMetrics{};
    } else {
        m.hasInk = m.maxX > m.minX && m.maxY > m.minY;
    }
    return glyphs_.emplace(codepoint, m).first->second;
}

int SizedFont::Kerning(char32_t left, char32_t right) {
    if (!hasKerning_)
        return 0;
    // Order matters in a pair, so "AV" and "VA" get separate entries.
    const uint64_t key = (static_cast<uint64_t>(left) << 32) | right;
    auto found = kerning_.find(key);
    if (found != kerning_.end())
        return found->second;
    const int value = TTF_GetFontKerningSizeGlyphs32(font_, left, right);
    kerning_.emplace(key, value);
    return value;
}

FontCache::FontCache() {
    if (TTF_Init() != 0)
        throw FontError(DEFAULT_FONT_FAMILY,
                        std::string("SDL_ttf failed to start: ") + TTF_GetError());
}

FontCache::~FontCache() {
    // TTF_CloseFont needs SDL_ttf still running, so the fonts go before TTF_Quit.
    fonts_.clear();
    finder_.reset();
    TTF_Quit();
}

FontCache& FontCache::Shared() {
    static FontCache cache;
    return cache;
}

SizedFont& FontCache::Sized(const std::string& path, int pixelSize, int styleFlags) {
    GlyphKey key{path, pixelSize, styleFlags, 0};
    auto found = fonts_.find(key);
    if (found != fonts_.end())
        return *found->second;
    if (pixelSize <= 0) {
        throw FontError(path, "Font \"" + path + "\" cannot be opened at size " +
                                  std::to_string(pixelSize) + ": sizes start at 1");
    }
    TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
    if (!font) {
        throw FontError(path, "Font file \"" + path + "\" cannot be opened at size " +
                                  std::to_string(pixelSize) + ": " + TTF_GetError());
    }
    // Set before SizedFont is built, because its constructor reads metrics that the style can
    // change.
    TTF_SetFontStyle(font, styleFlags & (TTF_STYLE_BOLD | TTF_STYLE_ITALIC));
    auto& slot = fonts_[std::move(key)];
    slot = std::make_unique<SizedFont>(font, pixelSize);
    return *slot;
}

TTF_Font* FontCache::Get(const std::string& path, int pixelSize, int styleFlags) {
    return Sized(path, pixelSize, styleFlags).Font();
}

TTF_Font* FontCache::TryGet(const std::string& path, int pixelSize, int styleFlags) noexcept {
    try {
        return Get(path, pixelSize, styleFlags);
    } catch (const std::exception&) {
        return nullptr;
    }
}

const FontFace& FontCache::FindFace(const std::string& family, int style) {
    style &= TEXT_STYLE_BOLD | TEXT_STYLE_ITALIC;
    std::string key = family;
    key.push_back('\0');
    key.push_back(static_cast<char>('0' + style));
    auto found = faces_.find(key);
    if (found != faces_.end())
        return found->second;
    if (!finder_)
        finder_ = std::make_unique<FontFinder>();
    // An unknown family throws before anything is stored, so asking again repeats the search.
    FontFace face = finder_->Find(family, style);
    return faces_.emplace(std::move(key), std::move(face)).first->second;
}

SDL_Surface* FontCache::RenderGlyph(const GlyphKey& key) {
    SizedFont& sized = Sized(key.fontPath, key.pixelSize, key.style);
    const GlyphMetrics& m = sized.Glyph(key.codepoint);
    if (!m.hasInk)
        return nullptr;
    const SurfacePtr rendered(
        TTF_RenderGlyph32_Blended(sized.Font(), key.codepoint, SDL_Color{255, 255, 255, 255}));
    if (!rendered)
        return nullptr;
    SurfacePtr ink(SDL_CreateRGBSurfaceWithFormat(0, m.maxX - m.minX, m.maxY - m.minY, 32,
                                                  SDL_PIXELFORMAT_ARGB8888));
    if (!ink)
        return nullptr;
    // SDL_ttf renders a cell one line tall whose left edge is the pen, or the ink's left edge
    // when the glyph reaches left of the pen; the ink box is cut out of it. Where the ink box
    // reaches past the cell (a glyph taller than the line), the image stays transparent rather
    // than shrinking, so it always fills its quad at scale one.
    SDL_FillRect(ink.get(), nullptr, SDL_MapRGBA(ink->format, 255, 255, 255, 0));
    SDL_Rect from{std::max(0, m.minX), sized.Ascent() - m.maxY, ink->w, ink->h};
    SDL_Rect to{0, 0, ink->w, ink->h};
    // The ink starts above the cell. With ascent 12, maxY 14 and an ink height of 16, from.y is
    // -2: the copy takes 14 rows from the cell's top and places them at row 2, leaving rows 0 and
    // 1 transparent.
    if (from.y < 0) {
        to.y = -from.y;
        from.h += from.y;
        to.h = from.h;
        from.y = 0;
    }
    // Without blending the blit copies the alpha values as they are; blending would mix them with
    // the transparent background.
    SDL_SetSurfaceBlendMode(rendered.get(), SDL_BLENDMODE_NONE);
    if (from.w > 0 && from.h > 0)
        SDL_BlitSurface(rendered.get(), &from, ink.get(), &to);
    return ink.release();
}

} // namespace corvane
