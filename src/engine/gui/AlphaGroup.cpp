#include "engine/gui/AlphaGroup.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"

#include <algorithm>

namespace corvane {

CORVANE_COMPONENT(AlphaGroup);

void AlphaGroup::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("alpha", alpha_);
    f("interactable", interactable_);
    f("blocksRaycasts", blocksRaycasts_);
    if (f.Loading())
        alpha_ = std::clamp(alpha_, 0.0f, 1.0f);
}

void AlphaGroup::SetAlpha(float alpha) {
    alpha_ = std::clamp(alpha, 0.0f, 1.0f);
}

// A group counts while it is enabled, whether or not its object's hooks have run yet, so that
// groups built off-scene behave as they will once added.
static bool Counts(const AlphaGroup* g) {
    return g->Enabled() && !g->IsDestroyed();
}

float AlphaGroup::EffectiveAlpha(const Object* object) {
    float alpha = 1;
    for (const Object* o = object; o; o = o->Parent())
        if (auto* g = o->GetComponent<AlphaGroup>(); g && Counts(g))
            alpha *= g->alpha_;
    return alpha;
}

bool AlphaGroup::AllowsInteraction(const Object* object) {
    for (const Object* o = object; o; o = o->Parent())
        if (auto* g = o->GetComponent<AlphaGroup>(); g && Counts(g) && !g->interactable_)
            return false;
    return true;
}

bool AlphaGroup::AllowsRaycasts(const Object* object) {
    for (const Object* o = object; o; o = o->Parent())
        if (auto* g = o->GetComponent<AlphaGroup>(); g && Counts(g) && !g->blocksRaycasts_)
            return false;
    return true;
}

} // namespace corvane
