#pragma once
// Full-screen covers: a GUI image whose colour and alpha cover the screen, set at once or faded
// over time. Three live in the scene, as long as the scene: the screen fader for transitions,
// the black screen (whose state the saved game keeps) and the character focus fade that darkens
// the stage behind thought texts. Which of them lies above which part of the GUI is the authored
// layout's business.
//
// A fade moves a linear progress towards 1 by speed × the frame's duration each frame, starting
// in the frame it is started in, so it lasts 1 / speed seconds rounded up to whole frames however
// close the cover already is to its target. The cover catches the pointer exactly when its alpha
// is above 0, and a fade changes that only when it ends. Nothing tracks a running fade: two fades
// on one cover both write it every frame until they end.

#include "engine/core/Colour.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"

namespace corvane {
class Image;
class FieldVisitor;
} // namespace corvane

namespace corvane::game {

class FadeModule : public Component {
public:
    /// The speed of every fade the game starts by itself: half a second.
    static constexpr float DEFAULT_FADE_SPEED = 2.0f;

    /// Authored: the image that covers the screen.
    Ref<Image> imageModule;

    void Fields(FieldVisitor& f) override;

    /// Sets the alpha at once, keeping red, green and blue; the cover catches the pointer
    /// exactly when `alpha` is above 0.
    virtual void SetAlpha(float alpha);
    /// Sets red, green and blue at once, keeping the cover's alpha and its pointer blocking;
    /// `colour`'s own alpha is ignored.
    void SetColour(const Colour& colour);
    /// The cover's alpha now (0 without an image).
    float GetAlpha() const;

    /// Takes `fade_colour` at once, keeping the current alpha, then fades the alpha to
    /// `target_alpha` over 1 / `fade_speed` seconds. A speed of 0 or less sets the target at
    /// once and ends without waiting. Stops early when the cover is destroyed.
    Sequence Fade(float target_alpha, Colour fade_colour, float fade_speed);

    // Script commands. Each hides the dialogue box first and holds the script until its fade
    // ends; a cover that is not in the scene is skipped.
    static Sequence YarnFadeIn(float fade_speed);
    static Sequence YarnFadeOut(float fade_speed);
    static Sequence YarnWhiteFadeIn(float fade_speed);
    static Sequence YarnWhiteFadeOut(float fade_speed);
    static Sequence YarnBlackFadeIn(float fade_speed);
    static Sequence YarnBlackFadeOut(float fade_speed);
};

/// The cover of transitions between scenes, locations and pictures; transparent from its first
/// frame on.
class ScreenFader : public FadeModule {
public:
    static inline Ref<ScreenFader> instance;

protected:
    void OnCreate() override;
    void OnStart() override;
};

/// The black screen. Setting its alpha also records in the live game state whether it covers
/// the screen, so that a saved game comes back under it; fades started by other code do not.
class BlackScreenFader : public FadeModule {
public:
    static inline Ref<BlackScreenFader> instance;

    void SetAlpha(float alpha) override;

protected:
    void OnCreate() override;
};

/// Darkens the stage while thought texts are shown.
class CharacterFocusFade : public FadeModule {
public:
    static inline Ref<CharacterFocusFade> instance;

protected:
    void OnCreate() override;
};

} // namespace corvane::game
