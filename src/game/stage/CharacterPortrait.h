#pragma once
// An animated character portrait: three stacked images (body, face, overlay) under one alpha
// group. Each emotion has its resting body and overlay, blink frames and talk frames drawn on the
// face layer, and an optional start-up animation played when the emotion is entered. While the
// portrait runs, its idle routine blinks at random moments (between 2 and 4 seconds of silence
// apart) and loops the talk frames while talking is wanted. It can fade, fade out and be
// destroyed, or collapse (fall while fading, then land with a shake and a sound).
//
// The alpha group is the one on the portrait's root; a template without one is given one with
// alpha 1 when the portrait is created (a duo's members usually have none of their own).
//
// A portrait is made from a portrait template (CharacterLibrary) by whoever shows it and lives
// until it is unloaded, destroyed, or its owner goes. Only one face animation runs at a time:
// everything that starts one stops the previous one, kept in `animRoutine`. Sequences that a
// caller runs on another component (SetEmotion, FadeCharacter) end quietly when the portrait is
// destroyed under them. CharacterDuo overrides the virtual operations.

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"

#include <string>
#include <vector>

namespace corvane {
class AlphaGroup;
class Image;
class Object;
} // namespace corvane

namespace corvane::game {

class EvidenceSprite;

/// One frame of a start-up animation.
struct AnimFrame {
    /// The body of this frame; empty leaves body and overlay as they are.
    AssetPath sprite;
    AssetPath overlay;
    /// A sound effect started when the frame is shown; blank for none.
    std::string sfx;
    /// Whether the screen shakes once when the frame is shown.
    bool shake = false;

    void Fields(FieldVisitor& f) {
        f("sprite", sprite);
        f("overlay", overlay);
        f("sfx", sfx);
        f("shake", shake);
    }
};

/// What a portrait shows in one emotion.
struct EmotionSprites {
    /// Matched ignoring letter case.
    std::string emotion;
    bool showEvidence = false;
    AssetPath baseSprite;
    AssetPath overlay;
    std::vector<AssetPath> blink;
    std::vector<AssetPath> talk;
    std::vector<AnimFrame> startup;

    void Fields(FieldVisitor& f) {
        f("emotion", emotion);
        f("showEvidence", showEvidence);
        f("baseSprite", baseSprite);
        f("overlay", overlay);
        f("blink", blink);
        f("talk", talk);
        f("startup", startup);
    }
};

class CharacterPortrait : public Component {
public:
    /// Every animation frame shows for FRAME_RATE / 60 seconds.
    static constexpr int FRAME_RATE = 7;
    /// Alpha per second of the fade-out of an unloaded portrait.
    static constexpr float UNLOAD_SPEED = 10.0f;
    /// Whether `portrait` is on the stage: there, and its object not on its way out (which
    /// counts as gone already).
    static bool OnStage(const CharacterPortrait* portrait);
    /// Downward acceleration of a collapsing portrait, world units per second squared.
    static constexpr float FALL_SPEED = 100.0f;
    /// Alpha per second lost while collapsing.
    static constexpr float FALL_FADE_SPEED = 3.0f;

    // Authored.
    Ref<Image> baseImage;
    Ref<Image> face;
    Ref<Image> overlay;
    /// The blank sprite a layer shows when it has nothing to show.
    AssetPath empty;
    /// The first entry is the fallback emotion.
    std::vector<EmotionSprites> emotions;
    /// Optional: an item the character holds up in some emotions.
    Ref<EvidenceSprite> evidence;

    // Run-time state.
    /// The emotion shown; empty (no name, no sprites) until one is set.
    EmotionSprites currentEmotion;
    /// True while a start-up animation is pending or playing; holds the idle routine.
    bool inStartUp = false;
    bool talking = false;
    /// Seconds of non-talking time since the last blink.
    float blink_timer = 0;
    /// The face animation now running (blink or talk).
    SequenceHandle animRoutine;
    Ref<AlphaGroup> cGroup;
    /// True while the idle routine runs.
    bool behaving = false;
    Ref<Object> trans;

    void Fields(FieldVisitor& f) override;

    /// Switches to `emotion` at once, showing the first start-up frame when it has any.
    /// \returns true when a start-up animation will follow (SetEmotion plays it).
    virtual bool PrepareEmotion(const std::string& emotion);
    /// Enters `emotion`, playing its start-up animation, and ends on its resting look.
    virtual Sequence SetEmotion(std::string emotion);
    /// Shows the final look of `emotion` at once (its last start-up frame, when it has any), for
    /// restoring a saved stage.
    virtual void LoadEmotion(const std::string& emotion);
    /// Tells the portrait's layers that `emotion` is likely to come next, so that its sprites
    /// can be made ready while the current emotion shows, until it is entered or another is
    /// expected.
    void ExpectEmotion(const std::string& emotion);
    /// The same for several emotions, one of which is likely to come next (the first lines of a
    /// choice's options); entering any of them ends the expectation of all.
    void ExpectEmotions(std::vector<std::string> emotions);
    /// Starts or stops the talk animation; stopping puts back the resting body and a blank face.
    virtual void SetTalking(bool enable);
    /// Fades the whole portrait to `target_alpha` at `fade_speed` alpha per second; fading to 0
    /// also turns the face and overlay layers off for good. A speed of 0 or less sets the alpha
    /// at once.
    virtual Sequence FadeCharacter(float target_alpha, float fade_speed);

    /// The first emotion named `emotion` (ignoring case), else the first emotion. An empty
    /// record when the portrait has no emotions at all.
    const EmotionSprites& GetEmotionSprites(const std::string& emotion) const;
    /// The face animation: the sprites in order, FRAME_RATE / 60 s each, looped when `loop`.
    Sequence PlayAnim(bool loop, std::vector<AssetPath> sprites);
    /// A start-up animation: each frame's body, overlay, sound and shake.
    Sequence PlayAnim(std::vector<AnimFrame> frames);
    void SetAlpha(float alpha);
    float GetAlpha();

    /// Clears the portrait handler's current character when it is this portrait, fades out at
    /// UNLOAD_SPEED and destroys the portrait's object.
    Sequence UnloadCharacter();
    /// Clears the portrait handler's current character when it is this portrait and destroys the
    /// portrait's object at once, without fading.
    void DestroyCharacter();
    /// Falls while fading from alpha 1 to 0, then shakes the screen, plays `sfx_name` and pauses
    /// for a second. The portrait stays where it fell, invisible.
    Sequence CollapseCharacter(std::string sfx_name);

    /// The seconds each animation frame shows.
    static double FrameSeconds() { return FRAME_RATE / 60.0; }

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;

    /// The idle routine: blinks and talks for the portrait's whole life.
    Sequence Routine();
    /// The duration of the frame now running.
    float FrameDuration() const;
    void SetLayer(const Ref<Image>& layer, const AssetPath& sprite);
    /// Tells each layer the sprites the current emotion, and the one expected next, will show
    /// on it.
    void AnnounceEmotion();
    void StopAnim();
    /// Turns the face and overlay layers off (a fade to nothing).
    void DeactivateLayers();
    void StartBehaving();

private:
    void ReleaseFromHandler();
    /// Forgets the emotions expected once one of them is the current one.
    void EnteredExpected();
    /// The emotions expected next (ExpectEmotions), in lower case; empty for none.
    std::vector<std::string> expected_;
};

} // namespace corvane::game
