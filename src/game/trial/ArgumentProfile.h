#pragma once
// The opponent's profile during an argument (the "Argument Profile" element): a short
// description that the player folds open and shut by clicking, dimmed while the pointer is
// elsewhere. Lives from "LoadArgueProfile" to "UnloadArgueProfile" or the end of the argument;
// whether it was open is not kept.
//
// The toolkit draws no rotated images, so the arrow's quarter turn is shown by giving the arrow
// image the authored `expandedArrowSprite` while open (and its own sprite back when folded);
// `arrowRotation` keeps the turn the arrow stands at.

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "engine/gui/PointerEvents.h"
#include "game/gui/GUIObject.h"

namespace corvane {
class AlphaGroup;
class Image;
class Text;
} // namespace corvane

namespace corvane::game {

class ArgumentProfile : public Component, public GUIObject, public PointerListener {
public:
    /// The description; its object is shown only while the profile is open.
    Ref<Text> profileDesc;
    /// The arrow that shows whether the profile is open.
    Ref<Image> expandArrow;
    /// Dims the whole profile.
    Ref<AlphaGroup> cGroup;
    /// The profile's alpha while the pointer is not over it.
    float outAlpha = 0.6f;
    bool expanded = false;
    /// The arrow's look while open (the folded look is the arrow's own sprite).
    AssetPath expandedArrowSprite;
    /// The arrow's turn about the screen's axis in degrees: −90 while open, 0 folded.
    float arrowRotation = 0;

    void Fields(FieldVisitor& f) override;

    /// Opens a folded profile or folds an open one.
    void OnClick();

    /// Waits one frame.
    Sequence Show() override;
    /// Waits one frame, then destroys the profile's element.
    Sequence Hide() override;

    unsigned ListensTo() const override { return POINTER_ENTER | POINTER_EXIT; }
    void OnPointerEnter(const PointerEvent&) override;
    void OnPointerExit(const PointerEvent&) override;

protected:
    void OnCreate() override;

private:
    AssetPath foldedArrowSprite_;
};

} // namespace corvane::game
