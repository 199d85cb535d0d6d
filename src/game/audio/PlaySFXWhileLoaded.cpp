/*
 * Starts a loop by name on creation and asks for a loop of that name to be stopped on destruction,
 * doing nothing at either end when there is no sound effect handler.
 */
#include "game/audio/PlaySFXWhileLoaded.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "game/audio/SFXHandler.h"

namespace corvane::game {

void PlaySFXWhileLoaded::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("sfxName", sfxName);
}

void PlaySFXWhileLoaded::OnCreate() {
    if (SFXHandler* handler = SFXHandler::instance.Get())
        handler->PlaySFX(sfxName, true);
}

void PlaySFXWhileLoaded::OnDestroy() {
    if (SFXHandler* handler = SFXHandler::instance.Get())
        handler->StopLoopingSFX(sfxName);
}

CORVANE_COMPONENT(PlaySFXWhileLoaded);

} // namespace corvane::game
