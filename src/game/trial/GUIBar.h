#pragma once
// An animated fill bar: an image drawn filled to a fraction of its length. The argument's health
// bars, the psychological profile and the insight gauge are made of it. It lives as long as its
// element; a fill it is animating ends with the element.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"

namespace corvane {
class Image;
class FieldVisitor;
} // namespace corvane

namespace corvane::game {

class GUIBar : public Component {
public:
    /// Progress per second of an animated fill: one takes 0.2 seconds.
    static constexpr float BAR_FILL_SPEED = 5.0f;

    /// Authored: the image whose fill amount shows the value.
    Ref<Image> bar;

    void Fields(FieldVisitor& f) override;

    /// The fill becomes `current` / `max` at once, clamped to 0..1.
    void SetFill(float current, float max);
    /// Moves the fill from what it shows now to `current` / `max` on the ease-in-out curve over
    /// 1 / BAR_FILL_SPEED seconds; the first step is taken in the frame it starts, the last one
    /// lands exactly on the target (clamped to 0..1).
    Sequence AnimateFill(float current, float max);

    /// The fill amount now (0 without an image).
    float Fill() const;

private:
    void SetAmount(float amount);
};

} // namespace corvane::game
