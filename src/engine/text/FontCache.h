#pragma once
// Owns every opened font, one TTF_Font per (file, pixel size, style), and the glyph metrics
// read from them. Text layout measures through it; a renderer rasterises glyphs through it
// (RenderGlyph), so the pixels drawn match the quads laid out. Needs only TTF_Init, not SDL's
// video, so layout is the same with or without a window. One thread; fonts stay open until the
// cache is destroyed. Shared() is the process-wide cache that the toolkit and the backends use.

#include "engine/text/FontFinder.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

struct _TTF_Font;
typedef struct _TTF_Font TTF_Font;
struct SDL_Surface;

namespace corvane {

/// Names one glyph image: the font file, its pixel size, the TTF_STYLE_* bits the font is
/// opened with (synthesised bold / italic) and the code point. Same key, same pixels.
struct GlyphKey {
    std::string fontPath;
    int pixelSize = 0;
    int style = 0;
    char32_t codepoint = 0;
    friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
};

struct GlyphKeyHash {
    size_t operator()(const GlyphKey& key) const noexcept;
};

/// One glyph's metrics in whole pixels, relative to the pen and the baseline with y up, as
/// SDL_ttf gives them (synthesised bold and italic included). The ink box (minX, minY) -
/// (maxX, maxY) is the image RenderGlyph returns and the quad a layout gives the glyph.
struct GlyphMetrics {
    int advance = 0;
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool hasInk = false; ///< the glyph draws something (false for spaces)
};

/// An opened font at one size and style with its line metrics and a glyph-metric memo.
class SizedFont {
public:
    SizedFont(TTF_Font* font, int pixelSize);
    ~SizedFont();
    SizedFont(const SizedFont&) = delete;
    SizedFont& operator=(const SizedFont&) = delete;

    TTF_Font* Font() const { return font_; }
    int PixelSize() const { return pixelSize_; }
    int Ascent() const { return ascent_; }   ///< pixels above the baseline
    int Descent() const { return descent_; } ///< pixels below the baseline (positive)
    int Height() const { return height_; }   ///< ascent + descent
    int LineSkip() const { return lineSkip_; }

    const GlyphMetrics& Glyph(char32_t codepoint);
    /// Kerning adjustment in pixels between `left` and `right` set next to each other.
    int Kerning(char32_t left, char32_t right);

private:
    TTF_Font* font_;
    int pixelSize_;
    int ascent_, descent_, height_, lineSkip_;
    bool hasKerning_;
    std::unordered_map<char32_t, GlyphMetrics> glyphs_;
    std::unordered_map<uint64_t, int> kerning_;
};

class FontCache {
public:
    FontCache();
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    /// The process-wide cache, made on first use.
    static FontCache& Shared();

    /// The font `path` opened at `pixelSize` with TTF_SetFontStyle(`styleFlags`) applied. The
    /// cache owns it; callers must not close it or change its style or size.
    /// @throws FontError naming the file when it cannot be opened.
    TTF_Font* Get(const std::string& path, int pixelSize, int styleFlags);

    /// Get for callers that treat a font that cannot be opened as nothing to draw: nullptr
    /// instead of an exception.
    TTF_Font* TryGet(const std::string& path, int pixelSize, int styleFlags) noexcept;

    /// The same font with its metrics.
    SizedFont& Sized(const std::string& path, int pixelSize, int styleFlags);

    /// Face of `family` for the style bits `style`, remembered after the first lookup.
    /// @throws FontError naming the family when it is not installed.
    const FontFace& FindFace(const std::string& family, int style);

    /// Rasterises the glyph `key` names: white, with coverage in alpha, ARGB8888, exactly the
    /// glyph's ink box (see GlyphMetrics). The caller owns the surface (a SurfacePtr takes it).
    /// Null for a glyph without ink, and with SDL_GetError() set when SDL_ttf fails.
    /// @throws FontError when the key's font cannot be opened.
    SDL_Surface* RenderGlyph(const GlyphKey& key);

private:
    std::unique_ptr<FontFinder> finder_;
    std::unordered_map<GlyphKey, std::unique_ptr<SizedFont>, GlyphKeyHash> fonts_;
    std::unordered_map<std::string, FontFace> faces_;
};

} // namespace corvane

template <> struct std::hash<corvane::GlyphKey> : corvane::GlyphKeyHash {};
