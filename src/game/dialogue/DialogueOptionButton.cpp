/*
 * Registers the check-marked text button as a component and adds its mark to the inherited fields.
 */
#include "game/dialogue/DialogueOptionButton.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"

namespace corvane::game {

CORVANE_COMPONENT(DialogueOptionButton);

void DialogueOptionButton::Fields(FieldVisitor& f) {
    TextButton::Fields(f);
    f("checkmark", checkmark);
}

} // namespace corvane::game
