/*
 * Swaps the label's colour on pointer enter and exit. OnCreate reads the label's current colour
 * into `outColour`, replacing what the field held, so the label must have its resting colour by
 * then; without a label nothing happens.
 */
#include "game/gui/TextButton.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/gui/Button.h"
#include "engine/gui/Text.h"

namespace corvane::game {

CORVANE_COMPONENT(TextButton);

void TextButton::Fields(FieldVisitor& f) {
    f("button", button);
    f("textModule", textModule);
    f("overColour", overColour);
    f("outColour", outColour);
}

void TextButton::OnCreate() {
    if (Text* label = textModule.Get())
        outColour = label->GetColour();
}

void TextButton::OnPointerEnter(const PointerEvent&) {
    if (Text* label = textModule.Get())
        label->SetColour(overColour);
}

void TextButton::OnPointerExit(const PointerEvent&) {
    if (Text* label = textModule.Get())
        label->SetColour(outColour);
}

} // namespace corvane::game
