/*
 * Registers the row component, names its two texts for the field visitor, and fills them
 * independently, so a row lacking one still shows the other.
 */
#include "game/gui/ItemField.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/gui/Text.h"

namespace corvane::game {

CORVANE_COMPONENT(ItemField);

void ItemField::Fields(FieldVisitor& f) {
    f("fieldHeader", fieldHeader);
    f("fieldValue", fieldValue);
}

void ItemField::Set(const std::string& header, const std::string& value) {
    if (Text* text = fieldHeader.Get())
        text->SetText(header);
    if (Text* text = fieldValue.Get())
        text->SetText(value);
}

} // namespace corvane::game
