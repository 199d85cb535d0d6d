/*
 * Swings an interface object sideways on a sine of the time since it was last enabled.
 */
#include "game/dialogue/NextDoggle.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/gui/RectTransform.h"

#include <cmath>

namespace corvane::game {

void NextDoggle::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("moveSpeed", moveSpeed);
    f("moveDistance", moveDistance);
}

void NextDoggle::OnCreate() {
    GetObject()->SetActive(false);
}

void NextDoggle::OnEnable() {
    x_ = 0;
}

void NextDoggle::OnUpdate() {
    x_ += GetScene()->DeltaTime();
    if (auto* rect = GetObject()->GetComponent<RectTransform>()) {
        Vec2 position = rect->AnchoredPosition();
        // The sine plus 1 runs from 0 to 2, so a distance of 6 keeps x within 0 to 12, starting
        // near 6.
        rect->SetAnchoredPosition({moveDistance * (std::sin(x_ * moveSpeed) + 1), position.y});
    }
}

CORVANE_COMPONENT(NextDoggle);

} // namespace corvane::game
