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
constexpr KeyCode Digit0 = 48;
constexpr KeyCode Digit1 = 49;
constexpr KeyCode Digit2 = 50;
constexpr KeyCode Digit3 = 51;
constexpr KeyCode Digit4 = 52;
constexpr KeyCode Digit5 = 53;
constexpr KeyCode Digit6 = 54;
constexpr KeyCode Digit7 = 55;
constexpr KeyCode Digit8 = 56;
constexpr KeyCode Digit9 = 57;
constexpr KeyCode Semicolon = 59;
constexpr KeyCode Equals = 61;
constexpr KeyCode LeftBracket = 91;
constexpr KeyCode Backslash = 92;
constexpr KeyCode RightBracket = 93;
constexpr KeyCode Backquote = 96;
constexpr KeyCode A = 97;
constexpr KeyCode B = 98;
constexpr KeyCode C = 99;
constexpr KeyCode D = 100;
constexpr KeyCode E = 101;
constexpr KeyCode F = 102;
constexpr KeyCode G = 103;
constexpr KeyCode H = 104;
constexpr KeyCode I = 105;
constexpr KeyCode J = 106;
constexpr KeyCode K = 107;
constexpr KeyCode L = 108;
constexpr KeyCode M = 109;
constexpr KeyCode N = 110;
constexpr KeyCode O = 111;
constexpr KeyCode P = 112;
constexpr KeyCode Q = 113;
constexpr KeyCode R = 114;
constexpr KeyCode S = 115;
constexpr KeyCode T = 116;
constexpr KeyCode U = 117;
constexpr KeyCode V = 118;
constexpr KeyCode W = 119;
constexpr KeyCode X = 120;
constexpr KeyCode Y = 121;
constexpr KeyCode Z = 122;
constexpr KeyCode Delete = 127;

// Keyboard, keypad.
constexpr KeyCode Keypad0 = 256;
constexpr KeyCode Keypad1 = 257;
constexpr KeyCode Keypad2 = 258;
constexpr KeyCode Keypad3 = 259;
constexpr KeyCode Keypad4 = 260;
constexpr KeyCode Keypad5 = 261;
constexpr KeyCode Keypad6 = 262;
constexpr KeyCode Keypad7 = 263;
constexpr KeyCode Keypad8 = 264;
constexpr KeyCode Keypad9 = 265;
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
constexpr KeyCode F1 = 282;
constexpr KeyCode F2 = 283;
constexpr KeyCode F3 = 284;
constexpr KeyCode F4 = 285;
constexpr KeyCode F5 = 286;
constexpr KeyCode F6 = 287;
constexpr KeyCode F7 = 288;
constexpr KeyCode F8 = 289;
constexpr KeyCode F9 = 290;
constexpr KeyCode F10 = 291;
constexpr KeyCode F11 = 292;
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
