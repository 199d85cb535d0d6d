/*
 * Exposes a spot's authored fields to the field visitor and settles on creation which button
 * serves the spot, so later lookups just return the stored reference.
 */
#include "game/stage/ExaminationButton.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/gui/Button.h"
#include "engine/gui/Image.h"

namespace corvane::game {

CORVANE_COMPONENT(ExaminationButton);

void ExaminationButton::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("button", button);
    f("icon", icon);
    f("examinedSprite", examinedSprite);
    f("examineTag", examineTag);
}

void ExaminationButton::OnCreate() {
    // An authored button wins over the object's own.
    if (!button)
        button.Reset(GetObject()->GetComponent<Button>());
}

Button* ExaminationButton::GetButton() const {
    return button.Get();
}

} // namespace corvane::game
