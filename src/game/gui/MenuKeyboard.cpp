#include "game/gui/MenuKeyboard.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/gui/Button.h"
#include "engine/input/InputDevices.h"
#include "game/dialogue/DialogueGUI.h"
#include "game/dialogue/YarnOptionViewGUI.h"
#include "game/input/InputController.h"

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
    std::erase_if(open_, [this](const Ref<MenuKeyboard>& m) { return !m || m.Get() == this; });
    open_.emplace_back(this);
    const Scene* scene = GetScene();
    enabledFrame_ = scene ? scene->FrameCount() : -1;
}

void MenuKeyboard::OnDisable() {
    if (const Scene* scene = GetScene())
        lastClosedFrame_ = scene->FrameCount();
    std::erase_if(open_, [this](const Ref<MenuKeyboard>& m) { return !m || m.Get() == this; });
    if (Button* current = selected_.Get())
        current->Deselect();
    selected_.Reset();
}

bool MenuKeyboard::OwnsKeyboard() const {
    if (YarnOptionViewGUI::AnyAwaitingChoice())
        return false;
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
    if (Button* close = closeButton.Get(); close && close->IsRunning() && close->IsInteractable())
        buttons.push_back(close);
    return buttons;
}

void MenuKeyboard::MoveSelection(int step) {
    std::vector<Button*> buttons = NavigableButtons();
    if (buttons.empty())
        return;
    Button* current = selected_.Get();
    auto at = std::find(buttons.begin(), buttons.end(), current);
    size_t next = 0;
    if (at != buttons.end()) {
        const int n = int(buttons.size());
        next = size_t(((int(at - buttons.begin()) + step) % n + n) % n);
    }
    if (current)
        current->Deselect();
    buttons[next]->Select();
    selected_.Reset(buttons[next]);
}

void MenuKeyboard::OnUpdate() {
    const InputDevices* devices = InputDevices::Current();
    const Scene* scene = GetScene();
    // The key that opened this menu must not also act inside it.
    if (!devices || !scene || scene->FrameCount() <= enabledFrame_ || !OwnsKeyboard())
        return;
    if (AnyWentDown(*devices,
                    {Key::Down, Key::Right, Key::Tab, Key::PadDpadDown, Key::PadDpadRight})) {
        MoveSelection(+1);
        return;
    }
    if (AnyWentDown(*devices, {Key::Up, Key::Left, Key::PadDpadUp, Key::PadDpadLeft})) {
        MoveSelection(-1);
        return;
    }
    if (Button* close = closeButton.Get();
        close && AnyWentDown(*devices, {Key::Escape, Key::PadB})) {
        lastClosedFrame_ = scene->FrameCount();
        close->Press();
        return;
    }
    if (Button* current = selected_.Get();
        current && (devices->PointerMovement().x != 0 || devices->PointerMovement().y != 0)) {
        current->Deselect();
        selected_.Reset();
    }
    const auto* input = Tallowmere::RebindableKeys::InputController::instance.Get();
    const bool clicked = AnyWentDown(*devices, {Key::MouseLeft, Key::MouseRight, Key::MouseMiddle});
    const bool confirm = AnyWentDown(*devices, {Key::Return, Key::KeypadEnter, Key::PadA}) ||
                         (!clicked && input && input->GetKeyDown(DialogueGUI::PROGRESS_INPUT));
    if (!confirm)
        return;
    Button* current = selected_.Get();
    std::vector<Button*> buttons = NavigableButtons();
    if (!current || std::find(buttons.begin(), buttons.end(), current) == buttons.end()) {
        selected_.Reset();
        MoveSelection(0);
        return;
    }
    current->Press();
}

} // namespace corvane::game
