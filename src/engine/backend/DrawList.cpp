/*
 * Records a frame as a flat command list, with glyphs in a separate array that Glyphs commands
 * address by range. Alpha groups leave no command: their product is folded into each colour as it
 * is recorded, while clips become push and pop commands for the renderer to replay. Paths are
 * interned as indices that outlive Clear, so a list reused across frames gives the same path the
 * same index.
 */
#include "engine/backend/DrawList.h"

namespace corvane {

void DrawList::Clear() {
    commands_.clear();
    glyphs_.clear();
    // Dropped with the clip depth, so a push left unmatched does not carry over into the next
    // frame.
    alphaStack_.clear();
    clipDepth_ = 0;
    looks_.clear();
    overlay_.reset();
    overlayOpacity_ = 0;
}

void DrawList::SetCanvas(float width, float height) {
    // A side of 0 or less becomes 0, and either side at 0 makes CanvasTransform::Fit use window
    // pixels.
    canvasW_ = width > 0 ? width : 0;
    canvasH_ = height > 0 ? height : 0;
}

std::uint32_t DrawList::Intern(const std::string& name) {
    const auto it = nameIndex_.find(name);
    if (it != nameIndex_.end())
        return it->second;
    // Names are only appended, so an index stays valid for the list's life; DrawRenderer keeps its
    // font ids by it.
    const auto index = static_cast<std::uint32_t>(names_.size());
    names_.push_back(name);
    nameIndex_.emplace(name, index);
    return index;
}

void DrawList::Sprite(const std::string& path, const DrawRect& dst, const SpriteStyle& style) {
    Command c;
    c.kind = Kind::Sprite;
    c.name = Intern(path);
    c.rect = dst;
    c.style = style;
    c.style.tint.a *= Alpha();
    commands_.push_back(c);
}

void DrawList::Prepare(const std::string& path, const DrawRect& dst, const SpriteStyle& style) {
    Command c;
    c.kind = Kind::Prepare;
    c.name = Intern(path);
    c.rect = dst;
    c.style = style;
    // Group alpha is left out, since this command draws nothing.
    commands_.push_back(c);
}

void DrawList::Solid(const DrawRect& dst, const Colour& colour) {
    Command c;
    c.kind = Kind::Solid;
    c.rect = dst;
    c.style.tint = colour;
    c.style.tint.a *= Alpha();
    commands_.push_back(c);
}

void DrawList::Glyph(const std::string& fontPath, int pixelSize, int style, char32_t codepoint,
                     float x0, float y0, float x1, float y1, const Colour corners[4]) {
    DrawGlyph g;
    g.font = Intern(fontPath);
    g.pixelSize = pixelSize;
    g.style = style;
    g.codepoint = codepoint;
    g.x0 = x0;
    g.y0 = y0;
    g.x1 = x1;
    g.y1 = y1;
    const float alpha = Alpha();
    for (int i = 0; i < 4; ++i) {
        g.corners[i] = corners[i];
        g.corners[i].a *= alpha;
    }
    // Any other command in between, even a Prepare, starts a new batch, which keeps the drawing
    // order.
    if (commands_.empty() || commands_.back().kind != Kind::Glyphs) {
        Command c;
        c.kind = Kind::Glyphs;
        c.firstGlyph = static_cast<std::uint32_t>(glyphs_.size());
        commands_.push_back(c);
    }
    glyphs_.push_back(g);
    ++commands_.back().glyphCount;
}

void DrawList::Text(const std::vector<GlyphQuad>& quads, float x, float y) {
    for (const GlyphQuad& q : quads) {
        if (!q.visible || !q.hasGlyph)
            continue;
        Glyph(q.key.fontPath, q.key.pixelSize, q.key.style, q.key.codepoint, x + q.x0, y + q.y0,
              x + q.x1, y + q.y1, q.corners.data());
    }
}

void DrawList::PushClip(const DrawRect& rect) {
    Command c;
    c.kind = Kind::PushClip;
    c.rect = rect;
    commands_.push_back(c);
    ++clipDepth_;
}

void DrawList::PopClip() {
    // An unbalanced pop would cut away the rest of the frame; it is ignored instead.
    if (clipDepth_ == 0)
        return;
    --clipDepth_;
    Command c;
    c.kind = Kind::PopClip;
    commands_.push_back(c);
}

void DrawList::PushAlpha(float alpha) {
    // Stores the running product, so Alpha() needs only the top: pushing 0.5 twice leaves 0.5,
    // 0.25.
    alphaStack_.push_back(Alpha() * alpha);
}

void DrawList::PopAlpha() {
    if (!alphaStack_.empty())
        alphaStack_.pop_back();
}

} // namespace corvane
