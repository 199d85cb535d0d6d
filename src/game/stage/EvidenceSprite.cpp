/*
 * Animates the object's scale between zero and its template size through one endless sequence that
 * polls `visible`. Creation records the template scale and collapses the object; enabling starts
 * the sequence, which plays an entry bounce when the flag turns on and an exit bounce when it
 * turns off. A flag flipped during a bounce is acted on only once that bounce has ended.
 */
#include "game/stage/EvidenceSprite.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/gui/Image.h"

#include <cmath>

namespace corvane::game {

namespace {

float Distance(Vec3 a, Vec3 b) {
    Vec3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

} // namespace

void EvidenceSprite::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("animSpeed", animSpeed);
    f("stretchFactor", stretchFactor);
    f("squashFactor", squashFactor);
}

void EvidenceSprite::OnCreate() {
    trans.Reset(GetObject());
    originScale = GetObject()->localScale;
    GetObject()->localScale = {0, 0, 0};
    if (auto* image = GetObject()->GetComponent<Image>())
        image->SetColour(Colour::White());
}

void EvidenceSprite::OnEnable() {
    StartSequence(Bounce());
}

Sequence EvidenceSprite::MoveTo(Vec3 target) {
    Vec3 c = GetObject()->localScale;
    while (Distance(c, target) > 0.1f) {
        const float step = animSpeed * (GetScene() ? GetScene()->DeltaTime() : 0.0f);
        const float distance = Distance(c, target);
        // Stopping at the target keeps a long frame from overshooting: at speed 8 a 0.05 s frame
        // steps 0.4, so a gap of 0.3 closes exactly.
        c = distance <= step ? target : c + (target - c) * (step / distance);
        GetObject()->localScale = c;
        co_await WaitFrame();
    }
}

Sequence EvidenceSprite::Bounce() {
    while (true) {
        while (!visible)
            co_await WaitFrame();
        co_await MoveTo({squashFactor * originScale.x, stretchFactor, 1});
        co_await MoveTo({stretchFactor * originScale.x, squashFactor, 1});
        co_await MoveTo(originScale);
        // MoveTo may stop up to 0.1 short, so the resting scale is set exactly.
        GetObject()->localScale = originScale;

        while (visible)
            co_await WaitFrame();
        co_await MoveTo({squashFactor * originScale.x, stretchFactor, 1});
        co_await MoveTo({stretchFactor * originScale.x, squashFactor, 1});
        GetObject()->localScale = {0, 0, 0};
        co_await WaitFrame();
    }
}

CORVANE_COMPONENT(EvidenceSprite);

} // namespace corvane::game
