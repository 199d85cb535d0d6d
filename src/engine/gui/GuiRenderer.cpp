/*
 * Walks each canvas's object tree and records it into a DrawList as solids, sprites and glyphs.
 * Record flushes the canvas's layout first, then a Pass goes down from the root, working out each
 * rectangle from its parent's frame and pushing clips and alpha around the children. Sprite paths
 * are turned into files through a cache that also remembers failures. CollectAll puts all running
 * root canvases into one list, measured in the units of the first.
 */
#include "engine/gui/GuiRenderer.h"

#include "engine/gui/AlphaGroup.h"
#include "engine/gui/Image.h"
#include "engine/gui/Text.h"
#include "engine/services/Log.h"

#include <exception>

namespace corvane {

struct GuiRenderer::Pass {
    GuiRenderer& renderer;
    DrawList& list;
    float k;            // list units per canvas unit
    float canvasHeight; // in canvas units
    // Under an alpha group at 0: nothing is drawn, images are only prepared.
    bool unseen = false;

    // Canvas y runs up from the bottom and list y runs down from the top, so the upper edge
    // becomes the list's y. With a canvas height of 1080, k 0.5 and a rectangle at y 100 of height
    // 50, the result is (1080 - 150) * 0.5 = 465.
    DrawRect ToList(const Rect& r) const {
        return {r.x * k, (canvasHeight - r.YMax()) * k, r.width * k, r.height * k};
    }

    // An inactive or destroyed object hides its whole subtree. An object without a rectangle
    // passes its parent's frame on to its children.
    void Visit(Object* o, const RectFrame& parent) {
        if (!o->ActiveSelf() || o->IsDestroyed())
            return;
        auto [rect, graphic, group, clips] = FindLiveGuiParts(o);
        RectFrame frame = rect ? rect->FrameIn(parent) : parent;
        Draw(o, frame, graphic, group, clips);
    }

    void VisitRoot(Object* root, const RectFrame& frame) {
        // The root's own rectangle is the canvas frame given; only its other parts matter.
        LiveGuiParts live = FindLiveGuiParts(root);
        Draw(root, frame, live.graphic, live.group, live.clips);
    }

    void Draw(Object* o, const RectFrame& frame, Graphic* graphic, AlphaGroup* group, bool clips) {
        bool alphaPushed = false;
        const bool wasUnseen = unseen;
        // Once a group at 0 is met, groups below it are ignored, since nothing under it can show.
        // The children are still visited so that their images get prepared.
        if (group && !unseen) {
            if (group->Alpha() <= 0)
                unseen = true;
            else if (group->Alpha() < 1) {
                list.PushAlpha(group->Alpha());
                alphaPushed = true;
            }
        }
        Rect world = frame.World();
        if (clips)
            list.PushClip(ToList(world));
        if (graphic) {
            if (auto* image = dynamic_cast<Image*>(graphic))
                DrawImage(*image, world);
            else if (auto* text = dynamic_cast<Text*>(graphic); text && !unseen)
                DrawText(*text, frame, world);
        }
        for (auto& child : o->Children())
            Visit(child.get(), frame);
        // Clip and alpha are popped in the reverse order of their pushes, after the children, so
        // both cover the whole subtree and end before the next sibling.
        if (clips)
            list.PopClip();
        if (alphaPushed)
            list.PopAlpha();
        unseen = wasUnseen;
    }

    SpriteStyle ImageStyle(const Image& image, Colour colour) const {
        SpriteStyle style;
        style.tint = colour;
        style.fillAmount = image.FillAmount();
        // The cast goes by number, so the two FillMethod enums must keep the same values for the
        // same methods.
        style.fillMethod = static_cast<FillMethod>(static_cast<int>(image.GetFillMethod()));
        style.fillOrigin = image.FillOrigin();
        style.fillClockwise = image.FillClockwise();
        style.preserveAspect = image.PreserveAspect();
        return style;
    }

    void Prepare(const AssetPath& sprite, const DrawRect& dst, const SpriteStyle& style) {
        if (sprite.Empty())
            return;
        const std::string& file = renderer.SpriteFile(sprite.path);
        if (!file.empty())
            list.Prepare(file, dst, style);
    }

    void DrawImage(Image& image, const Rect& world) {
        Colour colour = image.DrawColour();
        if (world.width <= 0 || world.height <= 0)
            return;
        DrawRect dst = ToList(world);
        const AssetPath& sprite = image.ActiveSprite();
        float fill = image.FillAmount();
        // Sprites the image will show later are prepared at the current size and style, even while
        // the image itself is being drawn. The current sprite is left to the code below.
        if (!image.UpcomingSprites().empty()) {
            const SpriteStyle style = ImageStyle(image, colour);
            for (const AssetPath& upcoming : image.UpcomingSprites())
                if (upcoming != sprite)
                    Prepare(upcoming, dst, style);
        }
        // Nothing would be visible, so the sprite is only prepared. An empty fill without a sprite
        // goes on to the plain rectangle, where it comes to no area or returns.
        if (unseen || colour.a <= 0 || (fill <= 0 && !sprite.Empty())) {
            Prepare(sprite, dst, ImageStyle(image, colour));
            return;
        }
        if (sprite.Empty()) {
            // A plain rectangle can show a straight fill by shrinking; a radial one needs a
            // sprite to sweep over.
            switch (image.GetFillMethod()) {
            case Image::FillMethod::Horizontal:
                // Origin 1 keeps the right edge in place: x 100 and width 200 at a fill of 0.25
                // become x 250 and width 50. Other origins keep the left edge.
                if (image.FillOrigin() == 1)
                    dst.x += dst.w * (1 - fill);
                dst.w *= fill;
                break;
            case Image::FillMethod::Vertical:
                // List y runs down, so moving y keeps the bottom edge for origin 0: y 100 and
                // height 80 at a fill of 0.25 become y 160 and height 20.
                if (image.FillOrigin() == 0)
                    dst.y += dst.h * (1 - fill);
                dst.h *= fill;
                break;
            case Image::FillMethod::Radial360:
                if (fill < 1)
                    return;
                break;
            }
            if (dst.w > 0 && dst.h > 0)
                list.Solid(dst, colour);
            return;
        }
        const std::string& file = renderer.SpriteFile(sprite.path);
        if (file.empty())
            return;
        list.Sprite(file, dst, ImageStyle(image, colour));
    }

    void DrawText(Text& text, const RectFrame& frame, const Rect& world) {
        const TextLayout& layout = text.Layout();
        if (!text.Drawable())
            return;
        // Only the state tint is multiplied in, not DrawColour(), because the quads bring their
        // own corner colours.
        Colour tint = text.StateTint();
        float left = world.x, top = canvasHeight - world.YMax();
        Colour corners[4];
        for (const GlyphQuad& q : layout.quads) {
            if (!q.visible || !q.hasGlyph)
                continue;
            for (int i = 0; i < 4; ++i) {
                const Colour& c = q.corners[i];
                corners[i] = {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a};
            }
            // Quad offsets run right and down from the rectangle's top left corner. They take the
            // frame's scale before k: left 100, x0 20, scale 2 and k 0.5 give 70.
            list.Glyph(q.key.fontPath, q.key.pixelSize, q.key.style, q.key.codepoint,
                       (left + q.x0 * frame.scale.x) * k, (top + q.y0 * frame.scale.y) * k,
                       (left + q.x1 * frame.scale.x) * k, (top + q.y1 * frame.scale.y) * k,
                       corners);
        }
    }
};

void GuiRenderer::SetSpriteResolver(SpriteResolver resolver) {
    resolver_ = std::move(resolver);
    // Answers from the previous resolver, failures included, must not outlive it.
    resolved_.clear();
}

// Without a resolver the path itself is the file. A resolver that throws or returns nothing gives
// an empty string, which callers take as "do not draw". That answer is cached too, so the resolver
// is not asked again for the path.
const std::string& GuiRenderer::SpriteFile(const std::string& resourcePath) {
    auto found = resolved_.find(resourcePath);
    if (found != resolved_.end())
        return found->second;
    std::string file = resourcePath;
    std::string why = "no such file";
    if (resolver_) {
        try {
            file = resolver_(resourcePath);
        } catch (const std::exception& e) {
            file.clear();
            why = e.what();
        }
    }
    if (file.empty())
        Log::Once("gui-sprite:" + resourcePath,
                  "sprite '" + resourcePath + "' cannot be drawn: " + why);
    return resolved_.emplace(resourcePath, std::move(file)).first->second;
}

void GuiRenderer::Record(Canvas& canvas, DrawList& list, float k, float) {
    Object* root = canvas.GetObject();
    if (!root || !root->ActiveInHierarchy())
        return;
    // Must come before any frame is read, or the pass would record rectangles from before the
    // pending layout changes.
    canvas.FlushLayout();
    Pass pass{*this, list, k, canvas.Size().y};
    pass.VisitRoot(root, canvas.RootFrame());
}

void GuiRenderer::Collect(Canvas& canvas, DrawList& list) {
    Vec2 size = canvas.Size();
    list.SetCanvas(size.x, size.y);
    Record(canvas, list, 1, size.y);
}

// Brings layouts up to date without recording anything, skipping inactive canvases as Record does.
void GuiRenderer::FlushAll() {
    Canvas::RunningRoots(roots_);
    for (Canvas* c : roots_) {
        Object* root = c->GetObject();
        if (root && root->ActiveInHierarchy())
            c->FlushLayout();
    }
}

void GuiRenderer::CollectAll(DrawList& list) {
    Canvas::RunningRoots(roots_);
    if (roots_.empty())
        return;
    Canvas& first = *roots_.front();
    Vec2 size = first.Size();
    list.SetCanvas(size.x, size.y);
    // Each canvas is scaled from its own units to the first one's: factors of 1.5 here and 0.5 for
    // the first give k 3. Later canvases are recorded after earlier ones and so lie on top.
    for (Canvas* c : roots_)
        Record(*c, list, c->ScaleFactor() / first.ScaleFactor(), size.y);
}

} // namespace corvane
