#pragma once
// The courtroom of a trial: one wide picture (the panorama) with the defence at its left end, the
// witness stand in the middle and the prosecution at its right end, of which the screen shows one
// seat at a time. Changing seats pans the panorama sideways with an ease-in-out (moving the main
// camera along with it) or cuts at once; the judge's and the assistant's views are separate
// pictures made over the centred panorama when they are entered and destroyed when they are
// left. The handler sits on the root of a courtroom template with the panorama image, its
// rectangle and an aspect-ratio fitter; the template seats the defence and prosecution portraits,
// and the portrait handler's current character stands at the witness stand while a courtroom
// exists (the courtroom loader moves it in).
//
// The courtroom loader creates the handler and destroys it; it lives from "LoadCourtroom" to
// "UnloadCourtroom". While the wide shot is shown the courtroom's object is inactive, so its
// portraits stop animating, but the handler keeps the view it showed. Saves carry SaveState()
// and a restore runs LoadState().

#include "engine/core/Colour.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "game/state/CourtroomState.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvane {
class AspectRatioFitter;
class Image;
class Object;
class RectTransform;
} // namespace corvane

namespace corvane::game {

class CharacterPortrait;

class CourtroomHandler : public Component {
public:
    using View = CourtroomView;

    /// The width, in pixels of the panorama sprite, of the slice one seat's view shows.
    static constexpr float TABLE_WIDTH = 1920.0f;
    /// The name of the scene object whose transform is the main camera.
    static constexpr const char* MAIN_CAMERA = "Main Camera";
    /// How far, along x, a pan moves the main camera (from 0 at its start).
    static constexpr float CAMERA_TRAVEL = 10.0f;

    static inline Ref<CourtroomHandler> instance;

    // Authored.
    /// Progress of a pan per second (0 to 1): a pan lasts 1 / moveSpeed seconds.
    float moveSpeed = 1.5f;
    /// Full character names of the four fixed roles; the dialogue box picks views by them.
    std::string defenseName;
    std::string prosecutorName;
    std::string judgeName;
    std::string assistantName;
    /// Resource paths of the judge's and the assistant's background templates.
    std::string judgeBackTemplate;
    std::string assistBackTemplate;
    /// Seated on the panorama in the template.
    Ref<CharacterPortrait> defense;
    Ref<CharacterPortrait> prosecutor;

    // Run-time state.
    /// Made when their view is entered, destroyed when it is left.
    Ref<CharacterPortrait> judge;
    Ref<CharacterPortrait> assistant;
    Ref<Object> judgeBackInstance;
    Ref<Object> assistBackInstance;
    View currentView = View::Witness;
    Ref<Object> camera;
    Ref<Object> trans;
    Ref<AspectRatioFitter> aspectRatio;
    Ref<RectTransform> rect;
    /// When true the next view change cuts instead of panning; every view change clears it.
    bool nextViewcut = false;
    /// Pixel size of the panorama sprite, read when a seat position is first computed.
    float ogWidth = 0;
    float ogHeight = 0;

    void Fields(FieldVisitor& f) override;

    /// Shows `view`, preparing `emotion` (when not blank) on the portrait seen in it; pans to a
    /// seat of the panorama or cuts (see nextViewcut), and makes or destroys the judge's and the
    /// assistant's views. The dialogue box is hidden during the change and shown again only when
    /// it was fully visible. Into the view already shown, only the emotion is prepared. Ends one
    /// frame after the view is in place. Callers play the emotion's start-up afterwards.
    Sequence SetView(View view, std::string emotion = "");
    View GetCurrentView() const { return currentView; }
    /// Tells the courtroom that `view` is likely to be shown next. The judge's and the
    /// assistant's views are made only when shown; the pictures of the one expected are made
    /// ready meanwhile at the size of the seat's picture on screen, which is the screen's, as
    /// theirs is (the wall on screen names them as its upcoming sprites until the view is
    /// made). Nothing else changes; other views are always there.
    void ExpectView(View view);
    /// Makes the next view change a cut.
    void CutToNextView() { nextViewcut = true; }
    /// Pans the panorama from where it is to `position` in 1 / moveSpeed seconds with an
    /// ease-in-out, moving the main camera from 0 to CAMERA_TRAVEL along x with the same easing.
    Sequence MoveToPosition(Vec3 position);
    /// Where the panorama sits for `view`: centred for the witness, judge and assistant; shifted
    /// so that its left end (defence) or its right end (prosecution) fills the screen.
    Vec3 GetLocalPosition(View view);

    /// The two seated portraits' emotions, the view, and the wide shot's state.
    CourtroomState SaveState() const;
    /// Puts the seated portraits in their saved emotions at once, then shows the saved view by a
    /// cut, or the wide shot when it was shown and not on its way out.
    Sequence LoadState(CourtroomState state);

    /// The view with exactly this name ("Defense", "Prosecution", "Witness", "Judge",
    /// "Assistant"); nothing for any other text.
    static std::optional<View> ParseView(std::string_view name);
    static const char* ViewName(View view);

    // Script commands; each holds the script and does nothing without a courtroom.
    /// Shows the named view (an unknown name keeps the current one) with `emotion` prepared.
    static Sequence YarnSetCourtView(std::string view, std::string emotion);
    /// The same, cutting instead of panning.
    static Sequence YarnCutToCourtView(std::string view, std::string emotion);
    /// Plays `emotion` on the defence, prosecution, judge or assistant portrait; nothing for the
    /// witness, another name, or a judge or assistant not on screen.
    static Sequence YarnSetCourtEmotion(std::string view, std::string emotion);
    /// Collapses the portrait chosen as for "SetCourtEmotion".
    static Sequence YarnCollapseCourtChar(std::string view, std::string sfx_name);
    /// Hides the dialogue, cuts to the view in `emotion`, plays the emotion, sounds "Dramatic
    /// Flash" and flashes the screen white.
    static Sequence YarnDramaticFlash(std::string view, std::string emotion);

protected:
    void OnCreate() override;
    void OnEnable() override;

private:
    /// The portrait seen in `view` now (the witness is the portrait handler's current one).
    CharacterPortrait* PortraitOf(View view) const;
    /// The portrait "SetCourtEmotion" and "CollapseCourtChar" act on, or none.
    CharacterPortrait* CommandPortrait(std::string_view view) const;
    void LookUpLayout();
    void PrepareOrNeutral(CharacterPortrait* portrait, const std::string& emotion);
    void RemoveJudgeView();
    void RemoveAssistantView();
    /// Makes the judge's background with the judge's portrait behind the rest of it.
    void MakeJudgeView();
    /// The picture of the panorama's wall behind `view`'s seat (defence, witness, prosecution);
    /// null for the others.
    Image* WallImage(View view) const;
    /// Lets the walls name no upcoming sprites (the view expected has been made).
    void ForgetExpectedView();
    /// Makes the assistant's portrait in front of the assistant's background.
    void MakeAssistantView();
    Object* MakeBackground(const std::string& templatePath, const char* what);
    void SetLocal(Vec3 position);
    Vec3 Local() const;

    bool seatsGreeted_ = false;
};

} // namespace corvane::game
