/*
 * Keeps a character-reading score in the game record and mirrors it on a bar. Show() sets the bar
 * from the record when the element appears, and AddToPsych raises the record first and then
 * animates whatever bar Live() finds. The record is the source of truth, so points added without a
 * bar appear at the next Show(). PsychComplete stands apart and only plays a sound and builds a
 * message.
 */
#include "game/trial/PsychologicalProfile.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "game/GameEvents.h"
#include "game/audio/SFXHandler.h"
#include "game/dialogue/Axiom.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/gui/GUIElementInstance.h"
#include "game/gui/GUILoader.h"
#include "game/state/GameStateHandler.h"
#include "game/trial/GUIBar.h"
#include "game/trial/ScriptFault.h"

namespace corvane::game {

CORVANE_COMPONENT(PsychologicalProfile);

void PsychologicalProfile::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("progressBar", progressBar);
}

void PsychologicalProfile::OnCreate() {
    instance = this;
}

PsychologicalProfile* PsychologicalProfile::Live() {
    PsychologicalProfile* profile = instance.Get();
    return profile && !profile->IsDestroyed() ? profile : nullptr;
}

Sequence PsychologicalProfile::Show() {
    // Set without animation, since these points were earned earlier and only need to be visible
    // again.
    if (GUIBar* bar = progressBar.Get())
        if (const GameState* state = GameStateHandler::LiveOrNone())
            bar->SetFill(float(state->psychValue), float(state->psychMax));
    co_await WaitFrame();
}

Sequence PsychologicalProfile::Hide() {
    co_await WaitFrame();
    GUIElementInstance::DestroyElement(this);
}

Sequence PsychologicalProfile::AddToPsych(int value) {
    Axiom::SetDialogueActive(false, false);
    GameState& state = GameStateHandler::Live();
    Ref<PsychologicalProfile> profile(Live());
    // Both signs must be missing for the profile to count as not open. A location with a maximum
    // of 0, or a maximum with no location, still takes points.
    if (state.psychLocation.empty() && state.psychMax == 0) {
        ReportScriptFault("AddToPsych: no psychological profile is open (LoadPsychProfile opens "
                          "one); the points are not counted");
        co_return;
    }
    // Added before the event and the bar read it: 4 of 10 plus 3 is reported and animated as 7 of
    // 10.
    state.psychValue += value;
    GameEvents::Emit(
        "meter",
        {{"name", GUILoader::PSYCH_PROFILE}, {"value", state.psychValue}, {"max", state.psychMax}});
    if (SFXHandler* sounds = SFXHandler::instance.Get())
        sounds->PlaySFX("Psych Fill", false);
    // The profile of another location is off screen by design: its points show when the
    // player is back there.
    if (!profile || !profile->progressBar)
        co_return;
    co_await profile->progressBar->AnimateFill(float(state.psychValue), float(state.psychMax));
    co_await WaitSeconds(0.5);
}

std::string PsychologicalProfile::PsychComplete(std::string char_name) {
    if (SFXHandler* sounds = SFXHandler::instance.Get())
        sounds->PlaySFX("Psych Complete", false);
    std::string message = COMPLETE_MESSAGE;
    const std::string marker = "/NAME/";
    // The search resumes behind the inserted name, so a name that itself contains the marker can't
    // loop forever. For "Ann" the marker at 0 is replaced and the search goes on from 3, giving
    // "Ann's Psychological Profile is complete!".
    for (size_t at = message.find(marker); at != std::string::npos;
         at = message.find(marker, at + char_name.size()))
        message.replace(at, marker.size(), char_name);
    return message;
}

CORVANE_SCRIPT_COMMAND("AddToPsych", PsychologicalProfile::AddToPsych);
CORVANE_SCRIPT_FUNCTION("psychComplete", PsychologicalProfile::PsychComplete);

} // namespace corvane::game
