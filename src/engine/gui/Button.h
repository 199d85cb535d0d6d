#pragma once
// A control that runs its click listeners, in the order they were added, when the player clicks
// it (press and release over it) while it is interactable.

#include "engine/gui/Listeners.h"
#include "engine/gui/Selectable.h"

namespace corvane {

class Button : public Selectable {
public:
    Listeners<> onClick;

    /// Clicks the button as the player would: runs the listeners when it is running and
    /// interactable.
    void Press();

    unsigned ListensTo() const override { return Selectable::ListensTo() | POINTER_CLICK; }
    void OnPointerClick(const PointerEvent&) override { Press(); }
};

} // namespace corvane
