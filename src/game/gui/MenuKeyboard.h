#pragma once
// Keyboard and gamepad choice on a menu screen that is not an option view (the title, the
// episode select, the save screen, the settings): the arrows, Tab or the direction pad move the
// selection over the menu's shown and interactable buttons in tree order, and Return, the pad's
// A button or "Progress" presses the selected one; the first confirm only shows where the
// selection is. Escape or the pad's B button presses the authored close button, when there is
// one. Only the menu opened last of those still open takes the keys, and none does while an
// option view (a confirmation, a hub) waits for a choice, since that one owns the keyboard.
// Lives on the menu's element as long as the element.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/gui/KeyboardSelection.h"

#include <cstdint>
#include <vector>

namespace corvane {
class Button;
}

namespace corvane::game {

class MenuKeyboard : public Component {
public:
    /// Authored: pressed by Escape or the pad's B button; none leaves those keys alone.
    Ref<Button> closeButton;

    void Fields(FieldVisitor& f) override;

    /// The buttons the keys walk now: running and interactable, under this object, tree order.
    std::vector<Button*> NavigableButtons() const;
    /// The button the keys have selected, or nullptr.
    Button* SelectedButton() const { return selection_.Selected(); }
    /// Whether this menu takes the keys now.
    bool OwnsKeyboard() const;
    /// Whether any menu screen is open (running) now, or was closed in this frame.
    static bool AnyOpen();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    static inline std::vector<Ref<MenuKeyboard>> open_;
    static inline int64_t lastClosedFrame_ = -1;
    KeyboardSelection selection_;
    int64_t enabledFrame_ = -1;
};

} // namespace corvane::game
