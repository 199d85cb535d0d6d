#pragma once
// Turns GUI trees into the backend's draw list, once per frame: each running root canvas in
// turn (by sorting order), and in each the objects in tree order, parents before children and
// siblings in order. Images become sprites (or plain colour rectangles when they have no
// sprite), texts their visible glyphs with corner colours, alpha groups alpha pushes, and
// rectangle masks clip pushes. Layout that is waiting is rebuilt first. Inactive objects,
// disabled graphics and everything under an alpha group of alpha 0 draw nothing.
//
// What is in the scene but not seen yet is recorded as sprites to prepare: the sprites of
// images that are transparent (their own colour or an alpha group above them at 0), which a fade
// is about to show, and the upcoming sprites of every image at its rectangle. The renderer can
// then have them ready before the frame that first draws them.
//
// Sprites are named by resource path; the renderer asks its resolver for the file to draw and
// remembers the answer. A sprite the resolver cannot find draws nothing and is logged once.

#include "engine/backend/DrawList.h"
#include "engine/gui/Canvas.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvane {

class Image;
class Text;

class GuiRenderer {
public:
    /// Resource path of a sprite to the image file to draw; "" when there is none. Without a
    /// resolver the resource path is used as the file name.
    using SpriteResolver = std::function<std::string(const std::string& resourcePath)>;

    void SetSpriteResolver(SpriteResolver resolver);
    /// Forgets resolved sprite files (after the content changed).
    void ForgetSprites() { resolved_.clear(); }

    /// Records every running root canvas into `list` and sets the list's canvas to the first
    /// one's size (the others are scaled to it).
    void CollectAll(DrawList& list);
    /// Rebuilds the waiting layout of every running root canvas, as CollectAll does first.
    void FlushAll();
    /// Records one canvas into `list` and sets the list's canvas to its size.
    void Collect(Canvas& canvas, DrawList& list);

private:
    struct Pass;
    void Record(Canvas& canvas, DrawList& list, float unitsPerCanvasUnit, float listHeight);
    const std::string& SpriteFile(const std::string& resourcePath);

    SpriteResolver resolver_;
    std::unordered_map<std::string, std::string> resolved_;
    std::vector<Canvas*> roots_; // kept between frames so that collecting allocates nothing
};

} // namespace corvane
