/*
 * Remembers one selected button through a Ref and moves it over a list that the caller supplies
 * when a key asks for it. Move and Confirm read the devices, and Step does the selecting, so the
 * old button is deselected before the new one lights up. Since the list may change between keys,
 * Confirm presses only a button that is still in it.
 */
#include "game/gui/KeyboardSelection.h"

#include "engine/gui/Button.h"
#include "engine/input/InputDevices.h"
#include "game/dialogue/DialogueGUI.h"
#include "game/input/InputController.h"

#include <algorithm>
#include <initializer_list>

namespace corvane::game {

namespace {

bool AnyWentDown(const InputDevices& devices, std::initializer_list<KeyCode> keys) {
    return std::any_of(keys.begin(), keys.end(), [&](KeyCode k) { return devices.KeyWentDown(k); });
}

} // namespace

void KeyboardSelection::Step(const std::vector<Button*>& buttons, int step) {
    if (buttons.empty())
        return;
    Button* current = selected_.Get();
    auto at = std::find(buttons.begin(), buttons.end(), current);
    // With no selection, or one that has left the list, the first button is chosen whatever the
    // direction.
    size_t next = 0;
    if (at != buttons.end()) {
        const int n = int(buttons.size());
        // The remainder of a negative number is negative in C++, hence the added n. With four
        // buttons, one step back from 0 gives (-1 + 4) % 4 = 3, the last.
        next = size_t(((int(at - buttons.begin()) + step) % n + n) % n);
    }
    if (current)
        current->Deselect();
    buttons[next]->Select();
    selected_.Reset(buttons[next]);
}

bool KeyboardSelection::Move(const InputDevices& devices, const Buttons& buttons) {
    if (AnyWentDown(devices,
                    {Key::Down, Key::Right, Key::Tab, Key::PadDpadDown, Key::PadDpadRight})) {
        Step(buttons(), +1);
        return true;
    }
    if (AnyWentDown(devices, {Key::Up, Key::Left, Key::PadDpadUp, Key::PadDpadLeft})) {
        Step(buttons(), -1);
        return true;
    }
    return false;
}

void KeyboardSelection::Confirm(const InputDevices& devices, const Buttons& buttons) {
    if (Button* current = selected_.Get();
        current && (devices.PointerMovement().x != 0 || devices.PointerMovement().y != 0))
        Clear();
    const auto* input = Tallowmere::RebindableKeys::InputController::instance.Get();
    // "Progress" may be bound to a mouse button; a click is the pointer's business, not a confirm.
    const bool clicked = AnyWentDown(devices, {Key::MouseLeft, Key::MouseRight, Key::MouseMiddle});
    const bool confirm = AnyWentDown(devices, {Key::Return, Key::KeypadEnter, Key::PadA}) ||
                         (!clicked && input && input->GetKeyDown(DialogueGUI::PROGRESS_INPUT));
    if (!confirm)
        return;
    Button* current = selected_.Get();
    const std::vector<Button*> shown = buttons();
    if (!current || std::find(shown.begin(), shown.end(), current) == shown.end()) {
        // Emptied first so that Step does not deselect a button no longer shown; it then lands on
        // the first one.
        selected_.Reset();
        Step(shown, 0);
        return;
    }
    current->Press();
}

void KeyboardSelection::Clear() {
    if (Button* current = selected_.Get())
        current->Deselect();
    selected_.Reset();
}

} // namespace corvane::game
