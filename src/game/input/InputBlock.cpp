/*
 * Computes axis values afresh from the current devices on each call and stores nothing between
 * calls. Two keys give -1, 0 or 1, while the other sources fill a vector from which one component
 * is picked; without devices the result is 0.
 */
#include "game/input/InputBlock.h"

#include "engine/input/InputDevices.h"

namespace Tallowmere::RebindableKeys {

float InputAxisKey::GetAxis() const {
    const corvane::InputDevices* devices = corvane::InputDevices::Current();
    if (!devices)
        return 0.0f;
    const bool up = devices->KeyHeld(positive), down = devices->KeyHeld(negative);
    // Opposite keys held together cancel out, just as if neither were held.
    if (up == down)
        return 0.0f;
    return up ? 1.0f : -1.0f;
}

float InputAxisJoystick::GetAxis() const {
    const corvane::InputDevices* devices = corvane::InputDevices::Current();
    if (!devices)
        return 0.0f;
    corvane::Vec2 v;
    switch (joystick) {
    case Joystick::Left:
        v = devices->Stick(corvane::GamepadStick::Left);
        break;
    case Joystick::Right:
        v = devices->Stick(corvane::GamepadStick::Right);
        break;
    case Joystick::Dpad:
        v = devices->Dpad();
        break;
    // Moving the pointer 12 pixels up arrives as y = -12 and becomes 12.
    case Joystick::Mouse:
        if (!devices->MousePresent())
            return 0.0f;
        // Window pixels grow downwards; axes grow upwards.
        v = {devices->PointerMovement().x, -devices->PointerMovement().y};
        break;
    case Joystick::MouseScrollWheel:
        if (!devices->MousePresent())
            return 0.0f;
        v = devices->Scroll();
        break;
    }
    return axis == Axis::X ? v.x : v.y;
}

} // namespace Tallowmere::RebindableKeys
