/*
 * Works out a control's state from a few flags and shows it on the target graphic. Pointer events
 * set or clear a flag and call ApplyState, which asks CurrentState for the state, records it in
 * shown_ and then tints the graphic or swaps its sprite. OnUpdate compares the current state with
 * shown_, which also catches changes made without a call to ApplyState, such as Select(), and then
 * moves a running colour fade forward.
 */
#include "engine/gui/Selectable.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneRevision.h"
#include "engine/gui/AlphaGroup.h"
#include "engine/gui/Image.h"

#include <algorithm>

namespace corvane {

void ColourBlock::Fields(FieldVisitor& f) {
    f("normalColour", normalColour);
    f("highlightedColour", highlightedColour);
    f("pressedColour", pressedColour);
    f("selectedColour", selectedColour);
    f("disabledColour", disabledColour);
    f("colourMultiplier", colourMultiplier);
    f("fadeDuration", fadeDuration);
}

void SpriteState::Fields(FieldVisitor& f) {
    f("highlightedSprite", highlightedSprite);
    f("pressedSprite", pressedSprite);
    f("selectedSprite", selectedSprite);
    f("disabledSprite", disabledSprite);
}

void Selectable::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("interactable", interactable_);
    f("transition", transition_);
    f("colours", colours_);
    f("spriteState", spriteState_);
    f("targetGraphic", targetGraphic_);
}

// Fades advance only in OnUpdate, so a control that is not running takes its new look at once.
void Selectable::SetInteractable(bool interactable) {
    interactable_ = interactable;
    ApplyState(!IsRunning());
}

void Selectable::SetSprites(const SpriteState& sprites) {
    spriteState_ = sprites;
    ApplyState(true);
}

bool Selectable::IsInteractable() const {
    if (!interactable_)
        return false;
    // The groups are asked again only when the scene revision has moved; the initial all-ones
    // revision makes the first call ask.
    if (groupsRevision_ != SceneRevision()) {
        groupsAllow_ = AlphaGroup::AllowsInteraction(GetObject());
        groupsRevision_ = SceneRevision();
    }
    return groupsAllow_;
}

// The first match wins: a pressed control stays pressed when the pointer leaves before release,
// and a selected one does not show the highlight.
Selectable::State Selectable::CurrentState() const {
    if (!IsInteractable())
        return State::Disabled;
    if (pointerDown_)
        return State::Pressed;
    if (selected_)
        return State::Selected;
    if (pointerInside_)
        return State::Highlighted;
    return State::Normal;
}

void Selectable::OnPointerEnter(const PointerEvent&) {
    pointerInside_ = true;
    ApplyState(false);
}

void Selectable::OnPointerExit(const PointerEvent&) {
    pointerInside_ = false;
    ApplyState(false);
}

void Selectable::OnPointerDown(const PointerEvent&) {
    pointerDown_ = true;
    ApplyState(false);
}

void Selectable::OnPointerUp(const PointerEvent&) {
    pointerDown_ = false;
    ApplyState(false);
}

void Selectable::OnCreate() {
    if (!targetGraphic_ && GetObject())
        targetGraphic_.Reset(GetObject()->GetComponent<Graphic>());
}

void Selectable::OnEnable() {
    ApplyState(true);
}

// Forgets the pointer, so the control does not come back pressed or highlighted when enabled
// again. The selection is kept.
void Selectable::OnDisable() {
    pointerInside_ = pointerDown_ = false;
    ApplyState(true);
}

void Selectable::OnUpdate() {
    // Interaction can be switched off from an alpha group above without telling the control.
    if (CurrentState() != shown_)
        ApplyState(false);
    // A fade runs while fadeTime_ is below the duration. With a duration of 0.1 and frames of 0.04
    // seconds, t goes 0.4, 0.8, 1. Without a scene the whole duration is added, which ends the
    // fade in one step.
    if (fadeTime_ < colours_.fadeDuration) {
        fadeTime_ += GetScene() ? GetScene()->DeltaTime() : colours_.fadeDuration;
        float t = std::clamp(fadeTime_ / colours_.fadeDuration, 0.0f, 1.0f);
        if (Graphic* g = targetGraphic_.Get())
            g->SetStateTint({fadeFrom_.r + (fadeTo_.r - fadeFrom_.r) * t,
                             fadeFrom_.g + (fadeTo_.g - fadeFrom_.g) * t,
                             fadeFrom_.b + (fadeTo_.b - fadeFrom_.b) * t,
                             fadeFrom_.a + (fadeTo_.a - fadeFrom_.a) * t});
    }
}

void Selectable::ApplyState(bool instant) {
    State state = CurrentState();
    // Recorded even when there is no target, or OnUpdate would apply the same state again on each
    // call.
    shown_ = state;
    Graphic* target = targetGraphic_.Get();
    if (!target)
        return;
    switch (transition_) {
    case Transition::None:
        break;
    case Transition::ColourTint: {
        Colour c = colours_.normalColour;
        switch (state) {
        case State::Highlighted:
            c = colours_.highlightedColour;
            break;
        case State::Pressed:
            c = colours_.pressedColour;
            break;
        case State::Selected:
            c = colours_.selectedColour;
            break;
        case State::Disabled:
            c = colours_.disabledColour;
            break;
        case State::Normal:
            break;
        }
        // The multiplier scales alpha too, and each channel is capped at 1: with 1.5, a channel of
        // 0.78 becomes 1 and an alpha of 0.5 becomes 0.75.
        float m = colours_.colourMultiplier;
        Colour tint{std::min(1.0f, c.r * m), std::min(1.0f, c.g * m), std::min(1.0f, c.b * m),
                    std::min(1.0f, c.a * m)};
        if (instant || colours_.fadeDuration <= 0) {
            target->SetStateTint(tint);
            fadeTo_ = tint;
            // Marks the fade as finished; otherwise OnUpdate would go on blending over the tint
            // just set.
            fadeTime_ = colours_.fadeDuration;
        } else if (!(tint == fadeTo_)) {
            // Starts from the tint now showing, so a change in the middle of a fade does not jump.
            // When the goal is unchanged, the running fade simply continues.
            fadeFrom_ = target->StateTint();
            fadeTo_ = tint;
            fadeTime_ = 0;
        }
        break;
    }
    case Transition::SpriteSwap:
        // Only an Image can swap sprites; other graphics are left as they are. Normal has no
        // sprite in SpriteState, so it passes a default-constructed path.
        if (auto* image = dynamic_cast<Image*>(target)) {
            AssetPath sprite;
            switch (state) {
            case State::Highlighted:
                sprite = spriteState_.highlightedSprite;
                break;
            case State::Pressed:
                sprite = spriteState_.pressedSprite;
                break;
            case State::Selected:
                sprite = spriteState_.selectedSprite;
                break;
            case State::Disabled:
                sprite = spriteState_.disabledSprite;
                break;
            case State::Normal:
                break;
            }
            image->SetOverrideSprite(sprite);
        }
        break;
    }
}

} // namespace corvane
