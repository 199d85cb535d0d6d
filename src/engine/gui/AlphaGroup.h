#pragma once
// A group over an object and everything below it: an alpha multiplied into all it draws (groups
// nest and their alphas multiply), whether the controls in it can be used (interactable), and
// whether its graphics catch the pointer at all (blocksRaycasts). A disabled group has no effect.

#include "engine/core/Component.h"
#include "engine/core/SceneRevision.h"

namespace corvane {

class Object;

class AlphaGroup : public Component {
public:
    void Fields(FieldVisitor& f) override;

    float Alpha() const { return alpha_; }
    /// Clamped to 0..1.
    void SetAlpha(float alpha);
    bool Interactable() const { return interactable_; }
    void SetInteractable(bool interactable) {
        if (interactable_ != interactable)
            BumpSceneRevision();
        interactable_ = interactable;
    }
    bool BlocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool blocks) {
        if (blocksRaycasts_ != blocks)
            BumpSceneRevision();
        blocksRaycasts_ = blocks;
    }

    /// The product of the alphas of every running group on `object` and above it.
    static float EffectiveAlpha(const Object* object);
    /// False when a running group on `object` or above it is not interactable.
    static bool AllowsInteraction(const Object* object);
    /// False when a running group on `object` or above it does not block raycasts.
    static bool AllowsRaycasts(const Object* object);

private:
    float alpha_ = 1;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
};

} // namespace corvane
