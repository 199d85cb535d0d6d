#pragma once
// Full-screen moods driven by weight: each component sits on an object with a
// PostProcessVolume (its authored look) and moves that volume's weight, nothing else.
//
// - ScreenFilter blends its look in smoothly when enabled and out when disabled, each with its
//   own smoothing time; a change during a blend waits for that blend to finish, so a filter
//   switched off while blending in first reaches full weight and then blends out.
// - AngerEffect is the screen filter of a character's anger ("SetAngerActive"), saved in the
//   game record.
// - FlashbackEffect switches its look fully on or off at once ("SetFlashback"), saved too.
// - TouchOfHastur is the distortion: it smooths its own weight towards on or off with its own
//   times, so a new blend in starts where the last blend out stopped; "SetHastur" holds it and
//   "ErisDistort" plays it once with a screen shake. Not saved.
//
// Every blend uses critically damped smoothing (SmoothDamp). The transcript's `filter` event
// reports a look switched at once or done blending, with the object's name and the weight.
// All of them live with the scene.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"

namespace corvane {
class FieldVisitor;
class PostProcessVolume;
} // namespace corvane

namespace corvane::game {

/// One step of critically damped smoothing of `current` towards `target` over `smoothTime`
/// seconds (at least 0.0001), keeping `velocity` between calls; never passes the target.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt);

class ScreenFilter : public Component {
public:
    /// Authored: smoothing time, in seconds, of the blend in and of the blend out.
    float enableTime = 0.3f;
    float disableTime = 0.3f;
    /// Authored: whether the filter should be on.
    bool enabled = false;
    /// The volume on the same object, taken when the filter first runs.
    Ref<PostProcessVolume> volume;

    void Fields(FieldVisitor& f) override;
    void SetEnabled(bool en) { enabled = en; }

protected:
    void OnStart() override;

private:
    Sequence Blend();
};

class AngerEffect : public ScreenFilter {
public:
    static inline Ref<AngerEffect> instance;

    /// "SetAngerActive": records `enable` in the game record and switches the filter.
    static void SetAngerActive(bool enable);

protected:
    void OnCreate() override;
};

class FlashbackEffect : public Component {
public:
    static inline Ref<FlashbackEffect> instance;
    /// The volume on the same object, taken when the component is created.
    Ref<PostProcessVolume> effect;

    /// "SetFlashback": records `enable` in the game record; the look is full or gone at once.
    static void SetFlashback(bool enable);

protected:
    void OnCreate() override;
};

class TouchOfHastur : public Component {
public:
    static inline Ref<TouchOfHastur> instance;

    /// Authored: seconds "ErisDistort" holds the effect.
    float defaultPlayTime = 1.0f;
    /// Authored: smoothing times, in seconds, of the blend in and out.
    float tweenInTime = 0.2f;
    float tweenOutTime = 0.4f;
    /// Whether the effect should be on.
    bool effectEnabled = false;
    /// The volume on the same object, taken when the component is created.
    Ref<PostProcessVolume> volume;

    void Fields(FieldVisitor& f) override;

    /// Turns the effect on for `time` seconds (defaultPlayTime when 0), then off. Overlapping
    /// plays are not counted: the first to end turns it off.
    Sequence PlayOnce(float time);

    /// "SetHastur": holds the distortion on or lets it go.
    static void SetHastur(bool enable);
    /// "ErisDistort": one screen shake of the shaker's default length and one PlayOnce(0),
    /// neither waited for.
    static void ErisDistort();

    /// The smoothed weight carried from one blend to the next.
    float Level() const { return s_; }

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    Sequence Distort();
    float s_ = 0;
};

} // namespace corvane::game
