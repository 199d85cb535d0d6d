#include "engine/backend/DrawRenderer.h"

#include "engine/backend/SurfacePixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace corvane {
namespace {

// Rows of a band of drawing into the target surface: small enough that the band of a wide
// screen stays in the processor's cache while everything is drawn into it, large enough that
// going through the collected drawings once per band costs nothing.
constexpr int BAND_ROWS = 64;

// Frames smaller than this are drawn by one thread: waking the others would cost more than they
// take off.
constexpr long FEWEST_SHARED_PIXELS = 640L * 360L;

Uint8 Channel(float v) {
    return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

SDL_Color ToSdl(const Colour& c) {
    return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

constexpr float PI = 3.14159265358979323846f;

// The angle (screen coordinates, y down, so growing angles turn clockwise) where a radial fill
// starts, by fill origin: bottom, right, top, left.
float RadialStart(int origin) {
    switch (origin) {
    case 1:
        return 0.0f;
    case 2:
        return 1.5f * PI;
    case 3:
        return PI;
    default:
        return 0.5f * PI;
    }
}

} // namespace

DrawRenderer::DrawRenderer(SDL_Renderer* renderer, SDL_Surface* target)
    : renderer_(renderer), textures_(renderer), atlas_(renderer) {
    // A window's surface without alpha lays its pixels out the same way; what is written to
    // its unused alpha bytes never shows.
    if (target && (target->format->format == SDL_PIXELFORMAT_ARGB8888 ||
                   target->format->format == SDL_PIXELFORMAT_RGB888)) {
        target_ = target;
        post_.SetTarget(target_);
        textures_.KeepPixels(true);
        atlas_.KeepPixels(true);
    }
}

void DrawRenderer::Fill(const SDL_Rect& rect, SDL_Color colour, bool blend) {
    collected_.push_back({nullptr, rect, {0, 0}, clips_.back(), colour, blend, nullptr});
}

void DrawRenderer::Blit(const SDL_Surface* source, const SDL_Rect& part, SDL_Point at,
                        SDL_Color tint, bool blend, const RowSpan* spans) {
    collected_.push_back({source, part, at, clips_.back(), tint, blend, spans});
}

void DrawRenderer::Scale(const SDL_Surface* source, const ScaledCopy& copy, SDL_Color tint,
                         bool blend) {
    collected_.push_back({source,
                          copy.from,
                          {copy.to.x, copy.to.y},
                          copy.clip,
                          tint,
                          blend,
                          nullptr,
                          copy.to.w,
                          copy.to.h});
}

namespace {

// Whether drawing `d` leaves no pixel of `band` as it was before, so what came before it there
// need not be drawn at all.
bool Covers(const DrawRenderer::Direct& d, const SDL_Rect& band) {
    const auto contains = [](const SDL_Rect& outer, const SDL_Rect& inner) {
        return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.w >= inner.x + inner.w &&
               outer.y + outer.h >= inner.y + inner.h;
    };
    if (!contains(d.clip, band))
        return false;
    if (!d.source)
        return (!d.blend || d.colour.a == 255) && contains(d.rect, band);
    if (d.scaledW > 0)
        return !d.blend && contains(SDL_Rect{d.at.x, d.at.y, d.scaledW, d.scaledH}, band);
    const SDL_Rect whole{0, 0, d.source->w, d.source->h};
    return !d.blend && contains(whole, d.rect) &&
           contains(SDL_Rect{d.at.x, d.at.y, d.rect.w, d.rect.h}, band);
}

} // namespace

bool DrawRenderer::CopyThenCover(const Direct& copy, const Direct& cover, const SDL_Rect& clip) {
    // A plain copy of a whole part of its source, then a translucent fill over at least every
    // pixel the copy wrote (a background under a dimming cover): both in one pass there.
    const SDL_Color white{255, 255, 255, 255};
    const SDL_Rect whole{0, 0, copy.source->w, copy.source->h};
    SDL_Rect within{0, 0, 0, 0};
    if (copy.blend || copy.scaledW > 0 || std::memcmp(&copy.colour, &white, sizeof white) != 0 ||
        cover.source || !cover.blend || cover.colour.a == 0 || cover.colour.a == 255 ||
        !SDL_IntersectRect(&copy.rect, &whole, &within) || within.x != copy.rect.x ||
        within.y != copy.rect.y || within.w != copy.rect.w || within.h != copy.rect.h)
        return false;
    const SDL_Rect placed{copy.at.x, copy.at.y, copy.rect.w, copy.rect.h};
    const SDL_Rect surface{0, 0, target_->w, target_->h};
    SDL_Rect written{0, 0, 0, 0}, coverClip{0, 0, 0, 0}, covered{0, 0, 0, 0};
    if (!SDL_IntersectRect(&placed, &clip, &written) ||
        !SDL_IntersectRect(&written, &surface, &written) ||
        !SDL_IntersectRect(&cover.clip, &clip, &coverClip) ||
        !SDL_IntersectRect(&cover.rect, &coverClip, &covered) ||
        !SDL_IntersectRect(&covered, &surface, &covered))
        return false;
    const auto contains = [](const SDL_Rect& outer, const SDL_Rect& inner) {
        return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.w >= inner.x + inner.w &&
               outer.y + outer.h >= inner.y + inner.h;
    };
    if (!contains(covered, written))
        return false;
    BlitSurfaceRect(copy.source, copy.rect, target_, copy.at.x, copy.at.y, written, copy.colour,
                    false, copy.spans, &cover.colour);
    // The cover's pixels around what was copied: the rows above and below, then beside it.
    const int right = written.x + written.w, bottom = written.y + written.h;
    const int coverRight = covered.x + covered.w, coverBottom = covered.y + covered.h;
    const SDL_Rect around[] = {
        {covered.x, covered.y, covered.w, written.y - covered.y},
        {covered.x, bottom, covered.w, coverBottom - bottom},
        {covered.x, written.y, written.x - covered.x, written.h},
        {right, written.y, coverRight - right, written.h},
    };
    for (const SDL_Rect& part : around)
        if (part.w > 0 && part.h > 0)
            FillSurfaceRect(target_, cover.rect, part, cover.colour, true);
    return true;
}

void DrawRenderer::DrawCollected() {
    if (collected_.empty())
        return;
    // What the renderer was given before goes first.
    SDL_RenderFlush(renderer_);
    const int bands = (target_->h + BAND_ROWS - 1) / BAND_ROWS;
    // Each band writes only its own rows of the target and reads the sources, which nothing
    // changes while the bands are drawn; a surface that must be locked to be read (kept
    // run-length encoded) would be locked by several at once, so it is drawn by one.
    int count = std::min(workers_, bands / 2);
    if (static_cast<long>(target_->w) * target_->h < FEWEST_SHARED_PIXELS || SDL_MUSTLOCK(target_))
        count = 1;
    for (std::size_t i = 0; count > 1 && i < collected_.size(); ++i)
        if (collected_[i].source && SDL_MUSTLOCK(collected_[i].source))
            count = 1;
    if (count > 1 && (!pool_ || poolAsked_ != count)) {
        pool_ = std::make_unique<BandWorkers>(count);
        poolAsked_ = count;
    }
    if (count > 1)
        count = pool_->Count();
    lastDrawnBy_ = count;
    // Each band has scratch buffers of its own, whoever draws it, so that they stop growing once
    // a frame like this one has been drawn.
    if (scratch_.size() < static_cast<std::size_t>(bands))
        scratch_.resize(static_cast<std::size_t>(bands));
    if (count > 1) {
        pool_->Run(
            bands,
            [](void* self, int band) {
                auto* r = static_cast<DrawRenderer*>(self);
                r->DrawBand(band, r->scratch_[static_cast<std::size_t>(band)]);
            },
            this);
    } else {
        for (int band = 0; band < bands; ++band)
            DrawBand(band, scratch_[static_cast<std::size_t>(band)]);
    }
    collected_.clear();
    textures_.ReleaseReplaced();
}

void DrawRenderer::DrawBand(int index, BandScratch& scratch) {
    const int top = index * BAND_ROWS;
    const SDL_Rect band{0, top, target_->w, std::min(BAND_ROWS, target_->h - top)};
    std::size_t first = collected_.size();
    while (first > 0 && !Covers(collected_[first - 1], band))
        --first;
    first = first > 0 ? first - 1 : 0;
    std::size_t i = first, cover = 0;
    if (CoverAfter(first, band, cover)) {
        CopyUnderCover(first, cover, band, scratch);
        i = cover + 1;
    }
    while (i < collected_.size())
        i = DrawOne(i, collected_.size(), band, scratch);
}

std::size_t DrawRenderer::DrawOne(std::size_t i, std::size_t end, const SDL_Rect& band,
                                  BandScratch& scratch) {
    const Direct& d = collected_[i];
    SDL_Rect clip{0, 0, 0, 0};
    if (!SDL_IntersectRect(&d.clip, &band, &clip))
        return i + 1;
    if (d.source && i + 1 < end && CopyThenCover(d, collected_[i + 1], clip))
        return i + 2;
    if (d.source && d.scaledW > 0)
        ScaleSurfaceRect(d.source,
                         ScaledCopy{d.rect, {d.at.x, d.at.y, d.scaledW, d.scaledH}, d.clip},
                         target_, clip, d.colour, d.blend, scratch.scale);
    else if (d.source)
        BlitSurfaceRect(d.source, d.rect, target_, d.at.x, d.at.y, clip, d.colour, d.blend,
                        d.spans);
    else
        FillSurfaceRect(target_, d.rect, clip, d.colour, d.blend);
    return i + 1;
}

namespace {

bool Contains(const SDL_Rect& outer, const SDL_Rect& inner) {
    return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.w >= inner.x + inner.w &&
           outer.y + outer.h >= inner.y + inner.h;
}

// Drawings between a copy and its cover that a band takes them in one pass around: more, and
// working out where each row is left alone would cost more than it saves (a page of text).
constexpr std::size_t MOST_BETWEEN = 64;

// Whether drawing `d` touches `band` at all.
bool Touches(const DrawRenderer::Direct& d, const SDL_Rect& band) {
    SDL_Rect area = d.rect;
    if (d.source)
        area = {d.at.x, d.at.y, d.scaledW > 0 ? d.scaledW : d.rect.w,
                d.scaledW > 0 ? d.scaledH : d.rect.h};
    SDL_Rect within{0, 0, 0, 0};
    return SDL_IntersectRect(&area, &d.clip, &within) && SDL_IntersectRect(&within, &band, &within);
}

// The columns of row `y` of `band` that drawing `d` may change; false when it changes none
// there. A blended copy with row spans leaves its rows' transparent ends alone.
bool Reach(const DrawRenderer::Direct& d, int y, const SDL_Rect& band, RowSpan& out) {
    SDL_Rect area = d.rect;
    if (d.source)
        area = {d.at.x, d.at.y, d.scaledW > 0 ? d.scaledW : d.rect.w,
                d.scaledW > 0 ? d.scaledH : d.rect.h};
    SDL_Rect within{0, 0, 0, 0};
    if (!SDL_IntersectRect(&area, &d.clip, &within) ||
        !SDL_IntersectRect(&within, &band, &within) || y < within.y || y >= within.y + within.h)
        return false;
    int begin = within.x, end = within.x + within.w;
    if (d.source && d.scaledW == 0 && d.blend && d.spans) {
        const int sy = d.rect.y + (y - d.at.y);
        if (sy >= 0 && sy < d.source->h) {
            begin = std::max(begin, d.at.x + d.spans[sy].begin - d.rect.x);
            end = std::min(end, d.at.x + d.spans[sy].end - d.rect.x);
        }
    }
    if (begin >= end)
        return false;
    out = {begin, end};
    return true;
}

} // namespace

bool DrawRenderer::CoverAfter(std::size_t copy, const SDL_Rect& band, std::size_t& cover) const {
    const Direct& c = collected_[copy];
    const SDL_Color white{255, 255, 255, 255};
    if (!c.source || c.blend || c.scaledW > 0 ||
        std::memcmp(&c.colour, &white, sizeof white) != 0 ||
        !Contains(SDL_Rect{0, 0, c.source->w, c.source->h}, c.rect) || !Contains(c.clip, band) ||
        !Contains(SDL_Rect{c.at.x, c.at.y, c.rect.w, c.rect.h}, band))
        return false;
    std::size_t between = 0;
    for (std::size_t k = copy + 1; k < collected_.size(); ++k) {
        const Direct& f = collected_[k];
        if (!f.source && f.blend && f.colour.a != 0 && f.colour.a != 255 &&
            Contains(f.clip, band) && Contains(f.rect, band)) {
            cover = k;
            return true;
        }
        if (Touches(f, band) && ++between > MOST_BETWEEN)
            return false;
    }
    return false;
}

void DrawRenderer::CopyUnderCover(std::size_t copy, std::size_t cover, const SDL_Rect& band,
                                  BandScratch& scratch) {
    std::vector<RowSpan>& reach = scratch.reach;
    std::vector<int>& reachFirst = scratch.reachFirst;
    std::size_t between[MOST_BETWEEN];
    std::size_t count = 0;
    for (std::size_t k = copy + 1; k < cover; ++k)
        if (Touches(collected_[k], band))
            between[count++] = k;
    reach.clear();
    reachFirst.resize(static_cast<std::size_t>(band.h) + 1);
    for (int row = 0; row < band.h; ++row) {
        const std::size_t start = reach.size();
        reachFirst[static_cast<std::size_t>(row)] = static_cast<int>(start);
        for (std::size_t k = 0; k < count; ++k) {
            RowSpan r;
            if (Reach(collected_[between[k]], band.y + row, band, r))
                reach.push_back(r);
        }
        // Sorted and joined where they meet or overlap.
        std::sort(reach.begin() + static_cast<std::ptrdiff_t>(start), reach.end(),
                  [](const RowSpan& a, const RowSpan& b) { return a.begin < b.begin; });
        std::size_t kept = start;
        for (std::size_t k = start; k < reach.size(); ++k) {
            if (kept > start && reach[k].begin <= reach[kept - 1].end)
                reach[kept - 1].end = std::max(reach[kept - 1].end, reach[k].end);
            else
                reach[kept++] = reach[k];
        }
        reach.resize(kept);
    }
    reachFirst[static_cast<std::size_t>(band.h)] = static_cast<int>(reach.size());
    const Direct& c = collected_[copy];
    const SDL_Color colour = collected_[cover].colour;
    corvane::CopyUnderCover(c.source, {c.rect.x + band.x - c.at.x, c.rect.y + band.y - c.at.y},
                            target_, band, colour, reach.data(), reachFirst.data());
    for (std::size_t k = copy + 1; k < cover;)
        k = DrawOne(k, cover, band, scratch);
    CoverSpans(target_, band, colour, reach.data(), reachFirst.data());
}

void DrawRenderer::Draw(const DrawList& list) {
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    transform_ = CanvasTransform::Fit(list.CanvasWidth(), list.CanvasHeight(), outW, outH);

    // Nothing is drawn on the bars beside the canvas.
    clips_.clear();
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (target_) {
        clips_.push_back({0, 0, outW, outH});
        Fill({0, 0, outW, outH}, {0, 0, 0, 255}, false);
        clips_.clear();
    } else {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
    }

    const DrawRect area = transform_.CanvasArea();
    SDL_Rect base{
        static_cast<int>(std::floor(area.x)), static_cast<int>(std::floor(area.y)),
        static_cast<int>(std::ceil(area.x + area.w)) - static_cast<int>(std::floor(area.x)),
        static_cast<int>(std::ceil(area.y + area.h)) - static_cast<int>(std::floor(area.y))};
    SDL_Rect whole{0, 0, outW, outH};
    SDL_IntersectRect(&base, &whole, &base);
    clips_.push_back(base);
    ApplyClip();

    PrepareDrawn(list);
    for (const auto& c : list.Commands()) {
        const bool clippedAway = clips_.back().w <= 0 || clips_.back().h <= 0;
        switch (c.kind) {
        case DrawList::Kind::Sprite:
            if (!clippedAway)
                DrawSprite(list, c);
            break;
        case DrawList::Kind::Solid:
            if (!clippedAway)
                DrawSolid(c);
            break;
        case DrawList::Kind::Glyphs:
            if (!clippedAway)
                DrawGlyphs(list, c);
            break;
        case DrawList::Kind::PushClip:
            PushClip(c.rect);
            break;
        case DrawList::Kind::PopClip:
            PopClip();
            break;
        case DrawList::Kind::Prepare:
            if (!clippedAway)
                PrepareSprite(list, c);
            break;
        }
    }
    if (target_)
        DrawCollected();
    SDL_RenderSetClipRect(renderer_, nullptr);
    post_.Apply(list);
    textures_.FrameDone();
    atlas_.FrameDone();
}

void DrawRenderer::ApplyClip() {
    const SDL_Rect& r = clips_.back();
    SDL_RenderSetClipRect(renderer_, &r);
}

SDL_Rect DrawRenderer::ClipWithin(const DrawRect& rect, const SDL_Rect& outer) const {
    const DrawRect o = transform_.ToOutput(rect);
    const int x0 = static_cast<int>(std::floor(o.x)), y0 = static_cast<int>(std::floor(o.y));
    const int x1 = static_cast<int>(std::ceil(o.x + o.w)),
              y1 = static_cast<int>(std::ceil(o.y + o.h));
    SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    SDL_Rect clipped{0, 0, 0, 0};
    if (!SDL_IntersectRect(&r, &outer, &clipped))
        clipped = {0, 0, 0, 0};
    return clipped;
}

void DrawRenderer::PushClip(const DrawRect& rect) {
    clips_.push_back(ClipWithin(rect, clips_.back()));
    ApplyClip();
}

void DrawRenderer::PopClip() {
    if (clips_.size() > 1)
        clips_.pop_back();
    ApplyClip();
}

void DrawRenderer::DrawSolid(const DrawList::Command& c) {
    const SDL_Color colour = ToSdl(c.style.tint);
    if (colour.a == 0)
        return;
    const DrawRect o = transform_.ToOutput(c.rect);
    if (target_ && o.w > 0 && o.h > 0) {
        // Whole pixels the way the software renderer cuts a rectangle to them.
        const SDL_Rect r{static_cast<int>(o.x), static_cast<int>(o.y),
                         std::max(1, static_cast<int>(o.w)), std::max(1, static_cast<int>(o.h))};
        Fill(r, colour, colour.a != 255);
        return;
    }
    if (target_)
        DrawCollected();
    const SDL_FRect r{o.x, o.y, o.w, o.h};
    SDL_SetRenderDrawBlendMode(renderer_,
                               colour.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, colour.r, colour.g, colour.b, colour.a);
    SDL_RenderFillRectF(renderer_, &r);
}

bool DrawRenderer::OutsideClip(const DrawRect& rect) const {
    const DrawRect bounds = transform_.ToOutput(rect);
    const SDL_Rect& clip = clips_.back();
    return bounds.x >= static_cast<float>(clip.x + clip.w + 1) ||
           bounds.y >= static_cast<float>(clip.y + clip.h + 1) ||
           bounds.x + bounds.w <= static_cast<float>(clip.x - 1) ||
           bounds.y + bounds.h <= static_cast<float>(clip.y - 1);
}

void DrawRenderer::PlaceImage(const DrawList::Command& c, int imageW, int imageH, DrawRect& src,
                              DrawRect& dst) {
    const SpriteStyle& style = c.style;
    src = style.source;
    if (src.w <= 0 || src.h <= 0)
        src = {0, 0, static_cast<float>(imageW), static_cast<float>(imageH)};
    dst = c.rect;
    if (style.preserveAspect && src.w > 0 && src.h > 0 && dst.w > 0 && dst.h > 0) {
        const float scale = std::min(dst.w / src.w, dst.h / src.h);
        const float w = src.w * scale, h = src.h * scale;
        dst = {dst.x + (dst.w - w) * 0.5f, dst.y + (dst.h - h) * 0.5f, w, h};
    }
}

void DrawRenderer::PrepareDrawn(const DrawList& list) {
    if (!RasterQueue::Available())
        return;
    const std::size_t depth = clips_.size();
    for (const auto& c : list.Commands()) {
        switch (c.kind) {
        case DrawList::Kind::Sprite:
            // What DrawSprite leaves undrawn, it does not make either.
            if (clips_.back().w > 0 && clips_.back().h > 0 && ToSdl(c.style.tint).a != 0 &&
                c.style.fillAmount > 0.0f)
                PrepareSprite(list, c, true);
            break;
        case DrawList::Kind::PushClip:
            clips_.push_back(ClipWithin(c.rect, clips_.back()));
            break;
        case DrawList::Kind::PopClip:
            if (clips_.size() > 1)
                clips_.pop_back();
            break;
        case DrawList::Kind::Solid:
        case DrawList::Kind::Glyphs:
        case DrawList::Kind::Prepare:
            break;
        }
    }
    clips_.resize(depth);
}

void DrawRenderer::PrepareSprite(const DrawList& list, const DrawList::Command& c, bool urgent) {
    // What could not touch a pixel of the clip would not be made if drawn either.
    if (OutsideClip(c.rect))
        return;
    const std::string& path = list.Names()[c.name];
    int imageW = 0, imageH = 0;
    if (!textures_.AheadSize(path, imageW, imageH))
        return;
    DrawRect src, dst;
    PlaceImage(c, imageW, imageH, src, dst);
    if (dst.w <= 0 || dst.h <= 0 || src.w <= 0 || src.h <= 0)
        return;
    // The size the drawing would ask Sharpen for; a fill shows part of the image at the same
    // scale, so it is left out.
    const DrawRect out = transform_.ToOutput(dst);
    textures_.Prepare(path, out.w * static_cast<float>(imageW) / src.w,
                      out.h * static_cast<float>(imageH) / src.h, urgent);
}

void DrawRenderer::DrawSprite(const DrawList& list, const DrawList::Command& c) {
    const SpriteStyle& style = c.style;
    const SDL_Color tint = ToSdl(style.tint);
    if (tint.a == 0 || style.fillAmount <= 0.0f)
        return;
    // A sprite wholly outside the clip (a portrait in a seat the camera does not show) shows
    // nothing, so its image is neither made nor kept; a pixel of margin keeps every sprite that
    // could touch a pixel.
    if (OutsideClip(c.rect))
        return;
    const std::string& path = list.Names()[c.name];
    const CachedTexture& loaded = textures_.Get(path);
    if (!loaded.loaded)
        return;

    DrawRect src, dst;
    PlaceImage(c, loaded.imageW, loaded.imageH, src, dst);
    const float fill = std::min(style.fillAmount, 1.0f);
    if (fill < 1.0f && style.fillMethod == FillMethod::Horizontal) {
        if (style.fillOrigin == 1) {
            dst.x += dst.w * (1 - fill);
            src.x += src.w * (1 - fill);
        }
        dst.w *= fill;
        src.w *= fill;
    } else if (fill < 1.0f && style.fillMethod == FillMethod::Vertical) {
        if (style.fillOrigin != 1) {
            dst.y += dst.h * (1 - fill);
            src.y += src.h * (1 - fill);
        }
        dst.h *= fill;
        src.h *= fill;
    }
    if (dst.w <= 0 || dst.h <= 0 || src.w <= 0 || src.h <= 0)
        return;

    const DrawRect out = transform_.ToOutput(dst);
    const CachedTexture& t =
        loaded.vector ? textures_.Sharpen(path, out.w * static_cast<float>(loaded.imageW) / src.w,
                                          out.h * static_cast<float>(loaded.imageH) / src.h)
                      : loaded;
    const float sx = static_cast<float>(t.textureW) / static_cast<float>(t.imageW);
    const float sy = static_cast<float>(t.textureH) / static_cast<float>(t.imageH);

    const bool blend = !(t.opaque && tint.a == 255);
    SDL_FRect dstF{out.x, out.y, out.w, out.h};
    // A texture made for this size is placed on whole pixels at its own size, so that drawing
    // in software is a plain copy rather than a scaled one.
    if (src.x == 0 && src.y == 0 && src.w == static_cast<float>(t.imageW) &&
        src.h == static_cast<float>(t.imageH) &&
        std::abs(out.w - static_cast<float>(t.textureW)) <= 1.0f &&
        std::abs(out.h - static_cast<float>(t.textureH)) <= 1.0f) {
        dstF = {std::round(out.x), std::round(out.y), static_cast<float>(t.textureW),
                static_cast<float>(t.textureH)};
    }
    if (fill < 1.0f && style.fillMethod == FillMethod::Radial360) {
        const SDL_FRect uv{src.x * sx / static_cast<float>(t.textureW),
                           src.y * sy / static_cast<float>(t.textureH),
                           src.w * sx / static_cast<float>(t.textureW),
                           src.h * sy / static_cast<float>(t.textureH)};
        SDL_Texture* texture = textures_.Texture(t);
        if (!texture)
            return;
        SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(texture, tint.a);
        SDL_SetTextureBlendMode(texture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        if (target_)
            DrawCollected();
        DrawRadial(texture, dstF, uv, style);
        return;
    }
    const SDL_Rect srcPx{static_cast<int>(std::lround(src.x * sx)),
                         static_cast<int>(std::lround(src.y * sy)),
                         std::max(1, static_cast<int>(std::lround(src.w * sx))),
                         std::max(1, static_cast<int>(std::lround(src.h * sy)))};
    if (target_ && t.pixels) {
        // The renderer would cut the source to the texture and the destination to whole pixels;
        // when the two then have one size the copy is unscaled and can be done here.
        const SDL_Rect whole{0, 0, t.textureW, t.textureH};
        SDL_Rect from{0, 0, 0, 0};
        if (!SDL_IntersectRect(&srcPx, &whole, &from))
            return;
        const SDL_Rect to{static_cast<int>(dstF.x), static_cast<int>(dstF.y),
                          static_cast<int>(dstF.w), static_cast<int>(dstF.h)};
        if (from.w == to.w && from.h == to.h) {
            Blit(t.pixels.get(), from, {to.x, to.y}, tint, blend,
                 t.spans.size() == static_cast<std::size_t>(t.pixels->h) ? t.spans.data()
                                                                         : nullptr);
            return;
        }
        // Scaled as the renderer would scale it; sizes far beyond any texture are left to it.
        constexpr int LARGEST = 16384;
        if (from.w < LARGEST && from.h < LARGEST && to.w < LARGEST && to.h < LARGEST) {
            ScaledCopy copy;
            if (PlaceScaledCopy(t.pixels->w, t.pixels->h, from, to, target_->w, target_->h,
                                clips_.back(), copy))
                Scale(t.pixels.get(), copy, tint, blend);
            return;
        }
    }
    SDL_Texture* texture = textures_.Texture(t);
    if (!texture)
        return;
    if (target_)
        DrawCollected();
    SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(texture, tint.a);
    SDL_SetTextureBlendMode(texture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_RenderCopyF(renderer_, texture, &srcPx, &dstF);
}

void DrawRenderer::DrawRadial(SDL_Texture* texture, const SDL_FRect& dst, const SDL_FRect& uv,
                              const SpriteStyle& style) {
    const float sweep = 2 * PI * std::clamp(style.fillAmount, 0.0f, 1.0f);
    const float dir = style.fillClockwise ? 1.0f : -1.0f;
    const float start = RadialStart(style.fillOrigin);
    const float cx = dst.x + dst.w * 0.5f, cy = dst.y + dst.h * 0.5f;
    const float hw = dst.w * 0.5f, hh = dst.h * 0.5f;
    const SDL_Color colour = ToSdl(style.tint);

    auto vertexAt = [&](float px, float py) {
        SDL_Vertex v;
        v.position = {px, py};
        v.color = colour;
        v.tex_coord = {uv.x + (px - dst.x) / dst.w * uv.w, uv.y + (py - dst.y) / dst.h * uv.h};
        return v;
    };
    auto boundary = [&](float angle) {
        const float c = std::cos(angle), s = std::sin(angle);
        const float tx = std::abs(c) > 1e-6f ? hw / std::abs(c) : 1e30f;
        const float ty = std::abs(s) > 1e-6f ? hh / std::abs(s) : 1e30f;
        const float t = std::min(tx, ty);
        return vertexAt(cx + c * t, cy + s * t);
    };

    // The filled wedge is a fan from the centre through the rectangle's edge; between corners
    // the edge is straight, so the fan needs only the corners the wedge passes.
    float offsets[6];
    int count = 0;
    offsets[count++] = 0.0f;
    const float corners[4] = {std::atan2(hh, hw), std::atan2(hh, -hw), std::atan2(-hh, -hw),
                              std::atan2(-hh, hw)};
    for (float corner : corners) {
        float off = std::fmod((corner - start) * dir, 2 * PI);
        if (off < 0)
            off += 2 * PI;
        if (off > 0 && off < sweep)
            offsets[count++] = off;
    }
    offsets[count++] = sweep;
    // The corners between the start and the end in the order the sweep meets them.
    for (int i = 2; i + 1 < count; ++i)
        for (int j = i; j > 1 && offsets[j - 1] > offsets[j]; --j)
            std::swap(offsets[j - 1], offsets[j]);

    fan_.clear();
    const SDL_Vertex centre = vertexAt(cx, cy);
    for (int i = 0; i + 1 < count; ++i) {
        fan_.push_back(centre);
        fan_.push_back(boundary(start + dir * offsets[i]));
        fan_.push_back(boundary(start + dir * offsets[i + 1]));
    }
    SDL_RenderGeometry(renderer_, texture, fan_.data(), static_cast<int>(fan_.size()), nullptr, 0);
}

void DrawRenderer::DrawGlyphs(const DrawList& list, const DrawList::Command& c) {
    const auto& names = list.Names();
    if (fontsOf_ != &list || fontIds_.size() > names.size()) {
        fontsOf_ = &list;
        fontIds_.clear();
    }
    if (fontIds_.size() < names.size())
        fontIds_.resize(names.size(), -1);

    placed_.clear();
    int pages = 0;
    const auto& glyphs = list.Glyphs();
    const float scale = transform_.scale;
    for (std::uint32_t n = 0; n < c.glyphCount; ++n) {
        const DrawGlyph& g = glyphs[c.firstGlyph + n];
        auto& id = fontIds_[g.font];
        if (id < 0)
            id = atlas_.FontId(names[g.font]);
        const int size =
            std::max(1, static_cast<int>(std::lround(static_cast<float>(g.pixelSize) * scale)));
        const AtlasGlyph& a =
            atlas_.Get(static_cast<std::uint32_t>(id), size, g.style, g.codepoint);
        if (a.page < 0)
            continue;
        pages = std::max(pages, a.page + 1);
        const Vec2 p0 = transform_.ToOutput(Vec2{g.x0, g.y0});
        const Vec2 p1 = transform_.ToOutput(Vec2{g.x1, g.y1});
        constexpr float inv = 1.0f / static_cast<float>(GlyphAtlas::PAGE_SIZE);
        const float u0 = static_cast<float>(a.rect.x) * inv,
                    v0 = static_cast<float>(a.rect.y) * inv;
        const float u1 = static_cast<float>(a.rect.x + a.rect.w) * inv;
        const float v1 = static_cast<float>(a.rect.y + a.rect.h) * inv;
        PlacedGlyph& p = placed_.emplace_back();
        p.page = a.page;
        p.source = a.rect;
        p.quad[0] = {{p0.x, p0.y}, ToSdl(g.corners[0]), {u0, v0}};
        p.quad[1] = {{p1.x, p0.y}, ToSdl(g.corners[1]), {u1, v0}};
        p.quad[2] = {{p1.x, p1.y}, ToSdl(g.corners[2]), {u1, v1}};
        p.quad[3] = {{p0.x, p1.y}, ToSdl(g.corners[3]), {u0, v1}};
        // A quad of one colour whose whole-pixel size is the glyph's is an unscaled, tinted copy
        // for the software renderer too.
        const auto same = [](SDL_Color x, SDL_Color y) {
            return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
        };
        p.colour = p.quad[0].color;
        p.at = {static_cast<int>(p0.x), static_cast<int>(p0.y)};
        p.direct = target_ && atlas_.PagePixels(a.page) && same(p.colour, p.quad[1].color) &&
                   same(p.colour, p.quad[2].color) && same(p.colour, p.quad[3].color) &&
                   static_cast<int>(p1.x - p0.x) == a.rect.w &&
                   static_cast<int>(p1.y - p0.y) == a.rect.h;
    }

    // Page by page, each page's glyphs in order.
    for (int page = 0; page < pages; ++page) {
        vertices_.clear();
        indices_.clear();
        const auto drawQueued = [&] {
            if (vertices_.empty())
                return;
            if (target_)
                DrawCollected();
            SDL_RenderGeometry(renderer_, atlas_.Page(page), vertices_.data(),
                               static_cast<int>(vertices_.size()), indices_.data(),
                               static_cast<int>(indices_.size()));
            vertices_.clear();
            indices_.clear();
        };
        for (const PlacedGlyph& p : placed_) {
            if (p.page != page)
                continue;
            if (p.direct) {
                drawQueued();
                if (p.colour.a != 0)
                    Blit(atlas_.PagePixels(page), p.source, p.at, p.colour, true);
                continue;
            }
            const int base = static_cast<int>(vertices_.size());
            vertices_.insert(vertices_.end(), p.quad, p.quad + 4);
            for (int k : {0, 1, 2, 0, 2, 3})
                indices_.push_back(base + k);
        }
        drawQueued();
    }
}

} // namespace corvane
