#include "game/effects/FadeModule.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Scene.h"
#include "engine/gui/Image.h"
#include "engine/services/Log.h"
#include "game/dialogue/Axiom.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/state/GameStateHandler.h"

#include <algorithm>
#include <optional>
#include <string>

namespace corvane::game {

namespace {

// Accumulating a float frame duration can leave the progress a hair short of 1 after exactly
// 1 / speed seconds; without this slack such a fade would take one frame more than it should.
constexpr double STEP_SLACK = 1e-6;

Colour Between(const Colour& from, const Colour& to, double t) {
    const float k = static_cast<float>(std::clamp(t, 0.0, 1.0));
    return {from.r + (to.r - from.r) * k, from.g + (to.g - from.g) * k,
            from.b + (to.b - from.b) * k, from.a + (to.a - from.a) * k};
}

// The black screen's state is part of the saved game; without a live record there is nothing
// to keep it in.
void RecordBlackScreen(bool covering) {
    if (GameStateHandler* handler = GameStateHandler::instance.Get())
        handler->gameState.blackScreen = covering;
}

constexpr Colour BLACK{0, 0, 0, 1};
constexpr Colour WHITE{1, 1, 1, 1};

// Hides the dialogue box and runs the fade on `cover`; a missing cover is skipped with one note.
// The black screen's commands first say in the record where it is going, so that a save taken
// while it fades comes back in its final state.
Sequence FadeCover(FadeModule* cover, const char* coverName, float target, Colour colour,
                   float speed, std::optional<bool> blackScreen = std::nullopt) {
    Axiom::SetDialogueActive(false, false);
    if (blackScreen)
        RecordBlackScreen(*blackScreen);
    if (!cover) {
        Log::Once(std::string("fade cover missing: ") + coverName,
                  std::string("no ") + coverName + " in the scene; the fade is skipped");
        co_return;
    }
    co_await cover->Fade(target, colour, speed);
}

} // namespace

void FadeModule::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("imageModule", imageModule);
}

void FadeModule::SetAlpha(float alpha) {
    Image* image = imageModule.Get();
    if (!image)
        return;
    image->SetAlpha(alpha);
    image->SetRaycastTarget(alpha > 0);
}

void FadeModule::SetColour(const Colour& colour) {
    Image* image = imageModule.Get();
    if (!image)
        return;
    image->SetColour({colour.r, colour.g, colour.b, image->GetColour().a});
}

float FadeModule::GetAlpha() const {
    const Image* image = imageModule.Get();
    return image ? image->GetColour().a : 0.0f;
}

Sequence FadeModule::Fade(float target_alpha, Colour fade_colour, float fade_speed) {
    Ref<FadeModule> self(this);
    Image* image = imageModule.Get();
    if (!image)
        co_return;
    const Colour origin{fade_colour.r, fade_colour.g, fade_colour.b, image->GetColour().a};
    const Colour target{fade_colour.r, fade_colour.g, fade_colour.b, target_alpha};
    image->SetColour(origin);

    if (fade_speed > 0) {
        double lerp = 0;
        while (lerp < 1) {
            Scene* scene = GetScene() ? GetScene() : Scene::Current();
            const double step = double(fade_speed) * (scene ? scene->DeltaTime() : 0.0);
            lerp = (1.0 - lerp <= step + STEP_SLACK) ? 1.0 : lerp + step;
            image->SetColour(Between(origin, target, lerp));
            co_await WaitFrame();
            if (!self || !(image = imageModule.Get()))
                co_return;
        }
    }
    image->SetRaycastTarget(target_alpha > 0);
    image->SetColour(target);
}

Sequence FadeModule::YarnFadeIn(float fade_speed) {
    return FadeCover(ScreenFader::instance.Get(), "screen fader", 0, BLACK, fade_speed);
}

Sequence FadeModule::YarnFadeOut(float fade_speed) {
    return FadeCover(ScreenFader::instance.Get(), "screen fader", 1, BLACK, fade_speed);
}

Sequence FadeModule::YarnWhiteFadeIn(float fade_speed) {
    return FadeCover(ScreenFader::instance.Get(), "screen fader", 0, WHITE, fade_speed);
}

Sequence FadeModule::YarnWhiteFadeOut(float fade_speed) {
    return FadeCover(ScreenFader::instance.Get(), "screen fader", 1, WHITE, fade_speed);
}

Sequence FadeModule::YarnBlackFadeIn(float fade_speed) {
    return FadeCover(BlackScreenFader::instance.Get(), "black screen", 0, BLACK, fade_speed, false);
}

Sequence FadeModule::YarnBlackFadeOut(float fade_speed) {
    return FadeCover(BlackScreenFader::instance.Get(), "black screen", 1, BLACK, fade_speed, true);
}

void ScreenFader::OnCreate() {
    instance = this;
}

void ScreenFader::OnStart() {
    SetAlpha(0);
}

void BlackScreenFader::OnCreate() {
    instance = this;
}

void BlackScreenFader::SetAlpha(float alpha) {
    RecordBlackScreen(alpha > 0);
    FadeModule::SetAlpha(alpha);
}

void CharacterFocusFade::OnCreate() {
    instance = this;
}

CORVANE_COMPONENT(FadeModule);
CORVANE_COMPONENT(ScreenFader);
CORVANE_COMPONENT(BlackScreenFader);
CORVANE_COMPONENT(CharacterFocusFade);

CORVANE_SCRIPT_COMMAND("FadeIn", FadeModule::YarnFadeIn);
CORVANE_SCRIPT_COMMAND("FadeOut", FadeModule::YarnFadeOut);
CORVANE_SCRIPT_COMMAND("WhiteFadeIn", FadeModule::YarnWhiteFadeIn);
CORVANE_SCRIPT_COMMAND("WhiteFadeOut", FadeModule::YarnWhiteFadeOut);
CORVANE_SCRIPT_COMMAND("BlackFadeIn", FadeModule::YarnBlackFadeIn);
CORVANE_SCRIPT_COMMAND("BlackFadeOut", FadeModule::YarnBlackFadeOut);

} // namespace corvane::game
