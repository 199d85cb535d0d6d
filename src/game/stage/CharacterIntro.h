#pragma once
// The character introduction, the component of the GUI element "Char Intro":
// the character's picture slides in over a background of the character's
// colour, a drop shadow fades in behind it, and two bars grow and carry the
// character's name and occupation in from the sides, where they snap in close
// to their places and then drift onto them. It waits for the player (or for
// autoplay) and lives only while the "CharIntro" command runs, which destroys
// it behind a wipe.
//
// Frames at a fixed step (after ShowChar starts): the picture slides in over
// one third of a second, each bar grows over a sixth, then half a second passes
// before the player is listened to.

#include "engine/core/Colour.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"

#include <string>

namespace corvane {
class AlphaGroup;
class FieldVisitor;
class Image;
class RectTransform;
class Text;
} // namespace corvane

namespace corvane::game {

class CharacterIntro : public Component {
public:
    /// Authored: the group that carries the occupation bar and text; the bar; the
    /// text.
    Ref<RectTransform> occupationHolder;
    Ref<Image> occupationBar;
    Ref<Text> occupationText;
    /// Authored: the same for the name.
    Ref<RectTransform> nameHolder;
    Ref<Image> nameBar;
    Ref<Text> nameText;
    /// Authored: the rectangle of the picture, its transparency group, the
    /// picture and its drop shadow (a second image with the same sprite).
    Ref<RectTransform> charHolder;
    Ref<AlphaGroup> charGroup;
    Ref<Image> charImage;
    Ref<Image> charShadow;
    /// Authored: the full-screen background.
    Ref<Image> background;
    /// Authored: the shadow's horizontal offset.
    float dropShadowOffset = -20.0f;
    /// Authored: how far outside their places the name and occupation start.
    float offscreenDist = 1000.0f;
    /// Authored: top speed, in units per second, of the name's and occupation's
    /// final glide.
    float textMoveSpeed = 10.0f;

    void Fields(FieldVisitor& f) override;

    /// Gives the background the character's colour.
    /// \throws DoesntExistException (kind "Character") for a name the character
    /// library lacks.
    void LoadBackgroundColour(std::string char_name);
    /// The whole presentation; ends when the player continues.
    /// \throws DoesntExistException (kind "Character") for a name the character
    /// library lacks,
    ///         ContentError when the character's portrait template does not load.
    Sequence ShowChar(std::string char_name);
    /// Brings the name holder in to `target` (a local position): fast to a tenth
    /// of the way out, then a slow glide that lasts as long as the intro.
    Sequence LoadName(Vec3 target);
    /// The same for the occupation, coming from the left.
    Sequence LoadOccup(Vec3 target);
    /// Fades the drop shadow in at its offset.
    Sequence OffsetShadow();

private:
    Sequence GrowBar(Ref<Image> bar);
    Sequence LoadHolder(Ref<RectTransform> holder, Vec3 target, float side);
};

/// One step of a critically damped approach of `current` to `target` that takes
/// about `smoothTime` seconds, moving no faster than `maxSpeed` (the distance
/// it reacts to is capped at maxSpeed × smoothTime); `velocity` carries over
/// from step to step. Never overshoots.
Vec3 SmoothApproach(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float maxSpeed,
                    float deltaTime);

} // namespace corvane::game
