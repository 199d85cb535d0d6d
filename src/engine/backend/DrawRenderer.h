#pragma once
// Turns a DrawList into pixels on one SDL renderer (a window's, or the software renderer of an
// offscreen surface). It owns that renderer's sprite textures and glyph atlas and keeps them
// between frames, so drawing an unchanged frame creates no texture and allocates nothing.

#include "engine/backend/CanvasTransform.h"
#include "engine/backend/DrawList.h"
#include "engine/backend/GlyphAtlas.h"
#include "engine/backend/TextureCache.h"

#include <SDL.h>

#include <vector>

namespace corvane {

class DrawRenderer {
public:
    /// Does not take ownership of `renderer`, which must outlive this object.
    explicit DrawRenderer(SDL_Renderer* renderer);

    /// Clears the whole output to black and draws `list` with its canvas fitted to the output.
    /// Does not present.
    void Draw(const DrawList& list);

    /// The canvas transform of the last Draw.
    const CanvasTransform& Transform() const { return transform_; }

    TextureCache& Textures() { return textures_; }
    GlyphAtlas& Glyphs() { return atlas_; }

private:
    void DrawSprite(const DrawList& list, const DrawList::Command& c);
    void DrawRadial(SDL_Texture* texture, const SDL_FRect& dst, const SDL_FRect& uv,
                    const SpriteStyle& style);
    void DrawSolid(const DrawList::Command& c);
    void DrawGlyphs(const DrawList& list, const DrawList::Command& c);
    void PushClip(const DrawRect& rect);
    void PopClip();
    void ApplyClip();

    SDL_Renderer* renderer_;
    TextureCache textures_;
    GlyphAtlas atlas_;
    CanvasTransform transform_;
    std::vector<SDL_Rect> clips_;
    // Font ids of the names of the list being drawn, by name index (-1: not looked up yet).
    const DrawList* fontsOf_ = nullptr;
    std::vector<std::int64_t> fontIds_;
    // Per atlas page, the vertices and indices of this batch.
    std::vector<std::vector<SDL_Vertex>> pageVertices_;
    std::vector<std::vector<int>> pageIndices_;
    std::vector<SDL_Vertex> fan_;
};

} // namespace corvane
