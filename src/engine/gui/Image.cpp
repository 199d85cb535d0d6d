/*
 * Holds an image's sprite and fill settings and reports the active sprite's native size to the
 * layout. Sizes come from one provider pointer shared by every image; while none is installed,
 * native sizes are unknown and the preferred size is 0.
 */
#include "engine/gui/Image.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/SpriteInfo.h"

#include <algorithm>

namespace corvane {

CORVANE_COMPONENT(Image);

namespace {
SpriteInfoProvider* spriteInfo = nullptr;
}

void SetSpriteInfoProvider(SpriteInfoProvider* provider) {
    spriteInfo = provider;
}
SpriteInfoProvider* GetSpriteInfoProvider() {
    return spriteInfo;
}

void Image::Fields(FieldVisitor& f) {
    Graphic::Fields(f);
    f("sprite", sprite_);
    f("fillAmount", fillAmount_);
    f("fillMethod", fillMethod_);
    f("fillOrigin", fillOrigin_);
    f("fillClockwise", fillClockwise_);
    f("preserveAspect", preserveAspect_);
    // Loading writes the fields without going through the setters, so the limits are applied here:
    // a loaded fill amount of 1.5 becomes 1.
    if (f.Loading()) {
        fillAmount_ = std::clamp(fillAmount_, 0.0f, 1.0f);
        int method = static_cast<int>(fillMethod_);
        if (method < 0 || method > 2)
            f.Fail(f.Pointer() + "/fillMethod",
                   "fillMethod must be 0 (horizontal), 1 (vertical) or 2 (radial)");
    }
}

void Image::SetSprite(const AssetPath& sprite) {
    if (sprite_ == sprite)
        return;
    sprite_ = sprite;
    if (auto* rect = Rect())
        rect->MarkLayoutDirty();
}

void Image::SetFillAmount(float amount) {
    fillAmount_ = std::clamp(amount, 0.0f, 1.0f);
}

std::optional<Vec2> Image::NativeSize() const {
    const AssetPath& active = ActiveSprite();
    if (active.Empty() || !spriteInfo)
        return std::nullopt;
    return spriteInfo->SpriteSize(active);
}

void Image::SetNativeSize() {
    auto size = NativeSize();
    auto* rect = Rect();
    if (!size || !rect)
        return;
    // With both anchors at one point the size delta is the whole size. Were they left apart, the
    // native size would be added to the part of the parent they span.
    rect->SetAnchorMax(rect->AnchorMin());
    rect->SetSizeDelta(*size);
}

LayoutSizes Image::GetLayoutSizes(int axis) {
    LayoutSizes sizes;
    sizes.min = 0;
    auto size = NativeSize();
    sizes.preferred = size ? (axis == 0 ? size->x : size->y) : 0;
    return sizes;
}

} // namespace corvane
