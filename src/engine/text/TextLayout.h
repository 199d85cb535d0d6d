#pragma once
// Lays a rich text out in a rectangle and keeps the result: one quad per character, the lines,
// the size used and the size the text would like. The owner (a text element) keeps one
// TextLayout per text and lays out again when the text, the settings or the rectangle change;
// between layouts it may recolour, hide and show characters cheaply and then PushColours(),
// which tells a renderer through ColourGeneration() that vertex colours changed while the
// geometry (Generation()) did not.
//
// Coordinates: pixels, y down, origin at the top-left corner of the rectangle. Glyph pen
// positions, line tops and alignment offsets are whole pixels (glyph images land on the pixel
// grid and stay sharp); only justified spacing is fractional. Layout reads nothing but the
// fonts, so it is the same with or without a window, and the same on every run.
//
// Lines: a line's height is the font's height; consecutive lines are lineSpacing times the
// font's line skip apart (rounded to whole pixels); a text of n lines is height + (n - 1) * that
// step tall. Line metrics come from the text's own style; bold or italic runs sit on the same
// baseline. Word wrap breaks after white space; a word longer than the whole width is broken
// between letters;
// "\n" always breaks. White space at the end of a wrapped line takes no width.
//
// Automatic sizing picks the largest whole pixel size from minFontSize to maxFontSize at which
// the text fits the rectangle, by binary search: a size fits when the text's height is at most
// the rectangle's height and no line is wider than the rectangle. The search counts on a size
// that fits meaning every smaller one fits too, which hinting can break by a pixel in rare
// texts; the result then still fits but may fall short of the largest. When no size fits, it takes
// minFontSize (the text then overflows, and `fits` says so).

#include "engine/core/Colour.h"
#include "engine/text/FontCache.h"
#include "engine/text/RichText.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

enum class HorizontalAlignment { Left, Centre, Right, Justified };
enum class VerticalAlignment { Top, Middle, Bottom };

struct TextSettings {
    std::string fontFamily = DEFAULT_FONT_FAMILY; ///< family name, or a font file path
    int fontSize = 36;                            ///< pixels, when autoSize is off
    bool autoSize = false;
    int minFontSize = 18;
    int maxFontSize = 72;
    int style = TEXT_STYLE_NORMAL;   ///< style of the whole text; tags add to it
    Colour colour = Colour::White(); ///< colour outside colour tags
    HorizontalAlignment horizontalAlignment = HorizontalAlignment::Left;
    VerticalAlignment verticalAlignment = VerticalAlignment::Top;
    bool wordWrap = true;
    float lineSpacing = 1.0f; ///< multiple of the font's line skip
    bool richText = true;     ///< read tags; off shows every character as written
};

/// One laid-out character. A character with a glyph has its ink box as the quad (x0, y0)-(x1,
/// y1), exactly the size of the image FontCache::RenderGlyph returns for `key`. A character
/// without one (white space, a line break) has the room it takes: from its pen position by its
/// advance, from the line's ascent to its descent.
struct GlyphQuad {
    GlyphKey key;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    /// Vertex colours: top-left, top-right, bottom-right, bottom-left.
    std::array<Colour, 4> corners;
    bool visible = false;  ///< drawn; never true for a character without a glyph
    bool hasGlyph = false; ///< false for white space and line breaks, which only take room
    int sourceIndex = 0;   ///< code point index in the source text (tags count)
    int line = 0;
};

struct TextLine {
    int firstCharacter = 0;
    int characterCount = 0; ///< including its trailing white space and line break
    float x = 0;            ///< left edge of the first character's pen position
    float top = 0;
    float baseline = 0;
    float width = 0; ///< from the first pen position to the end of the last non-blank character
    float height = 0;
};

class TextLayout {
public:
    std::vector<GlyphQuad> quads; ///< one per character index
    std::vector<TextLine> lines;
    int fontSize = 0; ///< the pixel size used (the found one under automatic sizing)
    bool fits = true; ///< the text fits the rectangle at fontSize
    float width = 0;  ///< the rectangle laid out in
    float height = 0;
    float preferredWidth = 0;  ///< the widest line with no wrapping at fontSize
    float preferredHeight = 0; ///< the text's height at fontSize within `width`

    int CharacterCount() const { return static_cast<int>(quads.size()); }

    /// Gives the four corners of character `index` the colour `colour`. Does nothing and
    /// returns false when `index` is out of range or the character has no glyph.
    bool SetCharacterColour(int index, const Colour& colour);
    /// Same, one colour per corner (top-left, top-right, bottom-right, bottom-left).
    bool SetCharacterCorners(int index, const std::array<Colour, 4>& corners);
    /// Hides or shows character `index`; false when out of range or without a glyph.
    bool SetCharacterVisible(int index, bool visible);

    /// Publishes the changes made since the last push: ColourGeneration() moves on when there
    /// were any.
    void PushColours();

    uint64_t ColourGeneration() const { return colourGeneration_; }
    /// Moves on with every layout (geometry, glyphs and colours all new).
    uint64_t Generation() const { return generation_; }

private:
    friend class TextLayouter;
    uint64_t colourGeneration_ = 0;
    uint64_t generation_ = 0;
    bool coloursChanged_ = false;
};

/// Colour as 8-bit channels: each channel clamped to 0..1, times 255, rounded to the nearest
/// integer with halves to even, and back to 0..1.
Colour QuantizeColour8(const Colour& colour);

/// Lays texts out. Keeps scratch space between layouts, so one layouter per owner (or per
/// frame loop) avoids allocations; it is not shared between threads.
class TextLayouter {
public:
    explicit TextLayouter(FontCache& fonts = FontCache::Shared()) : fonts_(&fonts) {}

    /// Lays `text` (UTF-8, with tags when settings.richText) out in a `width` x `height`
    /// rectangle into `out`.
    /// @throws FontError when the font family cannot be found or its file opened.
    void LayOut(std::string_view text, const TextSettings& settings, float width, float height,
                TextLayout& out);
    void LayOut(const RichText& text, const TextSettings& settings, float width, float height,
                TextLayout& out);

    /// The size `text` needs when `width` is all the room across it has: the widest line (no
    /// line wider than `width` when settings.wordWrap) and the height of all lines. Measured
    /// at settings.fontSize, or at settings.maxFontSize under automatic sizing (the size the
    /// text takes when it is given all the room it asks for). Builds no quads.
    /// @throws FontError as LayOut does.
    struct Size {
        float width = 0;
        float height = 0;
    };
    Size PreferredSize(std::string_view text, const TextSettings& settings, float width);

    /// The largest size from settings.minFontSize to settings.maxFontSize at which `text`
    /// fits, or minFontSize when none does.
    int FindFittingSize(const RichText& text, const TextSettings& settings, float width,
                        float height);

private:
    struct Break {
        int first = 0;
        int count = 0;
        int contentEnd = 0; ///< one past the last non-blank character
        float width = 0;
        bool forced = false; ///< ended by "\n" or by the end of the text
    };
    struct Extent {
        float width = 0;
        float height = 0;
    };

    void ResolveFaces(const RichText& text, const TextSettings& settings);
    void Measure(const RichText& text, const TextSettings& settings, int size);
    Extent BreakLines(const RichText& text, const TextSettings& settings, int size, float width,
                      bool wrap, std::vector<Break>& breaks);
    bool Fits(const RichText& text, const TextSettings& settings, int size, float width,
              float height);

    FontCache* fonts_;
    RichText parsed_;
    std::array<const FontFace*, 4> faces_{};
    std::array<SizedFont*, 4> sized_{};
    int measuredSize_ = 0;
    std::vector<int> advance_;
    std::vector<int> kerning_; ///< with the previous character, when both share a font
    std::vector<Break> breaks_;
};

} // namespace corvane
