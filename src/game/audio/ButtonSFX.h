#pragma once
// Gives a GUI button its sounds: "Button Over" when the pointer comes onto it and "Button Click"
// when it is clicked (by the pointer or by code pressing it), each unless suppressed. Lives on
// the button's object, as long as the button.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/gui/PointerEvents.h"

namespace corvane {
class Button;
class FieldVisitor;
} // namespace corvane

namespace corvane::game {

class ButtonSFX : public Component, public PointerListener {
public:
    static constexpr const char* BUTTON_OVER = "Button Over";
    static constexpr const char* BUTTON_CLICK = "Button Click";

    /// Authored: no hover sound.
    bool noOverSFX = false;
    /// Authored: no click sound.
    bool noClickSFX = false;

    void Fields(FieldVisitor& f) override;

    unsigned ListensTo() const override { return POINTER_ENTER; }
    void OnPointerEnter(const PointerEvent&) override;

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    void Clicked();

    Ref<Button> button_;
    int clickListener_ = 0;
};

} // namespace corvane::game
