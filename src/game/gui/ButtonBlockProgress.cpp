#include "game/gui/ButtonBlockProgress.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "game/dialogue/DialogueGUI.h"

namespace corvane::game {

CORVANE_COMPONENT(ButtonBlockProgress);

void ButtonBlockProgress::Fields(FieldVisitor& f) {
    f("mousedOver", mousedOver);
}

void ButtonBlockProgress::OnPointerEnter(const PointerEvent&) {
    mousedOver = true;
    ++DialogueGUI::progressBlock;
}

void ButtonBlockProgress::OnPointerExit(const PointerEvent&) {
    mousedOver = false;
    --DialogueGUI::progressBlock;
}

void ButtonBlockProgress::OnDisable() {
    if (mousedOver) {
        --DialogueGUI::progressBlock;
        mousedOver = false;
    }
}

} // namespace corvane::game
