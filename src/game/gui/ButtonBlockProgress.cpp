#include "game/gui/ButtonBlockProgress.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/gui/Selectable.h"
#include "game/dialogue/DialogueGUI.h"

namespace corvane::game {

CORVANE_COMPONENT(ButtonBlockProgress);

void ButtonBlockProgress::Fields(FieldVisitor& f) {
    f("mousedOver", mousedOver);
}

bool ButtonBlockProgress::Clickable() const {
    // A guard on something that is no control (a panel, a picture) always holds.
    const Selectable* control = GetObject() ? GetObject()->GetComponent<Selectable>() : nullptr;
    return !control || control->IsInteractable();
}

void ButtonBlockProgress::Refresh() {
    bool hold = mousedOver && Clickable();
    if (hold == holding_)
        return;
    holding_ = hold;
    DialogueGUI::progressBlock += hold ? 1 : -1;
}

void ButtonBlockProgress::OnPointerEnter(const PointerEvent&) {
    mousedOver = true;
    Refresh();
}

void ButtonBlockProgress::OnPointerExit(const PointerEvent&) {
    mousedOver = false;
    Refresh();
}

void ButtonBlockProgress::OnUpdate() {
    // A control under the pointer can be made clickable again, or not, by its owner.
    if (mousedOver)
        Refresh();
}

void ButtonBlockProgress::OnDisable() {
    mousedOver = false;
    Refresh();
}

} // namespace corvane::game
