#pragma once
// Scripted input for headless runs: a text file of steps, each happening at a frame or at a
// virtual time, that an InputScriptPlayer turns into device changes frame by frame. The format
// is documented in docs/input.md. A script is parsed completely before the run starts, so a
// bad line is reported (file, line and what is wrong) before anything happens.

#include "engine/input/InputDevices.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane {

/// A scripted-input file could not be read or parsed, or one of its steps could not be carried
/// out (a GUI object path that names nothing). The message names the file and the line.
class InputScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct InputStep {
    enum class Action { Press, Hold, Release, Move, Click, ClickObject, Scroll, Gamepad, Stick };

    // When: at `frame` (atTime false) or at the first frame whose time reaches `time`.
    bool atTime = false;
    std::int64_t frame = 0;
    double time = 0.0;

    Action action = Action::Press;
    KeyCode key = Key::None; // Press, Hold, Release; Click uses MouseLeft
    int holdFrames = 0;      // Hold: frames until released, 0 for "until a release step"
    Vec2 point;              // Move, Click (position), Scroll (amount), Stick (value)
    GamepadStick stick = GamepadStick::Left;
    std::string text; // ClickObject: the object's path; Gamepad: display name
    int line = 0;     // line in the source, for messages
};

struct InputScript {
    std::string source; // file name, for messages
    std::vector<InputStep> steps;

    /// Parses script text; `source` names it in errors. Throws InputScriptError.
    static InputScript Parse(const std::string& text, const std::string& source);
    /// Reads and parses a file. Throws InputScriptError (also when the file cannot be read).
    static InputScript Load(const std::string& path);
};

/// Finds where the GUI object at `path` is on the screen (window pixels) so that a
/// "click-object" step can click it; nothing when no such object is visible.
using ObjectLocator = std::function<std::optional<Vec2>(const std::string& path)>;

/// Plays an InputScript into an InputDevices, one frame at a time.
class InputScriptPlayer {
public:
    explicit InputScriptPlayer(InputScript script);

    void SetObjectLocator(ObjectLocator locator) { locator_ = std::move(locator); }

    /// Applies every step due at this frame (`frame`, whose virtual time is `time`), after the
    /// devices' BeginFrame. Steps due together happen in file order. Throws InputScriptError
    /// for a "click-object" step whose object cannot be found.
    void Apply(std::int64_t frame, double time, InputDevices& devices);

    /// True when every step has been carried out (pending releases included).
    bool Finished() const;

private:
    struct PendingRelease {
        std::int64_t frame;
        KeyCode key;
    };

    void Carry(const InputStep& step, std::int64_t frame, InputDevices& devices);

    InputScript script_;
    std::vector<bool> done_;
    std::vector<PendingRelease> releases_;
    ObjectLocator locator_;
};

} // namespace corvane
