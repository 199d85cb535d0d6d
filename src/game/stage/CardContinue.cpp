/*
 * Polls once per frame whether a story card may close. WaitForCardContinue picks its timed or
 * untimed loop once, from the autoplay state on entry.
 */
#include "game/stage/CardContinue.h"

#include "engine/core/Scene.h"
#include "game/dialogue/DialogueGUI.h"
#include "game/input/InputController.h"

namespace corvane::game {

namespace {

// A sum of frame durations can fall a hair short of the delay it should reach.
constexpr float TIMER_SLACK = 1e-5f;

} // namespace

bool CardContinuePressed() {
    auto* input = Tallowmere::RebindableKeys::InputController::instance.Get();
    return input && input->GetKeyDown(DialogueGUI::PROGRESS_INPUT) &&
           DialogueGUI::progressBlock == 0;
}

bool CardAutoPlaying() {
    DialogueGUI* gui = DialogueGUI::instance.Get();
    return gui && gui->isAutoPlaying();
}

Sequence WaitForCardContinue(float extraDelay, Ref<Component> card) {
    if (CardAutoPlaying()) {
        const float delay = DialogueGUI::instance->autoPlayDelay + extraDelay;
        float timer = 0;
        // Turning autoplay off does not leave this loop: the delay read at the start still runs
        // out. With a delay of 2, a timer of 1.999995 already counts as done.
        while (card && !(timer + TIMER_SLACK >= delay || CardContinuePressed())) {
            Scene* scene = Scene::Current();
            // Without a current scene the timer stands still.
            timer += scene ? scene->DeltaTime() : 0.0f;
            co_await WaitFrame();
        }
        co_return;
    }
    while (card && !(CardAutoPlaying() || CardContinuePressed()))
        co_await WaitFrame();
}

} // namespace corvane::game
