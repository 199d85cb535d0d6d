#pragma once
// Named inputs and axes: the records an input set is authored from. An InputBlock maps one
// input name to its default key, an optional second key and the player's chosen key; the axis
// types turn two keys, a stick, the direction pad or the mouse into a value from -1 to 1.

#include "engine/core/Fields.h"
#include "engine/input/KeyCode.h"

#include <stdexcept>
#include <string>

namespace Tallowmere::RebindableKeys {

using KeyCode = corvane::KeyCode;

/// The errors of the input layer; each message names the set, input or axis asked for.
class InputException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class InputBlock {
public:
    std::string inputName;
    KeyCode inputCode = 0;     // the default key
    KeyCode altInput = 0;      // a second key; 0 when none
    KeyCode inputOverride = 0; // the player's key, used instead of inputCode when not 0

    InputBlock() = default;
    InputBlock(std::string name, KeyCode code) : inputName(std::move(name)), inputCode(code) {}

    void OverrideInput(KeyCode newCode) { inputOverride = newCode; }
    void ClearOverride() { inputOverride = 0; }
    /// The effective key: the player's when set, else the default.
    KeyCode GetKeyCode() const { return inputOverride != 0 ? inputOverride : inputCode; }

    void Fields(corvane::FieldVisitor& f) {
        f("inputName", inputName);
        f("inputCode", inputCode);
        f("altInput", altInput);
    }
};

class InputAxis {
public:
    virtual ~InputAxis() = default;
    /// The axis value, -1 to 1.
    virtual float GetAxis() const = 0;
};

class InputAxisKey : public InputAxis {
public:
    KeyCode positive = 0;
    KeyCode negative = 0;

    /// 1 when only the positive key is held, -1 when only the negative one is, else 0.
    float GetAxis() const override;

    void Fields(corvane::FieldVisitor& f) {
        f("positive", positive);
        f("negative", negative);
    }
};

class InputAxisJoystick : public InputAxis {
public:
    enum class Joystick { Left = 0, Right = 1, Dpad = 2, Mouse = 3, MouseScrollWheel = 4 };
    enum class Axis { X = 0, Y = 1 };

    Joystick joystick = Joystick::Left;
    Axis axis = Axis::X;

    /// One component of the current gamepad's left or right stick or direction pad (y up), of
    /// the mouse's movement since the last frame (pixels, y up) or of its scroll (y away from
    /// the player); 0 when that device is not present.
    float GetAxis() const override;

    void Fields(corvane::FieldVisitor& f) {
        f("joystick", joystick);
        f("axis", axis);
    }
};

class AxisBlock : public InputAxis {
public:
    std::string inputName;
    bool isJoystick = false;
    InputAxisKey keyParams;
    InputAxisJoystick joystickParams;

    float GetAxis() const override {
        return isJoystick ? joystickParams.GetAxis() : keyParams.GetAxis();
    }

    void Fields(corvane::FieldVisitor& f) {
        f("inputName", inputName);
        f("isJoystick", isJoystick);
        f("keyParams", keyParams);
        f("joystickParams", joystickParams);
    }
};

} // namespace Tallowmere::RebindableKeys
