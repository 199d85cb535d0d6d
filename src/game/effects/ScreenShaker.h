#pragma once
// The shaker of the whole stage: one lives on the stage's root, as long as the scene. The
// dialogue box and the portraits shake the screen through its `instance` (ShakeOnce(0)); the
// script does with "ShakeScreen".

#include "engine/core/Ref.h"
#include "game/effects/ShakeModule.h"

namespace corvane::game {

class ScreenShaker : public ShakeModule {
public:
    static inline Ref<ScreenShaker> instance;

    /// "ShakeScreen": shakes the stage for its default time; the script goes on at once. Does
    /// nothing without a screen shaker in the scene.
    static void YarnShakeScreen();

protected:
    void OnCreate() override;
};

} // namespace corvane::game
