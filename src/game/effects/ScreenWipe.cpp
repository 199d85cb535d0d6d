/*
 * Slides a panel by rewriting its local position once a frame, in sequences that end when the
 * slide does. Both wipes go through MoveToPos, which steps a position of its own and overwrites
 * the panel's with it, so a move made by other code meanwhile is undone. Refs are tested after the
 * waits because the wipe or the panel can be destroyed during them.
 */
#include "game/effects/ScreenWipe.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Scene.h"
#include "engine/gui/RectTransform.h"
#include "game/GameEvents.h"
#include "game/audio/SFXHandler.h"

#include <cmath>

namespace corvane::game {

namespace {

constexpr float ARRIVED = 0.1f;

float Distance(Vec3 a, Vec3 b) {
    const Vec3 d = b - a;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// A step that would reach or pass `to` lands on it exactly. At 6000 units per second and a frame
// of 1/60 s the step is 100, so a panel at 2000 goes to 1900 and needs 20 steps to reach 0.
Vec3 MoveTowards(Vec3 from, Vec3 to, float maxStep) {
    const float distance = Distance(from, to);
    if (distance <= maxStep || distance == 0)
        return to;
    return from + (to - from) * (maxStep / distance);
}

} // namespace

void ScreenWipe::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("wipeSpeed", wipeSpeed);
    f("rightX", rightX);
    f("leftX", leftX);
    f("rectTrans", rectTrans);
}

void ScreenWipe::OnCreate() {
    if (!rectTrans)
        rectTrans = RectOf(GetObject());
}

Object* ScreenWipe::Panel() const {
    RectTransform* rect = rectTrans.Get();
    return rect ? rect->GetObject() : GetObject();
}

Sequence ScreenWipe::WipeIn() {
    Ref<ScreenWipe> self(this);
    if (Object* panel = Panel())
        panel->localPosition.x = rightX;
    GameEvents::Emit("wipe", {{"action", "in"}});
    if (SFXHandler* sfx = SFXHandler::instance.Get()) {
        sfx->PlaySFX("Screen Wipe");
        sfx->PlaySFX("Screen Wipe 2");
    }
    co_await MoveToPos(0);
}

Sequence ScreenWipe::WipeOut() {
    Ref<ScreenWipe> self(this);
    GameEvents::Emit("wipe", {{"action", "out"}});
    co_await MoveToPos(leftX);
    // The component's own object goes, even when `rectTrans` names a panel on another one.
    if (self)
        Object::Destroy(GetObject());
}

Sequence ScreenWipe::MoveToPos(float x) {
    Ref<ScreenWipe> self(this);
    Ref<Object> panel(Panel());
    if (!panel)
        co_return;
    const Vec3 start = panel->localPosition;
    const Vec3 target{x, start.y, start.z};
    Vec3 pos = start;
    for (;;) {
        if (!self || !panel)
            co_return;
        if (Distance(pos, target) <= ARRIVED) {
            panel->localPosition = target;
            co_await WaitFrame();
            co_return;
        }
        Scene* scene = GetScene();
        pos = MoveTowards(pos, target, wipeSpeed * (scene ? scene->DeltaTime() : 0.0f));
        panel->localPosition = pos;
        co_await WaitFrame();
    }
}

CORVANE_COMPONENT(ScreenWipe);

} // namespace corvane::game
