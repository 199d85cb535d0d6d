/*
 * Turns a backend's device events into state for the current frame. Each key's byte has one
 * lasting bit and two edge bits that BeginFrame clears, so BeginFrame has to run before a frame's
 * events are fed, or their edges would be lost. Bulk releases go through SetKey and so leave
 * release edges too.
 */
#include "engine/input/InputDevices.h"

namespace corvane {

void InputDevices::BeginFrame() {
    for (auto& k : keys_)
        k &= HELD;
    pointerMovement_ = {};
    scroll_ = {};
}

void InputDevices::SetKey(KeyCode code, bool down) {
    if (code <= 0 || code >= Key::Count)
        return;
    auto& k = keys_[static_cast<size_t>(code)];
    // Repeats are ignored, so a held key has a single down edge. Within a frame the bits add up:
    // from 0, down gives 3, then up gives 6.
    if (down && !(k & HELD))
        k = static_cast<std::uint8_t>(k | HELD | WENT_DOWN);
    else if (!down && (k & HELD))
        k = static_cast<std::uint8_t>((k & ~HELD) | WENT_UP);
}

void InputDevices::ReleaseAll() {
    for (KeyCode c = 1; c < Key::Count; ++c)
        SetKey(c, false);
}

void InputDevices::ReleaseGamepadButtons() {
    for (KeyCode c = Key::PadA; c <= Key::PadRightTrigger; ++c)
        SetKey(c, false);
}

void InputDevices::MovePointer(float x, float y) {
    // The first known position is only a starting point; counting it as movement would give a jump
    // from the origin.
    if (pointerKnown_) {
        pointerMovement_.x += x - pointer_.x;
        pointerMovement_.y += y - pointer_.y;
    }
    pointer_ = {x, y};
    pointerKnown_ = true;
}

void InputDevices::AddScroll(float dx, float dy) {
    scroll_.x += dx;
    scroll_.y += dy;
}

void InputDevices::SetGamepad(std::string name) {
    if (name.empty() && !gamepadName_.empty()) {
        ReleaseGamepadButtons();
        leftStick_ = rightStick_ = {};
    }
    gamepadName_ = std::move(name);
}

void InputDevices::SetStick(GamepadStick stick, Vec2 value) {
    (stick == GamepadStick::Left ? leftStick_ : rightStick_) = value;
}

KeyCode InputDevices::FirstHeldKey() const {
    for (KeyCode c = 1; c < Key::Count; ++c) {
        if (keys_[static_cast<size_t>(c)] & HELD)
            return c;
    }
    return Key::None;
}

Vec2 InputDevices::Stick(GamepadStick stick) const {
    if (!GamepadPresent())
        return {};
    return stick == GamepadStick::Left ? leftStick_ : rightStick_;
}

Vec2 InputDevices::Dpad() const {
    if (!GamepadPresent())
        return {};
    auto held = [this](KeyCode c) { return KeyHeld(c) ? 1.0f : 0.0f; };
    return {held(Key::PadDpadRight) - held(Key::PadDpadLeft),
            held(Key::PadDpadUp) - held(Key::PadDpadDown)};
}

} // namespace corvane
