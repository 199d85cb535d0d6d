/*
 * Moves the weights of post-process volumes according to switches that script commands flip. The
 * filters and the distortion each run an endless sequence that polls its flag between blends and
 * steps the weight with SmoothDamp, so a command just sets the flag and returns; the flashback
 * writes its weight directly. The anger and flashback commands write the live game state before
 * they look for their component, so the record changes even when the scene has none.
 */
#include "game/effects/ScreenFilter.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/effects/PostProcessVolume.h"
#include "game/GameEvents.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/effects/ScreenShaker.h"
#include "game/state/GameStateHandler.h"

#include <algorithm>

namespace corvane::game {

// Steps a critically damped spring, with `e` approximating exp(-x). From 0 towards 1 with velocity
// 0, smoothTime 0.2 and dt 0.1, x is 1, e is 1 / 2.715 or about 0.368, and the result is 1 - 2 ×
// 0.368, about 0.26, with velocity about 3.7. A dt of 0 leaves the value where it is.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float w = 2.0f / smoothTime;
    const float x = w * dt;
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float c = current - target;
    const float t = (velocity + w * c) * dt;
    velocity = (velocity - w * t) * e;
    float out = target + (c + t) * e;
    // True when the step has crossed the target from either side; dropping the velocity keeps the
    // next call from being carried past it.
    if ((target - current > 0.0f) == (out > target)) {
        out = target;
        velocity = 0;
    }
    return out;
}

namespace {

float FrameTime(const Component& c) {
    const Scene* scene = c.GetScene();
    return scene ? scene->DeltaTime() : 0.0f;
}

void SetWeight(const Ref<PostProcessVolume>& volume, float weight) {
    if (PostProcessVolume* v = volume.Get())
        v->weight = weight;
}

void Report(const Component& c, float weight) {
    GameEvents::Emit("filter", {{"name", c.GetObject() ? c.GetObject()->Name() : std::string()},
                                {"weight", weight}});
}

GameState* LiveState() {
    GameStateHandler* handler = GameStateHandler::instance.Get();
    return handler ? &handler->gameState : nullptr;
}

} // namespace

// --- ScreenFilter ---------------------------------------------------------------------------

void ScreenFilter::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("enableTime", enableTime);
    f("disableTime", disableTime);
    f("enabled", enabled);
}

void ScreenFilter::OnStart() {
    volume.Reset(GetObject()->GetComponent<PostProcessVolume>());
    StartSequence(Blend());
}

Sequence ScreenFilter::Blend() {
    for (;;) {
        while (!enabled)
            co_await WaitFrame();
        // `s` is the progress of one blend and not the weight: both directions run it from 0 to 1,
        // and the blend out writes 1 - s. The velocity starts again from 0 for each blend.
        float v = 0, s = 0;
        do {
            s = SmoothDamp(s, 1, v, enableTime, FrameTime(*this));
            SetWeight(volume, s);
            co_await WaitFrame();
        } while (s < 0.95f);
        // Smoothing slows down as it nears 1, so the loop stops at 0.95 and the rest of the way is
        // made here in one step.
        SetWeight(volume, 1);
        Report(*this, 1);
        while (enabled)
            co_await WaitFrame();
        v = 0;
        s = 0;
        do {
            s = SmoothDamp(s, 1, v, disableTime, FrameTime(*this));
            SetWeight(volume, 1 - s);
            co_await WaitFrame();
        } while (s < 0.95f);
        SetWeight(volume, 0);
        Report(*this, 0);
    }
}

// --- AngerEffect ----------------------------------------------------------------------------

void AngerEffect::OnCreate() {
    instance = this;
}

void AngerEffect::SetAngerActive(bool enable) {
    if (GameState* state = LiveState())
        state->anger = enable;
    if (AngerEffect* anger = instance.Get())
        anger->enabled = enable;
}

// --- FlashbackEffect ------------------------------------------------------------------------

void FlashbackEffect::OnCreate() {
    instance = this;
    effect.Reset(GetObject()->GetComponent<PostProcessVolume>());
}

void FlashbackEffect::SetFlashback(bool enable) {
    if (GameState* state = LiveState())
        state->flashback = enable;
    FlashbackEffect* flashback = instance.Get();
    if (!flashback)
        return;
    SetWeight(flashback->effect, enable ? 1.0f : 0.0f);
    Report(*flashback, enable ? 1.0f : 0.0f);
}

// --- TouchOfHastur --------------------------------------------------------------------------

void TouchOfHastur::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("defaultPlayTime", defaultPlayTime);
    f("tweenInTime", tweenInTime);
    f("tweenOutTime", tweenOutTime);
    f("effectEnabled", effectEnabled);
}

void TouchOfHastur::OnCreate() {
    instance = this;
    volume.Reset(GetObject()->GetComponent<PostProcessVolume>());
}

void TouchOfHastur::OnStart() {
    StartSequence(Distort());
}

// The progress lives in `s_`, which stays at or past 0.99 or 0.01 when the volume is snapped to 1
// or 0, so the next blend sets out from there. The flag is read only between blends: a play
// shorter than the blend in still reaches full weight before it fades.
Sequence TouchOfHastur::Distort() {
    for (;;) {
        while (!effectEnabled)
            co_await WaitFrame();
        float v = 0;
        while (s_ < 0.99f) {
            s_ = SmoothDamp(s_, 1, v, tweenInTime, FrameTime(*this));
            SetWeight(volume, s_);
            co_await WaitFrame();
        }
        SetWeight(volume, 1);
        Report(*this, 1);
        while (effectEnabled)
            co_await WaitFrame();
        v = 0;
        while (s_ > 0.01f) {
            s_ = SmoothDamp(s_, 0, v, tweenOutTime, FrameTime(*this));
            SetWeight(volume, s_);
            co_await WaitFrame();
        }
        SetWeight(volume, 0);
        Report(*this, 0);
    }
}

// Only the flag is changed here; Distort does the blending, so the look outlasts `time` by its
// blend out.
Sequence TouchOfHastur::PlayOnce(float time) {
    if (time == 0)
        time = defaultPlayTime;
    effectEnabled = true;
    co_await WaitSeconds(time);
    effectEnabled = false;
}

void TouchOfHastur::SetHastur(bool enable) {
    if (TouchOfHastur* hastur = instance.Get())
        hastur->effectEnabled = enable;
}

void TouchOfHastur::ErisDistort() {
    ScreenShaker::YarnShakeScreen();
    if (TouchOfHastur* hastur = instance.Get(); hastur && hastur->IsRunning())
        hastur->StartSequence(hastur->PlayOnce(0));
}

CORVANE_COMPONENT(ScreenFilter);
CORVANE_COMPONENT(AngerEffect);
CORVANE_COMPONENT(FlashbackEffect);
CORVANE_COMPONENT(TouchOfHastur);

CORVANE_SCRIPT_COMMAND("SetAngerActive", AngerEffect::SetAngerActive);
CORVANE_SCRIPT_COMMAND("SetFlashback", FlashbackEffect::SetFlashback);
CORVANE_SCRIPT_COMMAND("SetHastur", TouchOfHastur::SetHastur);
CORVANE_SCRIPT_COMMAND("ErisDistort", TouchOfHastur::ErisDistort);

} // namespace corvane::game
