/*
 * Maps key codes to names and back, and tells mouse and gamepad codes by range. One table indexed
 * by code serves both directions: KeyName reads a slot directly, while KeyFromName searches the
 * slots without regard to case. A code with no name has an empty slot, which is what makes
 * IsValidKey refuse it, so a new key needs a line in the table as well as a code.
 */
#include "engine/input/KeyCode.h"

#include <array>
#include <cctype>

namespace corvane {
namespace {

struct NameTable {
    std::array<std::string, Key::Count> names;

    NameTable() {
        auto set = [this](KeyCode c, std::string n) {
            names[static_cast<size_t>(c)] = std::move(n);
        };
        set(Key::Backspace, "Backspace");
        set(Key::Tab, "Tab");
        set(Key::Return, "Return");
        set(Key::Pause, "Pause");
        set(Key::Escape, "Escape");
        set(Key::Space, "Space");
        set(Key::Quote, "Quote");
        set(Key::Comma, "Comma");
        set(Key::Minus, "Minus");
        set(Key::Period, "Period");
        set(Key::Slash, "Slash");
        // The digit codes have to be consecutive and in order, as do the letters, keypad digits
        // and function keys below: i = 3 names the code Digit0 + 3 '3'.
        for (int i = 0; i < 10; ++i)
            set(Key::Digit0 + i, std::string(1, static_cast<char>('0' + i)));
        set(Key::Semicolon, "Semicolon");
        set(Key::Equals, "Equals");
        set(Key::LeftBracket, "LeftBracket");
        set(Key::Backslash, "Backslash");
        set(Key::RightBracket, "RightBracket");
        set(Key::Backquote, "Backquote");
        for (int i = 0; i < 26; ++i)
            set(Key::A + i, std::string(1, static_cast<char>('A' + i)));
        set(Key::Delete, "Delete");
        for (int i = 0; i < 10; ++i)
            set(Key::Keypad0 + i, "Keypad" + std::to_string(i));
        set(Key::KeypadPeriod, "KeypadPeriod");
        set(Key::KeypadDivide, "KeypadDivide");
        set(Key::KeypadMultiply, "KeypadMultiply");
        set(Key::KeypadMinus, "KeypadMinus");
        set(Key::KeypadPlus, "KeypadPlus");
        set(Key::KeypadEnter, "KeypadEnter");
        set(Key::Up, "Up");
        set(Key::Down, "Down");
        set(Key::Right, "Right");
        set(Key::Left, "Left");
        set(Key::Insert, "Insert");
        set(Key::Home, "Home");
        set(Key::End, "End");
        set(Key::PageUp, "PageUp");
        set(Key::PageDown, "PageDown");
        // Names count from 1 while i counts from 0, so i = 11 gives F12.
        for (int i = 0; i < 12; ++i)
            set(Key::F1 + i, "F" + std::to_string(i + 1));
        set(Key::CapsLock, "CapsLock");
        set(Key::RightShift, "RightShift");
        set(Key::LeftShift, "LeftShift");
        set(Key::RightControl, "RightControl");
        set(Key::LeftControl, "LeftControl");
        set(Key::RightAlt, "RightAlt");
        set(Key::LeftAlt, "LeftAlt");
        set(Key::RightSuper, "RightSuper");
        set(Key::LeftSuper, "LeftSuper");
        set(Key::PrintScreen, "PrintScreen");
        set(Key::MouseLeft, "MouseLeft");
        set(Key::MouseRight, "MouseRight");
        set(Key::MouseMiddle, "MouseMiddle");
        set(Key::MouseX1, "MouseX1");
        set(Key::MouseX2, "MouseX2");
        set(Key::PadA, "PadA");
        set(Key::PadB, "PadB");
        set(Key::PadX, "PadX");
        set(Key::PadY, "PadY");
        set(Key::PadBack, "PadBack");
        set(Key::PadGuide, "PadGuide");
        set(Key::PadStart, "PadStart");
        set(Key::PadLeftStick, "PadLeftStick");
        set(Key::PadRightStick, "PadRightStick");
        set(Key::PadLeftShoulder, "PadLeftShoulder");
        set(Key::PadRightShoulder, "PadRightShoulder");
        set(Key::PadDpadUp, "PadDpadUp");
        set(Key::PadDpadDown, "PadDpadDown");
        set(Key::PadDpadLeft, "PadDpadLeft");
        set(Key::PadDpadRight, "PadDpadRight");
        set(Key::PadLeftTrigger, "PadLeftTrigger");
        set(Key::PadRightTrigger, "PadRightTrigger");
    }
};

// Built once, at the first call, so it is ready even for code that runs during static
// initialisation. It then stays unchanged, which keeps the views returned by KeyName valid.
const NameTable& Table() {
    static const NameTable table;
    return table;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // tolower is undefined for negative values other than EOF, so a char that may be signed is
        // made unsigned first.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace

std::string_view KeyName(KeyCode code) {
    if (code <= 0 || code >= Key::Count)
        return {};
    return Table().names[static_cast<size_t>(code)];
}

std::optional<KeyCode> KeyFromName(std::string_view name) {
    if (name.empty())
        return std::nullopt;
    const auto& names = Table().names;
    // Starts at 1 because 0 is no key. Names have to differ in more than case, since the lowest
    // matching code wins: mouseleft finds MouseLeft.
    for (size_t i = 1; i < names.size(); ++i) {
        if (!names[i].empty() && EqualsIgnoringCase(names[i], name))
            return static_cast<KeyCode>(i);
    }
    return std::nullopt;
}

bool IsValidKey(KeyCode code) {
    return !KeyName(code).empty();
}

bool IsMouseButton(KeyCode code) {
    // Holds only while the mouse codes form one unbroken run; a code placed between these two
    // would count as a mouse button.
    return code >= Key::MouseLeft && code <= Key::MouseX2;
}

bool IsGamepadButton(KeyCode code) {
    // ReleaseGamepadButtons in InputDevices walks this same range, so a button added outside it
    // would also stay held when the gamepad goes away.
    return code >= Key::PadA && code <= Key::PadRightTrigger;
}

} // namespace corvane
