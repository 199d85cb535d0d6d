#pragma once
// The emotions the protagonist reads in a speaker's eyes: up to four icons (happy, sad, angry,
// fear), each with a ring behind it that keeps growing and fading out, all in step. Callers pass
// four flags; the display sounds "Emotion", fades itself in, and fades out when asked (at the next
// line, or when the dialogue is hidden).
//
// It lives as long as its GUI element and is not saved (a restore hides it). Show and Hide do
// not cancel each other: while both run they both write the alpha, and the one that ends last
// leaves its value.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"

#include <vector>

namespace corvane {
class AlphaGroup;
class Image;
class Object;
class RectTransform;
} // namespace corvane

namespace corvane::game {

class EmotionDisplay : public Component {
public:
    static constexpr const char* EMOTION_SOUND = "Emotion";

    static inline Ref<EmotionDisplay> instance;

    // Authored.
    /// Scale added to a pulse per second.
    float pulseExpandSpeed = 1.0f;
    /// Alpha a pulse loses per second.
    float pulseFadeSpeed = 1.5f;
    /// Alpha per second of the whole display's fades.
    float guiFadeSpeed = 4.0f;
    /// The pulse rings (each with its own alpha group) and the icons.
    Ref<RectTransform> happyPulse;
    Ref<RectTransform> sadPulse;
    Ref<RectTransform> angryPulse;
    Ref<RectTransform> fearPulse;
    Ref<Image> happyIcon;
    Ref<Image> sadIcon;
    Ref<Image> angryIcon;
    Ref<Image> fearIcon;

    // Run-time state.
    Ref<Object> happyPulseObj;
    Ref<Object> sadPulseObj;
    Ref<Object> angryPulseObj;
    Ref<Object> fearPulseObj;
    Ref<AlphaGroup> cGroup;
    std::vector<SequenceHandle> pulsers;

    void Fields(FieldVisitor& f) override;

    /// Sounds "Emotion", starts fading in, and shows exactly the icons whose flags are true, each
    /// with a pulse started now.
    void SetEmotions(bool happy, bool sad, bool angry, bool fear);
    /// Fades the whole display in from alpha 0.
    virtual Sequence Show();
    /// Stops the pulses and fades the whole display out from alpha 1 (one frame when it is
    /// already transparent). The icons stay active.
    virtual Sequence Hide();

    /// Starts Hide on the display, when one exists, without waiting for it.
    static void StartHiding();

protected:
    void OnCreate() override;

private:
    void LookUp();
    void StopPulses();
    float Alpha() const;
    float FrameDuration() const;
    void SetAlpha(float alpha);
    Sequence Pulse(Ref<RectTransform> pulse);
};

} // namespace corvane::game
