/*
 * Connects a button to the sound effect handler. Hover arrives as a pointer event, clicks through
 * a listener on the button's onClick that is held from OnCreate to OnDestroy. The handler is
 * looked up for each sound, so without one the button is silent.
 */
#include "game/audio/ButtonSFX.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/gui/Button.h"
#include "game/audio/SFXHandler.h"

namespace corvane::game {

void ButtonSFX::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("noOverSFX", noOverSFX);
    f("noClickSFX", noClickSFX);
}

void ButtonSFX::OnCreate() {
    button_.Reset(GetObject()->GetComponent<Button>());
    if (Button* button = button_.Get())
        clickListener_ = button->onClick.AddListener([this] { Clicked(); });
}

void ButtonSFX::OnDestroy() {
    if (Button* button = button_.Get())
        button->onClick.RemoveListener(clickListener_);
}

void ButtonSFX::OnPointerEnter(const PointerEvent&) {
    if (noOverSFX)
        return;
    if (SFXHandler* handler = SFXHandler::instance.Get())
        handler->PlaySFX(BUTTON_OVER);
}

void ButtonSFX::Clicked() {
    // The click listener stays subscribed while this component is not running, so that state has
    // to be checked here.
    if (noClickSFX || !IsRunning())
        return;
    if (SFXHandler* handler = SFXHandler::instance.Get())
        handler->PlaySFX(BUTTON_CLICK);
}

CORVANE_COMPONENT(ButtonSFX);

} // namespace corvane::game
