#pragma once
// A sprite (or, without one, a plain colour) drawn over its rectangle. The fill amount shows
// only part of it: horizontally from the left or right edge, vertically from the bottom or the
// top, or radially as a clock hand sweeping from an origin (bottom, right, top, left). Preserve
// aspect fits the sprite's shape into the rectangle, centred. The image reports its sprite's
// native size to the layout as its preferred size.

#include "engine/core/Fields.h"
#include "engine/gui/Graphic.h"
#include "engine/gui/LayoutRebuilder.h"

#include <optional>
#include <vector>

namespace corvane {

class Image : public Graphic, public LayoutSource {
public:
    /// The values match the draw list's fill methods.
    enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 2 };
    /// Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right,
    /// 2 top, 3 left.
    enum FillOrigin { ORIGIN_LEFT = 0, ORIGIN_RIGHT = 1, ORIGIN_BOTTOM = 0, ORIGIN_TOP = 1 };

    void Fields(FieldVisitor& f) override;

    const AssetPath& Sprite() const { return sprite_; }
    void SetSprite(const AssetPath& sprite);
    /// A sprite shown instead of Sprite() while set (controls swap sprites with it).
    const AssetPath& OverrideSprite() const { return overrideSprite_; }
    void SetOverrideSprite(const AssetPath& sprite) { overrideSprite_ = sprite; }
    /// The sprite drawn: the override when set, else the sprite.
    const AssetPath& ActiveSprite() const {
        return overrideSprite_.Empty() ? sprite_ : overrideSprite_;
    }

    /// Sprites this image will show soon, in its rectangle as it is now (a portrait's blink and
    /// talk frames): the renderer makes them ready ahead, so that swapping them in costs a frame
    /// nothing. Cleared by passing none.
    const std::vector<AssetPath>& UpcomingSprites() const { return upcoming_; }
    void SetUpcomingSprites(std::vector<AssetPath> sprites) { upcoming_ = std::move(sprites); }

    float FillAmount() const { return fillAmount_; }
    /// Clamped to 0..1.
    void SetFillAmount(float amount);
    FillMethod GetFillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod method) { fillMethod_ = method; }
    int FillOrigin() const { return fillOrigin_; }
    void SetFillOrigin(int origin) { fillOrigin_ = origin; }
    bool FillClockwise() const { return fillClockwise_; }
    void SetFillClockwise(bool clockwise) { fillClockwise_ = clockwise; }
    bool PreserveAspect() const { return preserveAspect_; }
    void SetPreserveAspect(bool keep) { preserveAspect_ = keep; }

    /// The active sprite's size in pixels, from the installed sprite-info provider; nothing when
    /// there is no sprite, no provider, or the sprite cannot be loaded.
    std::optional<Vec2> NativeSize() const;
    /// Gives the rectangle the sprite's native size (nothing happens when it is unknown).
    void SetNativeSize();

    LayoutSizes GetLayoutSizes(int axis) override;

private:
    AssetPath sprite_;
    AssetPath overrideSprite_;
    std::vector<AssetPath> upcoming_;
    float fillAmount_ = 1;
    FillMethod fillMethod_ = FillMethod::Horizontal;
    int fillOrigin_ = 0;
    bool fillClockwise_ = true;
    bool preserveAspect_ = false;
};

} // namespace corvane
