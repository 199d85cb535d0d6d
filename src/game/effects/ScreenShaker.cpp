/*
 * Makes the latest created shaker the one the script command reaches, and starts its inherited
 * shake routine for the default time; a shaker that is not running is skipped.
 */
#include "game/effects/ScreenShaker.h"

#include "engine/core/ComponentRegistry.h"
#include "game/dialogue/ScriptBindings.h"

namespace corvane::game {

void ScreenShaker::OnCreate() {
    instance = this;
}

void ScreenShaker::YarnShakeScreen() {
    ScreenShaker* shaker = instance.Get();
    if (!shaker || !shaker->IsRunning())
        return;
    shaker->StartSequence(shaker->ShakeRoutine(shaker->defaultShakeTime));
}

CORVANE_COMPONENT(ScreenShaker);
CORVANE_SCRIPT_COMMAND("ShakeScreen", ScreenShaker::YarnShakeScreen);

} // namespace corvane::game
