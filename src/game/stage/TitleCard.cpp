/*
 * Runs the title card as one coroutine, ShowText, which goes from black screen to fade-in, wait,
 * fade-out and the destruction of its own object. The card can vanish while the coroutine is
 * suspended, so a Ref to itself is tested after each wait before a member is used.
 */
#include "game/stage/TitleCard.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Scene.h"
#include "engine/gui/AlphaGroup.h"
#include "engine/gui/Text.h"
#include "game/GameEvents.h"
#include "game/audio/SFXHandler.h"
#include "game/effects/FadeModule.h"
#include "game/stage/CardContinue.h"

#include <algorithm>

namespace corvane::game {

namespace {

// Absorbs float rounding, so that a fade whose steps add up to just under the target doesn't need
// one more frame.
constexpr float STEP_SLACK = 1e-6f;

std::string WithLineBreaks(std::string text) {
    for (size_t at = text.find("/n"); at != std::string::npos; at = text.find("/n", at + 1))
        text.replace(at, 2, "\n");
    return text;
}

// Lands on `to` exactly, without overshooting, which ends the fade loops. At speed 2 and frames of
// 0.1 s the step is 0.2, so 0 to 1 takes five frames.
float MoveTowards(float from, float to, float step) {
    if (std::abs(to - from) <= step + STEP_SLACK)
        return to;
    return from + (to > from ? step : -step);
}

} // namespace

void TitleCard::Fields(FieldVisitor& f) {
    ShakeModule::Fields(f);
    f("canvasGroup", canvasGroup);
    f("textModule", textModule);
    f("fadeInSpeed", fadeInSpeed);
    f("fadeOutSpeed", fadeOutSpeed);
}

void TitleCard::SetAlpha(float alpha) {
    if (AlphaGroup* group = canvasGroup.Get())
        group->SetAlpha(alpha);
}

Sequence TitleCard::ShowText(std::string message) {
    Ref<TitleCard> self(this);
    SetAlpha(0);
    if (BlackScreenFader* black = BlackScreenFader::instance.Get())
        co_await black->Fade(1, Colour::Black(), FadeModule::DEFAULT_FADE_SPEED);
    if (!self)
        co_return;

    const std::string text = WithLineBreaks(message);
    if (Text* title = textModule.Get())
        title->SetText(text);
    GameEvents::Emit("title-card", {{"text", text}});
    if (SFXHandler* sfx = SFXHandler::instance.Get())
        sfx->PlaySFX("Title");
    ShakeOnce(0);

    float alpha = 0;
    // The speed must be above 0: a zero step leaves alpha where it is and the loop keeps waiting.
    do {
        Scene* scene = GetScene();
        alpha = MoveTowards(alpha, 1, fadeInSpeed * (scene ? scene->DeltaTime() : 0.0f));
        SetAlpha(alpha);
        co_await WaitFrame();
        if (!self)
            co_return;
    } while (alpha < 1);

    co_await WaitForCardContinue(1.0f, Ref<Component>(this));
    if (!self)
        co_return;

    do {
        Scene* scene = GetScene();
        alpha = MoveTowards(alpha, 0, fadeOutSpeed * (scene ? scene->DeltaTime() : 0.0f));
        SetAlpha(alpha);
        co_await WaitFrame();
        if (!self)
            co_return;
    } while (alpha > 0);

    Object::Destroy(GetObject());
}

CORVANE_COMPONENT(TitleCard);

} // namespace corvane::game
