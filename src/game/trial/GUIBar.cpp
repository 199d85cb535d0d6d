#include "game/trial/GUIBar.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Scene.h"
#include "engine/gui/Image.h"
#include "game/dialogue/Axiom.h"

#include <algorithm>

namespace corvane::game {

CORVANE_COMPONENT(GUIBar);

namespace {
constexpr float STEP_SLACK = 1e-4f;
}

void GUIBar::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("bar", bar);
}

float GUIBar::Fill() const {
    const Image* image = bar.Get();
    return image ? image->FillAmount() : 0.0f;
}

void GUIBar::SetAmount(float amount) {
    if (Image* image = bar.Get())
        image->SetFillAmount(std::clamp(amount, 0.0f, 1.0f));
}

void GUIBar::SetFill(float current, float max) {
    SetAmount(max != 0 ? current / max : 0.0f);
}

Sequence GUIBar::AnimateFill(float current, float max) {
    Ref<GUIBar> self(this);
    const float origin = Fill() * max;
    float lerp = 0;
    while (true) {
        const Scene* scene = GetScene() ? GetScene() : Scene::Current();
        lerp += BAR_FILL_SPEED * (scene ? scene->DeltaTime() : 0.0f);
        // Summed steps of a fixed frame must not fall short of 1 by rounding and cost a frame.
        if (lerp >= 1 - STEP_SLACK)
            lerp = 1;
        const float s = std::clamp(Axiom::SineLerp(lerp), 0.0f, 1.0f);
        // The curve does not land exactly on 1, so the last step sets the target itself.
        const float shown = lerp >= 1 ? current : origin + (current - origin) * s;
        SetAmount(max != 0 ? shown / max : 0.0f);
        co_await WaitFrame();
        if (!self || lerp >= 1)
            co_return;
    }
}

} // namespace corvane::game
