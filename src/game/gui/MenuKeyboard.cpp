/*
 * Keeps one static list of the enabled menus in the order they opened, which decides who acts on a
 * key press. Enabling a menu appends it and disabling removes it; on each update a menu first
 * checks that the keys are its own, then offers them to its selection, its close button and the
 * confirm, in that order. The buttons are collected anew whenever the selection asks for them, so
 * one hidden or disabled since is not walked.
 */
#include "game/gui/MenuKeyboard.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/gui/Button.h"
#include "engine/input/InputDevices.h"
#include "game/dialogue/YarnOptionViewGUI.h"

#include <algorithm>
#include <initializer_list>

namespace corvane::game {

CORVANE_COMPONENT(MenuKeyboard);

namespace {

bool AnyWentDown(const InputDevices& devices, std::initializer_list<KeyCode> keys) {
    return std::any_of(keys.begin(), keys.end(), [&](KeyCode k) { return devices.KeyWentDown(k); });
}

} // namespace

void MenuKeyboard::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("closeButton", closeButton);
}

void MenuKeyboard::OnEnable() {
    // Dropping this menu's old entry first keeps it in the list at most once, and moves a menu
    // enabled again to the end, the place that takes the keys.
    std::erase_if(open_, [this](const Ref<MenuKeyboard>& m) { return !m || m.Get() == this; });
    open_.emplace_back(this);
    const Scene* scene = GetScene();
    enabledFrame_ = scene ? scene->FrameCount() : -1;
}

void MenuKeyboard::OnDisable() {
    if (const Scene* scene = GetScene())
        lastClosedFrame_ = scene->FrameCount();
    std::erase_if(open_, [this](const Ref<MenuKeyboard>& m) { return !m || m.Get() == this; });
    selection_.Clear();
}

bool MenuKeyboard::OwnsKeyboard() const {
    if (YarnOptionViewGUI::AnyAwaitingChoice())
        return false;
    // Newest first: with A, B and C opened in that order and C not running, B owns the keys.
    for (auto it = open_.rbegin(); it != open_.rend(); ++it)
        if (const MenuKeyboard* menu = it->Get(); menu && menu->IsRunning())
            return menu == this;
    return false;
}

bool MenuKeyboard::AnyOpen() {
    return std::any_of(open_.begin(), open_.end(),
                       [](const Ref<MenuKeyboard>& m) { return m && m->IsRunning(); });
}

std::vector<Button*> MenuKeyboard::NavigableButtons() const {
    std::vector<Button*> buttons;
    for (Button* b : GetObject()->GetComponentsInChildren<Button>())
        if (b->IsRunning() && b->IsInteractable() && b != closeButton.Get())
            buttons.push_back(b);
    // The loop above leaves the close button out, so it is listed once and last, wherever it sits
    // in the tree.
    if (Button* close = closeButton.Get(); close && close->IsRunning() && close->IsInteractable())
        buttons.push_back(close);
    return buttons;
}

void MenuKeyboard::OnUpdate() {
    const InputDevices* devices = InputDevices::Current();
    const Scene* scene = GetScene();
    // The key that opened this menu must not also act inside it.
    if (!devices || !scene || scene->FrameCount() <= enabledFrame_ || !OwnsKeyboard())
        return;
    const KeyboardSelection::Buttons buttons = [this] { return NavigableButtons(); };
    if (selection_.Move(*devices, buttons))
        return;
    if (Button* close = closeButton.Get();
        close && AnyWentDown(*devices, {Key::Escape, Key::PadB})) {
        lastClosedFrame_ = scene->FrameCount();
        close->Press();
        // A press that closes the menu must not also confirm the selection in the same frame.
        return;
    }
    selection_.Confirm(*devices, buttons);
}

} // namespace corvane::game
