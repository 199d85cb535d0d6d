/*
 * Puts an authored picture on the linked image: LocationSprite checks the path, and its answer,
 * even an empty one, replaces the sprite shown before; with no image linked the call does nothing.
 */
#include "game/stage/PaintingDisplay.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/gui/Image.h"
#include "game/stage/LocationSprite.h"

namespace corvane::game {

CORVANE_COMPONENT(PaintingDisplay);

void PaintingDisplay::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("paintImage", paintImage);
}

void PaintingDisplay::SetImage(const std::string& path) {
    Image* image = paintImage.Get();
    if (!image)
        return;
    image->SetSprite(LocationSprite(path, "the painting"));
    image->SetColour(Colour::White());
}

} // namespace corvane::game
