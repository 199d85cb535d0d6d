/*
 * Adds scripted points to the insight total in the game record and shows the result on a bar.
 * OnCreate stores the component in the shared instance, which the static commands read back
 * through Live(). AddToInsight updates and reports the total before it looks for a bar, while
 * UnloadInsight ends in Hide(), which destroys the element.
 */
#include "game/trial/InsightGauge.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/services/Log.h"
#include "game/GameEvents.h"
#include "game/audio/SFXHandler.h"
#include "game/dialogue/Axiom.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/gui/GUIElementInstance.h"
#include "game/gui/GUILoader.h"
#include "game/state/GameStateHandler.h"
#include "game/trial/GUIBar.h"

namespace corvane::game {

CORVANE_COMPONENT(InsightGauge);

void InsightGauge::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("progressBar", progressBar);
}

void InsightGauge::OnCreate() {
    instance = this;
}

InsightGauge* InsightGauge::Live() {
    InsightGauge* gauge = instance.Get();
    // The reference may still yield a gauge already marked destroyed, so both states count as
    // none.
    return gauge && !gauge->IsDestroyed() ? gauge : nullptr;
}

Sequence InsightGauge::Show() {
    co_await WaitFrame();
}

Sequence InsightGauge::Hide() {
    co_await WaitFrame();
    GUIElementInstance::DestroyElement(this);
}

Sequence InsightGauge::AddToInsight(int value) {
    Axiom::SetDialogueActive(false, false);
    GameState& state = GameStateHandler::Live();
    Ref<InsightGauge> gauge(Live());
    // The record changes before the event and the animation, since both read the new total: 3 of
    // 10 plus 2 is reported and drawn as 5 of 10.
    state.insight += value;
    GameEvents::Emit(
        "meter",
        {{"name", GUILoader::INSIGHT_GAUGE}, {"value", state.insight}, {"max", state.insightMax}});
    if (SFXHandler* sounds = SFXHandler::instance.Get())
        sounds->PlaySFX("Insight Fill", false);
    // A restored game has no gauge (it is not rebuilt from the record); its points still count.
    if (!gauge || !gauge->progressBar) {
        Log::Once("insight-off-screen",
                  "AddToInsight: no insight gauge is on screen; the points "
                  "count without showing",
                  Log::Level::Info);
        co_return;
    }
    co_await gauge->progressBar->AnimateFill(float(state.insight), float(state.insightMax));
    co_await WaitSeconds(0.5);
}

Sequence InsightGauge::UnloadInsight() {
    Ref<InsightGauge> gauge(Live());
    if (!gauge) {
        Log::Once("unload-insight-none", "UnloadInsight: no insight gauge is on screen",
                  Log::Level::Info);
        co_return;
    }
    // Awaited, so the command ends only after the gauge has been destroyed.
    co_await gauge->Hide();
}

CORVANE_SCRIPT_COMMAND("AddToInsight", InsightGauge::AddToInsight);
CORVANE_SCRIPT_COMMAND("UnloadInsight", InsightGauge::UnloadInsight);

} // namespace corvane::game
