/*
 * Registers the icon component and hands its three references to the field visitor under the names
 * by which they are stored.
 */
#include "game/gui/InventoryButton.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/gui/AlphaGroup.h"
#include "engine/gui/Button.h"
#include "engine/gui/Image.h"

namespace corvane::game {

CORVANE_COMPONENT(InventoryButton);

void InventoryButton::Fields(FieldVisitor& f) {
    f("buttonModule", buttonModule);
    f("sprite", sprite);
    f("canvasGroup", canvasGroup);
}

} // namespace corvane::game
