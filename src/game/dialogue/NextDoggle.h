#pragma once
// The bobbing continue marker: hidden when created; while shown it swings sideways by
// `moveDistance` × (sin(x × `moveSpeed`) + 1), x being the time since it was last shown.

#include "engine/core/Component.h"

namespace corvane::game {

class NextDoggle : public Component {
public:
    float moveSpeed = 6;
    float moveDistance = 6;

    void Fields(FieldVisitor& f) override;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnUpdate() override;

private:
    float x_ = 0;
};

} // namespace corvane::game
