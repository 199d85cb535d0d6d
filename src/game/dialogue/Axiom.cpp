/*
 * Carries out the basic script commands and offers small helpers to the rest of the game. The
 * commands that hide the box go through SetDialogueActive, which also clears away the close-up,
 * thoughts and emotion display. Apart from the settings of the scene it keeps no state beyond
 * `instance`, so the static functions work without an Axiom in the scene.
 */
#include "game/dialogue/Axiom.h"

#include "game/dialogue/DialogueGUI.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Scene.h"
#include "engine/runtime/Engine.h"
#include "engine/services/Log.h"
#include "engine/services/Platform.h"
#include "engine/services/ResourcePath.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/effects/FadeModule.h"
#include "game/stage/CloseUpLoader.h"
#include "game/stage/EmotionDisplay.h"
#include "game/trial/ThoughtTestimonyGUI.h"

#include <cmath>

namespace corvane::game {

std::string Axiom::ParseResourcePath(std::string_view path) {
    return corvane::ParseResourcePath(path);
}

float Axiom::SineLerp(float t) {
    // A quarter of the way gives sin(−π/4)·0.5 + 0.5, about 0.15, so the start is slower than
    // linear.
    return std::sin(t * 3.1415927f - 1.5707964f) * 0.5f + 0.5f;
}

bool Axiom::FrameDropping() {
    const Scene* scene = Scene::Current();
    if (!scene || scene->DeltaTime() <= 0)
        return false;
    // A frame of 0.25 s is 4 per second and counts as dropping; one of 0.1 s does not.
    return 1.0f / scene->DeltaTime() < 5.0f;
}

bool Axiom::IsMobile() {
    return Platform::IsMobilePlatform();
}

void Axiom::SetDialogueActive(bool enable, bool keep_thoughts) {
    auto* box = DialogueGUI::instance.Get();
    if (!enable) {
        if (box)
            box->SetDialogueText("");
        if (CloseUpLoader* closeUps = CloseUpLoader::instance.Get())
            closeUps->UnloadCloseUp();
    }
    if (box)
        box->SetAlpha(enable ? 1.0f : 0.0f);
    // Reached when showing the box too: thoughts and emotions go in both cases unless the caller
    // keeps them.
    if (keep_thoughts)
        return;
    ThoughtTestimonyGUI::UnloadLoaded();
    EmotionDisplay::StartHiding();
}

void Axiom::YarnSetDialogueActive(bool enable) {
    SetDialogueActive(enable, false);
}

Sequence Axiom::YarnWait(float time) {
    SetDialogueActive(false, false);
    co_await WaitSeconds(time);
}

void Axiom::YarnConsole(std::string message) {
    Log::Info(message);
}

Sequence Axiom::YarnReturnToTitle() {
    SetDialogueActive(false, false);
    // Without a fader the reload is requested at once.
    if (ScreenFader* fader = ScreenFader::instance.Get())
        co_await fader->Fade(1, Colour::Black(), FadeModule::DEFAULT_FADE_SPEED);
    if (Engine* engine = Engine::Instance())
        engine->RequestReload();
    // The reload clears the scene, which ends this sequence with it.
    co_await WaitFrame();
}

void Axiom::OnCreate() {
    instance = this;
}

CORVANE_COMPONENT(Axiom);

CORVANE_SCRIPT_COMMAND("SetDialogueActive", Axiom::YarnSetDialogueActive);
CORVANE_SCRIPT_COMMAND("Wait", Axiom::YarnWait);
CORVANE_SCRIPT_COMMAND("Console", Axiom::YarnConsole);
CORVANE_SCRIPT_COMMAND("ReturnToTitle", Axiom::YarnReturnToTitle);

} // namespace corvane::game
