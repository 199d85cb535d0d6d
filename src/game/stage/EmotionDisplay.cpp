/*
 * Shows up to four emotion icons with pulsing rings and fades the whole group in and out.
 * SetEmotions starts a fade-in, ends the pulses of the previous call and starts one for each flag
 * set; Hide ends them and fades out. The handles in `pulsers` connect the two, since a pulse
 * otherwise loops for as long as its ring exists. The fades advance by speed times frame duration,
 * so their length does not depend on the frame rate.
 */
#include "game/stage/EmotionDisplay.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/gui/AlphaGroup.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"
#include "game/GameEvents.h"
#include "game/audio/SFXHandler.h"
#include "game/dialogue/Axiom.h"

#include <algorithm>
#include <cmath>

namespace corvane::game {

namespace {

// A float frame duration added up over exactly 1 / speed seconds can leave a hair of the
// distance; without this slack such a fade would take one frame more than it should.
constexpr float STEP_SLACK = 1e-5f;

// Lands exactly on the target once it is within one step, which is what lets loops such as `a < 1`
// end. At speed 4 and frames of 0.05 s the step is 0.2, so 0 reaches 1 on the fifth call even if
// the rounded sum falls just short.
float MoveTowards(float value, float target, float step) {
    if (std::abs(target - value) <= step + STEP_SLACK)
        return target;
    return value + (target > value ? step : -step);
}

void Activate(Object* object, bool active) {
    if (object)
        object->SetActive(active);
}

} // namespace

void EmotionDisplay::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("pulseExpandSpeed", pulseExpandSpeed);
    f("pulseFadeSpeed", pulseFadeSpeed);
    f("guiFadeSpeed", guiFadeSpeed);
    f("happyPulse", happyPulse);
    f("sadPulse", sadPulse);
    f("angryPulse", angryPulse);
    f("fearPulse", fearPulse);
    f("happyIcon", happyIcon);
    f("sadIcon", sadIcon);
    f("angryIcon", angryIcon);
    f("fearIcon", fearIcon);
}

void EmotionDisplay::OnCreate() {
    instance = this;
    LookUp();
}

// Derives the ring objects and the alpha group from the authored references. An unset ring gives a
// null object, which Activate skips. SetEmotions calls it again, so references changed since
// creation are picked up.
void EmotionDisplay::LookUp() {
    auto objectOf = [](const Ref<RectTransform>& pulse) {
        return Ref<Object>(pulse ? pulse->GetObject() : nullptr);
    };
    happyPulseObj = objectOf(happyPulse);
    sadPulseObj = objectOf(sadPulse);
    angryPulseObj = objectOf(angryPulse);
    fearPulseObj = objectOf(fearPulse);
    cGroup.Reset(GetObject()->GetComponent<AlphaGroup>());
}

// Without an alpha group this reads 0, so Hide takes its short way out instead of running a fade
// nobody sees.
float EmotionDisplay::Alpha() const {
    const AlphaGroup* group = cGroup.Get();
    return group ? group->Alpha() : 0.0f;
}

void EmotionDisplay::SetAlpha(float alpha) {
    if (AlphaGroup* group = cGroup.Get())
        group->SetAlpha(alpha);
}

void EmotionDisplay::StopPulses() {
    for (SequenceHandle& pulse : pulsers)
        pulse.Stop();
    pulsers.clear();
}

void EmotionDisplay::SetEmotions(bool happy, bool sad, bool angry, bool fear) {
    if (SFXHandler* sounds = SFXHandler::instance.Get())
        sounds->PlaySFX(EMOTION_SOUND, false);
    StartSequence(Show());
    // The old pulses must end before new ones start; otherwise a ring shown twice in a row would
    // have two sequences writing its alpha and scale.
    StopPulses();
    LookUp();

    struct Row {
        bool shown;
        Ref<Image>& icon;
        Ref<Object>& pulseObject;
        Ref<RectTransform>& pulse;
    };
    Row rows[] = {{happy, happyIcon, happyPulseObj, happyPulse},
                  {sad, sadIcon, sadPulseObj, sadPulse},
                  {angry, angryIcon, angryPulseObj, angryPulse},
                  {fear, fearIcon, fearPulseObj, fearPulse}};
    // Rows whose flag is false are switched off explicitly, because Hide leaves the icons of the
    // last call active.
    for (Row& row : rows) {
        Activate(row.icon ? row.icon->GetObject() : nullptr, row.shown);
        Activate(row.pulseObject.Get(), row.shown);
    }
    // Started in a pass of their own, after the rings have been switched on or off, so that the
    // pulses begin together and stay in step.
    for (Row& row : rows)
        if (row.shown)
            pulsers.push_back(StartSequence(Pulse(row.pulse)));
    GameEvents::Emit("emotion-display",
                     {{"happy", happy}, {"sad", sad}, {"angry", angry}, {"fear", fear}});
}

// With no scene at all the duration is 0, so a fade holds its value rather than jumping.
float EmotionDisplay::FrameDuration() const {
    const Scene* scene = GetScene() ? GetScene() : Scene::Current();
    return scene ? scene->DeltaTime() : 0.0f;
}

Sequence EmotionDisplay::Show() {
    // The display can be destroyed during a wait. This reference lives in the sequence, so it can
    // still be tested afterwards, before a member is touched.
    Ref<EmotionDisplay> self(this);
    float a = 0;
    SetAlpha(a);
    while (a < 1) {
        a = MoveTowards(a, 1, guiFadeSpeed * FrameDuration());
        SetAlpha(a);
        co_await WaitFrame();
        if (!self)
            co_return;
    }
    SetAlpha(1);
    co_await WaitFrame();
}

Sequence EmotionDisplay::Hide() {
    // Hiding may run on another component than the display, which can go meanwhile.
    Ref<EmotionDisplay> self(this);
    // Comes before the alpha test, so that the pulses end even when the display is already
    // transparent.
    StopPulses();
    if (Alpha() <= 0) {
        co_await WaitFrame();
        co_return;
    }
    float a = 1;
    while (a > 0) {
        a = MoveTowards(a, 0, guiFadeSpeed * FrameDuration());
        SetAlpha(a);
        co_await WaitFrame();
        if (!self)
            co_return;
    }
    SetAlpha(0);
    co_await WaitFrame();
}

// Repeats one cycle until the ring is gone: full alpha at scale 1, then fading while growing. At
// the default speeds a cycle takes about 1/1.5 = 0.67 s and the ring ends near scale 1.67. `p`
// times the cycle even when the ring has no alpha group.
Sequence EmotionDisplay::Pulse(Ref<RectTransform> pulse) {
    Ref<AlphaGroup> group(pulse ? pulse->GetObject()->GetComponent<AlphaGroup>() : nullptr);
    while (pulse) {
        float m = 1;
        float p = 1;
        if (AlphaGroup* g = group.Get())
            g->SetAlpha(1);
        pulse->GetObject()->localScale = {1, 1, 1};
        // The ring is tested again after each wait, since its object is used on the next pass.
        while (p > 0 && pulse) {
            const float dt = FrameDuration();
            p = MoveTowards(p, 0, pulseFadeSpeed * dt);
            if (AlphaGroup* g = group.Get())
                g->SetAlpha(p);
            m += pulseExpandSpeed * dt;
            pulse->GetObject()->localScale = {m, m, m};
            co_await WaitFrame();
        }
        if (AlphaGroup* g = group.Get())
            g->SetAlpha(0);
        co_await WaitFrame();
    }
}

void EmotionDisplay::StartHiding() {
    EmotionDisplay* display = instance.Get();
    if (!display || display->IsDestroyed())
        return;
    // Run on the long-lived owner so that hiding the display outlives whoever asked.
    if (Axiom* axiom = Axiom::instance.Get())
        axiom->StartSequence(display->Hide());
    else
        display->StartSequence(display->Hide());
}

CORVANE_COMPONENT(EmotionDisplay);

} // namespace corvane::game
