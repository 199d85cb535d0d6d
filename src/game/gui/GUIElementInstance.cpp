/*
 * Finds and destroys the element instance around a component, and announces the closing from the
 * marker's own destruction.
 */
#include "game/gui/GUIElementInstance.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "game/GameEvents.h"

namespace corvane::game {

CORVANE_COMPONENT(GUIElementInstance);

void GUIElementInstance::Fields(FieldVisitor& f) {
    f("name", name);
}

Object* GUIElementInstance::ElementOf(const Component* component) {
    Object* own = component->GetObject();
    if (!own)
        return nullptr;
    // The search stops at the nearest marker, so a component in an element nested inside another
    // closes just the inner one.
    if (auto* marker = own->GetComponentInParent<GUIElementInstance>())
        return marker->GetObject();
    return own;
}

void GUIElementInstance::DestroyElement(const Component* component) {
    if (Object* element = ElementOf(component))
        Object::Destroy(element);
}

void GUIElementInstance::OnDestroy() {
    GameEvents::Emit("gui-close", {{"name", name}});
}

} // namespace corvane::game
