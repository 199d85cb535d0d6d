#pragma once
// The state of the player's devices for the current frame: keyboard keys, mouse buttons and
// gamepad buttons in one key-code space, the pointer, and the sticks of the current gamepad.
// A backend owns one InputDevices; at the start of each frame it calls BeginFrame() and then
// feeds what happened since the last frame (real events or scripted steps). Everything else
// only reads it. Pointer positions are window pixels, origin top left, y growing downwards.

#include "engine/core/Colour.h"
#include "engine/input/KeyCode.h"

#include <array>
#include <cstdint>
#include <string>

namespace corvane {

enum class GamepadStick { Left, Right };

class InputDevices {
public:
    /// The devices of the running backend (set by the backend while it lives), or nullptr.
    static InputDevices* Current() { return current_; }
    static void SetCurrent(InputDevices* devices) { current_ = devices; }

    // --- fed by the backend -------------------------------------------------------------
    /// Forgets what went down or up and the movement and scroll of the previous frame.
    void BeginFrame();
    /// A key, mouse button or gamepad button went down (`down`) or up. A key that goes down
    /// and up within one frame reads as gone down and gone up in that frame, but not held.
    void SetKey(KeyCode code, bool down);
    /// Lets go of every held key (the window lost focus, or the gamepad went away).
    void ReleaseAll();
    void ReleaseGamepadButtons();
    /// The pointer moved to (x, y); the movement since the last frame accumulates.
    void MovePointer(float x, float y);
    void AddScroll(float dx, float dy);
    void SetMousePresent(bool present) { mousePresent_ = present; }
    /// The current gamepad changed: `name` is its display name, "" when there is none.
    void SetGamepad(std::string name);
    void SetStick(GamepadStick stick, Vec2 value);

    // --- queries ------------------------------------------------------------------------
    bool KeyWentDown(KeyCode code) const { return Flag(code, WENT_DOWN); }
    bool KeyHeld(KeyCode code) const { return Flag(code, HELD); }
    bool KeyWentUp(KeyCode code) const { return Flag(code, WENT_UP); }
    /// Whether any key, mouse button or gamepad button is held.
    bool AnyKeyHeld() const {
        for (std::uint8_t k : keys_)
            if (k & HELD)
                return true;
        return false;
    }
    /// The smallest key code held in this frame, 0 when none is.
    KeyCode FirstHeldKey() const;

    Vec2 PointerPosition() const { return pointer_; }
    Vec2 PointerMovement() const { return pointerMovement_; }
    /// Scroll of this frame; y is positive when scrolled away from the player.
    Vec2 Scroll() const { return scroll_; }
    bool MousePresent() const { return mousePresent_; }

    bool GamepadPresent() const { return !gamepadName_.empty(); }
    const std::string& GamepadName() const { return gamepadName_; }
    /// Stick positions in -1..1, x to the right, y upwards; zero without a gamepad.
    Vec2 Stick(GamepadStick stick) const;
    /// The direction pad as a vector: x right minus left, y up minus down.
    Vec2 Dpad() const;

private:
    static inline InputDevices* current_ = nullptr;
    static constexpr std::uint8_t HELD = 1, WENT_DOWN = 2, WENT_UP = 4;
    bool Flag(KeyCode code, std::uint8_t flag) const {
        return code > 0 && code < Key::Count && (keys_[static_cast<size_t>(code)] & flag) != 0;
    }

    std::array<std::uint8_t, Key::Count> keys_{};
    Vec2 pointer_;
    Vec2 pointerMovement_;
    Vec2 scroll_;
    bool pointerKnown_ = false;
    bool mousePresent_ = true;
    std::string gamepadName_;
    Vec2 leftStick_;
    Vec2 rightStick_;
};

} // namespace corvane
