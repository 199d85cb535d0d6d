#pragma once
// Turns a DrawList into pixels on one SDL renderer (a window's, or the software renderer of an
// offscreen surface). It owns that renderer's sprite textures and glyph atlas and keeps them
// between frames, so drawing an unchanged frame creates no texture and allocates nothing.
//
// Given the surface a software renderer draws into, it writes plain and translucent
// rectangles, unscaled sprites and one-colour glyphs straight into that surface's pixels (with
// the very pixels the software renderer would give), scaled sprites too, and leaves only the
// rest - radial fills, glyphs with colour gradients - to the renderer: SDL's software blending
// works one pixel at a time and allocates a scratch surface for some of these. What it draws
// itself it draws in bands of rows, and the bands of a large frame on a few threads at once.

#include "engine/backend/BandWorkers.h"
#include "engine/backend/CanvasTransform.h"
#include "engine/backend/DrawList.h"
#include "engine/backend/FramePost.h"
#include "engine/backend/GlyphAtlas.h"
#include "engine/backend/SurfacePixels.h"
#include "engine/backend/TextureCache.h"

#include <SDL.h>

#include <memory>
#include <vector>

namespace corvane {

class DrawRenderer {
public:
    /// Does not take ownership of `renderer`, which must outlive this object. `target`, when
    /// given, is the ARGB8888 (or RGB888) surface that `renderer` - a software renderer made
    /// with SDL_CreateSoftwareRenderer - draws into; it must outlive this object too. A surface
    /// of another format is not drawn into directly.
    explicit DrawRenderer(SDL_Renderer* renderer, SDL_Surface* target = nullptr);

    /// Whether drawing writes into the target surface's pixels itself.
    bool DrawsIntoSurface() const { return target_ != nullptr; }

    /// Clears the whole output to black and draws `list` with its canvas fitted to the output,
    /// then its looks and its video picture over the whole output. Does not present.
    void Draw(const DrawList& list);

    /// The canvas transform of the last Draw.
    const CanvasTransform& Transform() const { return transform_; }

    /// How many threads draw the bands of a frame drawn into the target surface, this one
    /// included (DefaultDrawWorkers() unless set; at least 1). Small frames are drawn by this
    /// thread alone. The pixels do not depend on it.
    void SetDrawWorkers(int count) { workers_ = count < 1 ? 1 : count; }
    int DrawWorkers() const { return workers_; }
    /// How many threads the bands of the last frame drawn into the target surface were shared
    /// among (1: drawn by this one alone).
    int LastDrawnBy() const { return lastDrawnBy_; }

    TextureCache& Textures() { return textures_; }
    GlyphAtlas& Glyphs() { return atlas_; }

    /// One drawing into the target surface, collected until it is done.
    struct Direct {
        const SDL_Surface* source; // null: a fill
        SDL_Rect rect;             // the fill, or the part of the source
        SDL_Point at;              // where the source's part goes
        SDL_Rect clip;
        SDL_Color colour; // fill colour or tint
        bool blend;
        const RowSpan* spans; // the source's, when known
        // A scaled copy: the source's part is scaled to this size, placed at `at`; 0 for an
        // unscaled one.
        int scaledW = 0, scaledH = 0;
    };

private:
    void DrawSprite(const DrawList& list, const DrawList::Command& c);
    /// Asks the texture cache to make ahead what drawing the command as a sprite would make;
    /// `urgent` when this frame draws it.
    void PrepareSprite(const DrawList& list, const DrawList::Command& c, bool urgent = false);
    /// Asks for every SVG the list draws and has not drawn before at once, so that the ones a
    /// frame first shows are made side by side rather than one after another as drawing
    /// reaches them. Uses and restores the clip stack.
    void PrepareDrawn(const DrawList& list);
    /// The part of `outer` (output pixels) that `rect` (list units) covers.
    SDL_Rect ClipWithin(const DrawRect& rect, const SDL_Rect& outer) const;
    /// Whether a sprite at `rect` could touch no pixel of the clip.
    bool OutsideClip(const DrawRect& rect) const;
    /// The part of the image a sprite command shows (`src`, in the image's pixels) and where
    /// (`dst`, canvas units), before any fill.
    static void PlaceImage(const DrawList::Command& c, int imageW, int imageH, DrawRect& src,
                           DrawRect& dst);
    void DrawRadial(SDL_Texture* texture, const SDL_FRect& dst, const SDL_FRect& uv,
                    const SpriteStyle& style);
    void DrawSolid(const DrawList::Command& c);
    void DrawGlyphs(const DrawList& list, const DrawList::Command& c);
    void PushClip(const DrawRect& rect);
    void PopClip();
    void ApplyClip();
    // Drawing into the target surface is collected and done in bands of rows, each band
    // taking every collected drawing in order while its rows stay in the cache; it is done
    // before anything is left to the renderer, and at the end of the frame. A band writes only
    // its own rows and only reads what was collected, so bands are drawn at once.
    void Fill(const SDL_Rect& rect, SDL_Color colour, bool blend);
    void Blit(const SDL_Surface* source, const SDL_Rect& part, SDL_Point at, SDL_Color tint,
              bool blend, const RowSpan* spans = nullptr);
    void Scale(const SDL_Surface* source, const ScaledCopy& copy, SDL_Color tint, bool blend);
    /// Draws what was collected; to be called before the renderer draws anything.
    void DrawCollected();
    /// Draws `copy` and then `cover` within `clip` in one pass where that gives the same
    /// pixels; false (nothing drawn) where it does not.
    bool CopyThenCover(const Direct& copy, const Direct& cover, const SDL_Rect& clip);
    // What drawing one band needs for itself.
    struct BandScratch {
        ScaleScratch scale;
        // Per row of a band, where the drawings between a copy and its cover reach.
        std::vector<RowSpan> reach;
        std::vector<int> reachFirst;
    };
    /// Draws every collected drawing that reaches band `index` into its rows, and nothing
    /// outside them.
    void DrawBand(int index, BandScratch& scratch);
    /// Draws collected drawing `i` within `band`, possibly with the one after it (before
    /// `end`); returns the index of the next one to draw.
    std::size_t DrawOne(std::size_t i, std::size_t end, const SDL_Rect& band, BandScratch& scratch);
    /// Whether collected drawing `copy`, which covers `band`, is a plain copy that a later
    /// translucent fill covering the band blends over (a background under a dimming cover with
    /// portraits between); `cover` is then that fill's index.
    bool CoverAfter(std::size_t copy, const SDL_Rect& band, std::size_t& cover) const;
    /// Draws `copy` to `cover` within `band`, taking the copy and the cover in one pass over
    /// every pixel that what lies between them leaves alone.
    void CopyUnderCover(std::size_t copy, std::size_t cover, const SDL_Rect& band,
                        BandScratch& scratch);

    SDL_Renderer* renderer_;
    SDL_Surface* target_ = nullptr;
    FramePost post_{renderer_, target_};
    TextureCache textures_;
    GlyphAtlas atlas_;
    CanvasTransform transform_;
    std::vector<SDL_Rect> clips_;
    std::vector<Direct> collected_;
    int workers_ = DefaultDrawWorkers();
    int lastDrawnBy_ = 0;
    // Made when a frame is first drawn by more than one, and kept.
    std::unique_ptr<BandWorkers> pool_;
    int poolAsked_ = 0;                // what it was made for: it may have got fewer threads
    std::vector<BandScratch> scratch_; // by band
    // Font ids of the names of the list being drawn, by name index (-1: not looked up yet).
    const DrawList* fontsOf_ = nullptr;
    std::vector<std::int64_t> fontIds_;
    // The glyphs of the batch being drawn, and the quads of one atlas page that go to the
    // renderer together.
    struct PlacedGlyph {
        int page;
        bool direct; // copied into the target surface rather than drawn by the renderer
        SDL_Rect source;
        SDL_Point at;
        SDL_Color colour;
        SDL_Vertex quad[4];
    };
    std::vector<PlacedGlyph> placed_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<SDL_Vertex> fan_;
};

} // namespace corvane
