/*
 * Handles a graphic's stored colour and pointer flag, and combines the colour with the state tint
 * for drawing.
 */
#include "engine/gui/Graphic.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/gui/RectTransform.h"

namespace corvane {

CORVANE_COMPONENT(RectMask);

// The state tint is not a field: controls set it while running.
void Graphic::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("colour", colour_);
    f("raycastTarget", raycastTarget_);
}

Colour Graphic::DrawColour() const {
    return {colour_.r * stateTint_.r, colour_.g * stateTint_.g, colour_.b * stateTint_.b,
            colour_.a * stateTint_.a};
}

RectTransform* Graphic::Rect() const {
    return RectOf(GetObject());
}

} // namespace corvane
