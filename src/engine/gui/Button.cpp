/*
 * Runs the click listeners only while the button is running and interactable.
 */
#include "engine/gui/Button.h"

#include "engine/core/ComponentRegistry.h"

namespace corvane {

CORVANE_COMPONENT(Button);

void Button::Press() {
    if (IsRunning() && IsInteractable())
        onClick.Invoke();
}

} // namespace corvane
