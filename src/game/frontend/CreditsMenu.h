#pragma once
// The credits ("Credits") and the page of outside links ("Follow"), both opened from the title
// screen: a page that shows itself, and goes when its close control is pressed. A link button
// opens its address in the system's browser through the platform, which accepts only web
// addresses.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "game/gui/GUIObject.h"

#include <string>

namespace corvane {
class Button;
}

namespace corvane::game {

class CreditsMenu : public Component, public GUIObject {
public:
    /// Authored: the close control (bound to HideCredits).
    Ref<Button> closeButton;

    void Fields(FieldVisitor& f) override;

    /// Waits one frame.
    Sequence Show() override;
    /// Waits one frame, then destroys the element.
    Sequence Hide() override;
    /// Starts Hide().
    void HideCredits();

protected:
    void OnCreate() override;
};

class URLButton : public Component {
public:
    /// Authored: the address to open.
    std::string url;

    void Fields(FieldVisitor& f) override;

    /// Asks the platform to open `url` in the system's browser; an address it refuses is logged
    /// and nothing opens.
    void OnClick();

protected:
    void OnCreate() override;
};

} // namespace corvane::game
