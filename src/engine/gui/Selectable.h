#pragma once
// Base of the controls the player can use (buttons, sliders, scrollbars, drop-down lists).
// A control is in one of five states: disabled (not interactable itself, or inside an alpha
// group that is not), pressed (the pointer went down on it and has not been released),
// selected (Select() was called), highlighted (the pointer is over it) or normal. It shows the
// state on its target graphic either by tinting it with the state's colour (fading over
// fadeDuration seconds) or by swapping the target image's sprite for the state's sprite.

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/gui/Graphic.h"
#include "engine/gui/PointerEvents.h"

#include <cstdint>

namespace corvane {

struct ColourBlock {
    Colour normalColour = Colour::White();
    Colour highlightedColour{0.96f, 0.96f, 0.96f, 1};
    Colour pressedColour{0.78f, 0.78f, 0.78f, 1};
    Colour selectedColour{0.96f, 0.96f, 0.96f, 1};
    Colour disabledColour{0.78f, 0.78f, 0.78f, 0.5f};
    float colourMultiplier = 1;
    float fadeDuration = 0.1f;
    void Fields(FieldVisitor& f);
};

struct SpriteState {
    AssetPath highlightedSprite;
    AssetPath pressedSprite;
    AssetPath selectedSprite;
    AssetPath disabledSprite;
    void Fields(FieldVisitor& f);
};

class Selectable : public Component, public PointerListener {
public:
    enum class Transition { None = 0, ColourTint = 1, SpriteSwap = 2 };
    enum class State { Normal, Highlighted, Pressed, Selected, Disabled };

    void Fields(FieldVisitor& f) override;

    bool Interactable() const { return interactable_; }
    void SetInteractable(bool interactable);
    /// Interactable itself and not inside an alpha group that forbids interaction.
    bool IsInteractable() const;

    Transition GetTransition() const { return transition_; }
    void SetTransition(Transition t) { transition_ = t; }
    const ColourBlock& Colours() const { return colours_; }
    void SetColours(const ColourBlock& colours) { colours_ = colours; }
    const SpriteState& Sprites() const { return spriteState_; }
    void SetSprites(const SpriteState& sprites);
    Graphic* TargetGraphic() const { return targetGraphic_.Get(); }
    void SetTargetGraphic(Graphic* graphic) { targetGraphic_.Reset(graphic); }

    State CurrentState() const;
    void Select() { selected_ = true; }
    void Deselect() { selected_ = false; }
    bool PointerInside() const { return pointerInside_; }

    unsigned ListensTo() const override {
        return POINTER_ENTER | POINTER_EXIT | POINTER_DOWN | POINTER_UP;
    }
    void OnPointerEnter(const PointerEvent&) override;
    void OnPointerExit(const PointerEvent&) override;
    void OnPointerDown(const PointerEvent&) override;
    void OnPointerUp(const PointerEvent&) override;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnUpdate() override;
    void OnDisable() override;
    /// Shows the current state on the target graphic; `instant` skips the colour fade.
    void ApplyState(bool instant);

private:
    bool interactable_ = true;
    Transition transition_ = Transition::ColourTint;
    ColourBlock colours_;
    SpriteState spriteState_;
    Ref<Graphic> targetGraphic_;

    bool pointerInside_ = false;
    bool pointerDown_ = false;
    bool selected_ = false;
    State shown_ = State::Normal;
    // Whether the alpha groups above let the control be used, as of a scene revision: every
    // frame asks, and the answer changes only with the groups, their flags or the tree.
    mutable std::uint64_t groupsRevision_ = ~std::uint64_t(0);
    mutable bool groupsAllow_ = true;
    Colour fadeFrom_ = Colour::White(), fadeTo_ = Colour::White();
    float fadeTime_ = 0;
};

} // namespace corvane
