#pragma once
// One key-code space for every button the player can press: keyboard keys, mouse buttons and
// gamepad buttons. The numbers are ours, never change once published (they are stored in the
// player's preferences), and 0 always means "no key". Printable keyboard keys use their ASCII
// code (letters in lower case), so a stored binding is readable in the preference file.
// "Key order" (as in InputDevices::FirstHeldKey) is ascending numeric order.
//
// The complete table, with the names the scripted input file uses, is in docs/input.md.

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

using KeyCode = int;

namespace Key {
// clang-format off
constexpr KeyCode None = 0;

// Keyboard, ASCII block.
constexpr KeyCode Backspace = 8;
constexpr KeyCode Tab = 9;
constexpr KeyCode Return = 13;
constexpr KeyCode Pause = 19;
constexpr KeyCode Escape = 27;
constexpr KeyCode Space = 32;
constexpr KeyCode Quote = 39;
constexpr KeyCode Comma = 44;
constexpr KeyCode Minus = 45;
constexpr KeyCode Period = 46;
constexpr KeyCode Slash = 47;
constexpr KeyCode Digit0 = 48;  // Digit0 + n for 0..9
constexpr KeyCode Semicolon = 59;
constexpr KeyCode Equals = 61;
constexpr KeyCode LeftBracket = 91;
constexpr KeyCode Backslash = 92;
constexpr KeyCode RightBracket = 93;
constexpr KeyCode Backquote = 96;
constexpr KeyCode A = 97;       // A + n for the letters a..z
constexpr KeyCode Z = 122;
constexpr KeyCode Delete = 127;

// Keyboard, keypad.
constexpr KeyCode Keypad0 = 256;  // Keypad0 + n for 0..9
constexpr KeyCode KeypadPeriod = 266;
constexpr KeyCode KeypadDivide = 267;
constexpr KeyCode KeypadMultiply = 268;
constexpr KeyCode KeypadMinus = 269;
constexpr KeyCode KeypadPlus = 270;
constexpr KeyCode KeypadEnter = 271;

// Keyboard, navigation and function keys.
constexpr KeyCode Up = 273;
constexpr KeyCode Down = 274;
constexpr KeyCode Right = 275;
constexpr KeyCode Left = 276;
constexpr KeyCode Insert = 277;
constexpr KeyCode Home = 278;
constexpr KeyCode End = 279;
constexpr KeyCode PageUp = 280;
constexpr KeyCode PageDown = 281;
constexpr KeyCode F1 = 282;       // F1 + n for F1..F12
constexpr KeyCode F12 = 293;

// Keyboard, modifiers.
constexpr KeyCode CapsLock = 301;
constexpr KeyCode RightShift = 303;
constexpr KeyCode LeftShift = 304;
constexpr KeyCode RightControl = 305;
constexpr KeyCode LeftControl = 306;
constexpr KeyCode RightAlt = 307;
constexpr KeyCode LeftAlt = 308;
constexpr KeyCode RightSuper = 309;
constexpr KeyCode LeftSuper = 310;
constexpr KeyCode PrintScreen = 316;

// Mouse buttons.
constexpr KeyCode MouseLeft = 323;
constexpr KeyCode MouseRight = 324;
constexpr KeyCode MouseMiddle = 325;
constexpr KeyCode MouseX1 = 326;
constexpr KeyCode MouseX2 = 327;

// Buttons of the current gamepad (positions as on an Xbox-style pad).
constexpr KeyCode PadA = 330;
constexpr KeyCode PadB = 331;
constexpr KeyCode PadX = 332;
constexpr KeyCode PadY = 333;
constexpr KeyCode PadBack = 334;
constexpr KeyCode PadGuide = 335;
constexpr KeyCode PadStart = 336;
constexpr KeyCode PadLeftStick = 337;
constexpr KeyCode PadRightStick = 338;
constexpr KeyCode PadLeftShoulder = 339;
constexpr KeyCode PadRightShoulder = 340;
constexpr KeyCode PadDpadUp = 341;
constexpr KeyCode PadDpadDown = 342;
constexpr KeyCode PadDpadLeft = 343;
constexpr KeyCode PadDpadRight = 344;
constexpr KeyCode PadLeftTrigger = 345;   // pressed when pulled past half way
constexpr KeyCode PadRightTrigger = 346;

// One past the largest code; arrays indexed by key code have this size.
constexpr KeyCode Count = 347;
// clang-format on
} // namespace Key

/// The name of a key as the scripted input file and docs/input.md write it ("Space", "A",
/// "MouseLeft", "PadStart"); "" for a code that names no key.
std::string_view KeyName(KeyCode code);

/// The key of a name written by KeyName, letter case ignored; nothing for an unknown name.
std::optional<KeyCode> KeyFromName(std::string_view name);

/// True for the codes of keys that exist (including Key::None is false).
bool IsValidKey(KeyCode code);

bool IsMouseButton(KeyCode code);
bool IsGamepadButton(KeyCode code);

} // namespace corvane
