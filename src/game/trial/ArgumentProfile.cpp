/*
 * Folds the opponent's profile open and shut and dims it by pointer position. OnCreate sets the
 * resting alpha, remembers the arrow's own sprite and connects the button to OnClick; the pointer
 * handlers change only the alpha, independently of the fold.
 */
#include "game/trial/ArgumentProfile.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/gui/AlphaGroup.h"
#include "engine/gui/Button.h"
#include "engine/gui/Image.h"
#include "engine/gui/Text.h"
#include "game/gui/GUIElementInstance.h"

namespace corvane::game {

CORVANE_COMPONENT(ArgumentProfile);

void ArgumentProfile::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("profileDesc", profileDesc);
    f("expandArrow", expandArrow);
    f("cGroup", cGroup);
    f("outAlpha", outAlpha);
    f("expanded", expanded);
    f("expandedArrowSprite", expandedArrowSprite);
}

void ArgumentProfile::OnCreate() {
    if (AlphaGroup* group = cGroup.Get())
        group->SetAlpha(outAlpha);
    // Must be read before the first click, because OnClick may replace the sprite and needs this
    // one to fold back.
    if (const Image* arrow = expandArrow.Get())
        foldedArrowSprite_ = arrow->Sprite();
    if (Button* button = GetObject()->GetComponent<Button>()) {
        Ref<ArgumentProfile> self(this);
        // The listener holds a reference and tests it, so a click after the profile is gone does
        // nothing.
        button->onClick.AddListener([self] {
            if (ArgumentProfile* profile = self.Get())
                profile->OnClick();
        });
    }
}

void ArgumentProfile::OnClick() {
    // `expanded` still holds the old state until the last line, so each choice here is inverted.
    if (Text* desc = profileDesc.Get())
        desc->GetObject()->SetActive(!expanded);
    arrowRotation = expanded ? 0.0f : -90.0f;
    // Without an authored open sprite the arrow keeps its folded look in both states.
    if (Image* arrow = expandArrow.Get())
        arrow->SetSprite(expanded || expandedArrowSprite.Empty() ? foldedArrowSprite_
                                                                 : expandedArrowSprite);
    expanded = !expanded;
}

void ArgumentProfile::OnPointerEnter(const PointerEvent&) {
    if (AlphaGroup* group = cGroup.Get())
        group->SetAlpha(1);
}

void ArgumentProfile::OnPointerExit(const PointerEvent&) {
    if (AlphaGroup* group = cGroup.Get())
        group->SetAlpha(outAlpha);
}

Sequence ArgumentProfile::Show() {
    co_await WaitFrame();
}

Sequence ArgumentProfile::Hide() {
    Ref<ArgumentProfile> self(this);
    co_await WaitFrame();
    if (self)
        GUIElementInstance::DestroyElement(self.Get());
}

} // namespace corvane::game
