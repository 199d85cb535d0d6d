/*
 * Runs an endless loop that sets the element's anchored position every frame. The shake routines
 * only flip `shaking`, which the loop reads. Even at rest it pulls the element back to (0, 0), so
 * other code cannot park it elsewhere while the loop runs.
 */
#include "game/effects/ShakeModule.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Scene.h"
#include "engine/gui/RectTransform.h"
#include "game/GameEvents.h"

#include <cmath>

namespace corvane::game {

void ShakeModule::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("period", period);
    f("amplitude", amplitude);
    f("defaultShakeTime", defaultShakeTime);
    f("shaking", shaking);
}

void ShakeModule::OnStart() {
    rectTrans = RectOf(GetObject());
    started_ = true;
    StartLoop();
}

// Disabling a component stops its sequences; the loop belongs to the element for as long as it
// exists, so it comes back with the component.
void ShakeModule::OnEnable() {
    // An enable before OnStart starts nothing: `rectTrans` is not taken yet, and OnStart would
    // then add a second loop.
    if (started_)
        StartLoop();
}

void ShakeModule::StartLoop() {
    StartSequence(ShakeLoop());
}

void ShakeModule::ShakeOnce(float shakeTime) {
    if (!IsRunning())
        return;
    StartSequence(ShakeRoutine(shakeTime == 0 ? defaultShakeTime : shakeTime));
}

Sequence ShakeModule::ShakeRoutine(float time) {
    GameEvents::Emit(
        "shake", {{"name", GetObject() ? GetObject()->Name() : std::string()}, {"seconds", time}});
    shaking = true;
    co_await WaitSeconds(time);
    shaking = false;
}

Sequence ShakeModule::ShakeLoop() {
    for (;;) {
        Scene* scene = GetScene();
        const float dt = scene ? scene->DeltaTime() : 0.0f;
        if (RectTransform* rect = rectTrans.Get()) {
            if (shaking) {
                rect->SetAnchoredPosition({0, amplitude * float(std::sin(x_ * period))});
                x_ += dt;
            } else {
                const Vec2 at = rect->AnchoredPosition();
                const float distance = std::hypot(at.x, at.y);
                // The sine's top speed is amplitude × period, 400 units per second by default, so
                // a frame of 1/60 s covers about 6.7 units and a height of 10 goes to about 3.3
                // and then to 0. A distance of 0 takes the first branch, so it is never divided
                // by.
                const float reach = amplitude * period * dt;
                if (distance <= reach)
                    rect->SetAnchoredPosition({0, 0});
                else
                    rect->SetAnchoredPosition(at - at * (reach / distance));
            }
        }
        co_await WaitFrame();
    }
}

CORVANE_COMPONENT(ShakeModule);

} // namespace corvane::game
