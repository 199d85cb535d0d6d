/*
 * Wires two buttons: one closes the credits by destroying their GUI element a frame after the
 * click, the other hands its authored address to the platform to open.
 */
#include "game/frontend/CreditsMenu.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/gui/Button.h"
#include "engine/services/Platform.h"
#include "game/gui/GUIElementInstance.h"

namespace corvane::game {

CORVANE_COMPONENT(CreditsMenu);
CORVANE_COMPONENT(URLButton);

void CreditsMenu::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("closeButton", closeButton);
}

void CreditsMenu::OnCreate() {
    if (Button* close = closeButton.Get())
        close->onClick.AddListener([this] { HideCredits(); });
}

Sequence CreditsMenu::Show() {
    co_await WaitFrame();
}

Sequence CreditsMenu::Hide() {
    // The element is looked up before the wait and held by Ref, so one that is gone after that
    // frame is not destroyed again.
    Ref<Object> element(GUIElementInstance::ElementOf(this));
    co_await WaitFrame();
    if (Object* live = element.Get())
        Object::Destroy(live);
}

// The click listener cannot wait, so Hide runs on as a sequence of this component.
void CreditsMenu::HideCredits() {
    StartSequence(Hide());
}

void URLButton::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("url", url);
}

void URLButton::OnCreate() {
    if (auto* button = GetObject()->GetComponent<Button>())
        button->onClick.AddListener([this] { OnClick(); });
}

void URLButton::OnClick() {
    Platform::OpenUrl(url);
}

} // namespace corvane::game
