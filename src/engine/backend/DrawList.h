#pragma once
// What one frame looks like, independent of any backend: the GUI toolkit walks its tree in
// drawing order each frame and records sprites, plain colour rectangles, glyph quads and clip
// rectangles here; the backend's renderer turns the list into pixels. Coordinates are canvas
// units: a reference resolution (SetCanvas) that the renderer scales uniformly to the window,
// centred, with black bars where the shapes differ. y grows downwards.
//
// A DrawList is meant to live as long as the window and be Clear()ed every frame: it keeps its
// storage and the names it has seen, so recording an unchanged frame allocates nothing.

#include "engine/core/Colour.h"
#include "engine/effects/LookProfile.h"
#include "engine/text/TextLayout.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvane {

struct VideoImage;

struct DrawRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool operator==(const DrawRect&) const = default;
};

enum class FillMethod : std::uint8_t {
    Horizontal, // origin 0 left, 1 right
    Vertical,   // origin 0 bottom, 1 top
    Radial360,  // origin 0 bottom, 1 right, 2 top, 3 left; sweeps clockwise or not
};

struct SpriteStyle {
    Colour tint;
    /// Part of the source to draw, in pixels of the image file; w or h 0 means all of it.
    DrawRect source;
    float fillAmount = 1.0f; // 0..1; below 1 only part of the sprite shows
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    bool fillClockwise = true;
    /// Keep the image's shape inside the destination (fitted and centred).
    bool preserveAspect = false;
};

/// One glyph of laid-out text: which glyph, and the quad it fills in canvas units - the glyph's
/// ink box as the text layout places it (GlyphQuad). Each corner has its own colour (top
/// left, top right, bottom right, bottom left).
struct DrawGlyph {
    std::uint32_t font = 0; // index into DrawList::Names()
    int pixelSize = 0;
    int style = 0; // TTF_STYLE_* bits
    char32_t codepoint = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Colour corners[4];
};

class DrawList {
public:
    enum class Kind : std::uint8_t { Sprite, Solid, Glyphs, PushClip, PopClip, Prepare };

    struct Command {
        Kind kind = Kind::Solid;
        std::uint32_t name = 0; // Sprite, Prepare: texture path, index into Names()
        DrawRect rect;          // Sprite, Solid, Prepare: destination; PushClip: the clip rectangle
        SpriteStyle style;      // Sprite, Prepare; Solid uses style.tint as its colour
        std::uint32_t firstGlyph = 0, glyphCount = 0; // Glyphs
    };

    /// Starts a new frame: forgets the commands, keeps the storage and the canvas size.
    void Clear();

    /// The reference resolution the commands are written in; 0 x 0 means window pixels.
    void SetCanvas(float width, float height);
    float CanvasWidth() const { return canvasW_; }
    float CanvasHeight() const { return canvasH_; }

    /// An image file (PNG or SVG) drawn into `dst`. A file that cannot be loaded draws nothing
    /// (the renderer says so once in the log).
    void Sprite(const std::string& path, const DrawRect& dst, const SpriteStyle& style = {});
    /// An image file that this frame does not draw but a coming one will, into `dst` with
    /// `style` (its tint aside): the renderer may make it ready ahead, off the frame's time.
    /// It draws nothing and changes no pixel.
    void Prepare(const std::string& path, const DrawRect& dst, const SpriteStyle& style = {});
    /// A rectangle of one colour (full-screen covers, backgrounds).
    void Solid(const DrawRect& dst, const Colour& colour);
    /// One glyph; glyphs recorded one after another are drawn as one batch.
    void Glyph(const std::string& fontPath, int pixelSize, int style, char32_t codepoint, float x0,
               float y0, float x1, float y1, const Colour corners[4]);

    /// The visible glyphs of a laid-out text whose rectangle starts at (`x`, `y`).
    void Text(const std::vector<GlyphQuad>& quads, float x, float y);

    /// Everything until the matching PopClip is cut to `rect` (intersected with the clip
    /// already in force).
    void PushClip(const DrawRect& rect);
    void PopClip();

    /// Multiplies the alpha of everything recorded until the matching PopAlpha (groups nest and
    /// their alphas multiply).
    void PushAlpha(float alpha);
    void PopAlpha();

    /// Post-processing looks applied to the whole frame once the commands are drawn, in order.
    void AddLook(const DrawLook& look) { looks_.push_back(look); }
    const std::vector<DrawLook>& Looks() const { return looks_; }
    /// A video picture drawn over everything, looks included, fitted to the whole output.
    void SetOverlay(std::shared_ptr<const VideoImage> image, float opacity) {
        overlay_ = std::move(image);
        overlayOpacity_ = opacity;
    }
    const std::shared_ptr<const VideoImage>& Overlay() const { return overlay_; }
    float OverlayOpacity() const { return overlayOpacity_; }

    const std::vector<Command>& Commands() const { return commands_; }
    const std::vector<DrawGlyph>& Glyphs() const { return glyphs_; }
    /// Texture paths and font paths seen so far; commands refer to them by index.
    const std::vector<std::string>& Names() const { return names_; }

private:
    std::uint32_t Intern(const std::string& name);
    float Alpha() const { return alphaStack_.empty() ? 1.0f : alphaStack_.back(); }

    float canvasW_ = 0, canvasH_ = 0;
    std::vector<Command> commands_;
    std::vector<DrawGlyph> glyphs_;
    std::vector<float> alphaStack_;
    int clipDepth_ = 0;
    std::vector<DrawLook> looks_;
    std::shared_ptr<const VideoImage> overlay_;
    float overlayOpacity_ = 0;
    std::vector<std::string> names_;
    std::unordered_map<std::string, std::uint32_t> nameIndex_;
};

} // namespace corvane
