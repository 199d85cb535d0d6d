#include "engine/gui/AlphaGroup.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/gui/RectTransform.h"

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

// The group o->GetComponent<AlphaGroup>() finds. These walks ask it of every object up to the
// root, every frame for every control, and most objects have no group: their rectangle
// remembers their first group (or that they have none), which spares casting each of their
// components. Components leave an object's list only with the object, so a group it remembers
// that is still live is the first live one.
static AlphaGroup* GroupOf(const Object* o) {
    if (const RectTransform* rect = RectOf(o))
        if (AlphaGroup* g = rect->Parts().group; !g || !g->IsDestroyed())
            return g;
    return o->GetComponent<AlphaGroup>();
}

float AlphaGroup::EffectiveAlpha(const Object* object) {
    float alpha = 1;
    for (const Object* o = object; o; o = o->Parent())
        if (auto* g = GroupOf(o); g && Counts(g))
            alpha *= g->alpha_;
    return alpha;
}

bool AlphaGroup::AllowsInteraction(const Object* object) {
    for (const Object* o = object; o; o = o->Parent())
        if (auto* g = GroupOf(o); g && Counts(g) && !g->interactable_)
            return false;
    return true;
}

bool AlphaGroup::AllowsRaycasts(const Object* object) {
    for (const Object* o = object; o; o = o->Parent())
        if (auto* g = GroupOf(o); g && Counts(g) && !g->blocksRaycasts_)
            return false;
    return true;
}

} // namespace corvane
