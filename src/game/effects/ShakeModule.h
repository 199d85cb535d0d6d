#pragma once
// Shakes a GUI element up and down while a shake is on and eases it back to rest afterwards.
// The element's rest position is its anchored origin: while shaking, its anchored position is
// (0, amplitude × sin(x × period)) with x the seconds shaken so far, over all shakes of its life,
// so a new shake goes on from the phase where the last one stopped; once the shake is off the
// element moves straight back to (0, 0) at the shake's top speed. Lives as long as its element.
//
// Shakes are not counted: the end of any ShakeRoutine turns the shake off, even while a later
// one is still meant to run.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"

namespace corvane {
class FieldVisitor;
class RectTransform;
} // namespace corvane

namespace corvane::game {

class ShakeModule : public Component {
public:
    /// Authored: angular speed of the shake, in radians per second.
    float period = 40.0f;
    /// Authored: height of the shake, in GUI units.
    float amplitude = 10.0f;
    /// Authored: seconds of a shake when none is given.
    float defaultShakeTime = 0.5f;
    /// The element's own rectangle, taken when the component first runs.
    Ref<RectTransform> rectTrans;
    /// Whether a shake is on.
    bool shaking = false;

    void Fields(FieldVisitor& f) override;

    void SetShake(bool enable) { shaking = enable; }
    /// Starts ShakeRoutine on this component for `shakeTime` seconds (defaultShakeTime when 0)
    /// and returns at once. Does nothing while the component does not run.
    void ShakeOnce(float shakeTime = 0);
    /// Turns the shake on, waits `time` seconds, turns it off.
    Sequence ShakeRoutine(float time);

    /// The seconds shaken so far over the component's life (the phase of the next shake).
    double Phase() const { return x_; }

protected:
    void OnStart() override;
    void OnEnable() override;

private:
    Sequence ShakeLoop();
    void StartLoop();

    double x_ = 0;
    bool started_ = false;
};

} // namespace corvane::game
