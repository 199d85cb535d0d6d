/*
 * Turns script text into a list of steps and plays them into an InputDevices. Parse goes line by
 * line and throws at the first bad one, with a LineParser adding file and line to the message, so
 * no partial script is returned. In play, Apply lets go of keys whose time is up, then hands each
 * due step to Carry, which changes the devices and may queue a release for a later frame. A step
 * runs once, while the queue of releases lasts from call to call.
 */
#include "engine/input/InputScript.h"

#include "engine/core/Strings.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace corvane {
namespace {

std::vector<std::string> Words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Checks the words of one line. It keeps a reference to the source name, so that string has to
// outlive it; Parse makes a new one for each line.
class LineParser {
public:
    LineParser(const std::string& source, int line) : source_(source), line_(line) {}

    [[noreturn]] void Fail(const std::string& what) const {
        throw InputScriptError(source_ + ":" + std::to_string(line_) + ": " + what);
    }

    // Numbers are bounded so that whatever they become (a frame count, a position) holds them.
    double Number(const std::string& word, const char* what, double limit = 1e9) const {
        char* end = nullptr;
        errno = 0;
        const double v = std::strtod(word.c_str(), &end);
        // strtod stops at the first character it cannot use, so leftovers as in 12abc are an
        // error. It sets errno for 1e999 but accepts nan and inf quietly, hence isfinite. It never
        // resets errno, so that is cleared first.
        if (word.empty() || *end != '\0' || errno != 0 || !std::isfinite(v))
            Fail(std::string("expected ") + what + ", found '" + word + "'");
        if (std::fabs(v) > limit)
            Fail(std::string("expected ") + what + " no larger than " +
                 std::to_string(int64_t(limit)) + ", found '" + word + "'");
        return v;
    }

    KeyCode KeyNamed(const std::string& word) const {
        const auto key = KeyFromName(word);
        if (!key)
            Fail("unknown key '" + word + "' (the key names are listed in docs/input.md)");
        return *key;
    }

    void Expect(const std::vector<std::string>& words, size_t count, const char* usage) const {
        if (words.size() != count)
            Fail(std::string("expected '") + usage + "'");
    }

private:
    const std::string& source_;
    int line_;
};

// "click-object" takes the rest of the line, so paths may hold spaces; surrounding quotes are
// dropped.
std::string RestAfterWords(const std::string& line, int wordsToSkip) {
    // Each pass skips blanks and then one word: in '10 click-object Menu/Play' pos becomes 2, then
    // 15, leaving Menu/Play. A line that ends within the skipped words gives an empty result,
    // which the callers report.
    size_t pos = 0;
    for (int i = 0; i < wordsToSkip; ++i) {
        pos = line.find_first_not_of(" \t", pos);
        pos = line.find_first_of(" \t", pos);
        if (pos == std::string::npos)
            return {};
    }
    std::string rest(Trim(line.substr(pos)));
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
        rest = rest.substr(1, rest.size() - 2);
    return rest;
}

} // namespace

InputScript InputScript::Parse(const std::string& text, const std::string& source) {
    InputScript script;
    script.source = source;
    std::istringstream in(text);
    std::string raw;
    int lineNumber = 0;
    while (std::getline(in, raw)) {
        ++lineNumber;
        const std::string line(Trim(raw));
        if (line.empty() || line[0] == '#')
            continue;
        const LineParser p(source, lineNumber);
        const auto w = Words(line);
        if (w.size() < 2)
            p.Fail("expected a frame or time followed by an action");

        InputStep step;
        step.line = lineNumber;
        // A trailing s marks a time: 2.5s is 2.5 seconds, 150 is a frame. A lone s leaves an empty
        // number, which Number rejects.
        if (w[0].back() == 's') {
            step.atTime = true;
            step.time = p.Number(w[0].substr(0, w[0].size() - 1), "a time in seconds such as 2.5s");
            if (step.time < 0)
                p.Fail("a time cannot be negative");
        } else {
            // Up to 1e15 a double still holds each whole number exactly, so the floor test and the
            // cast lose nothing.
            const double f = p.Number(w[0], "a frame number or a time such as 2.5s", 1e15);
            if (f < 0 || f != std::floor(f))
                p.Fail("a frame number is a whole number from 0 on, found '" + w[0] + "'");
            step.frame = static_cast<std::int64_t>(f);
        }

        const std::string& action = w[1];
        using A = InputStep::Action;
        if (action == "press") {
            p.Expect(w, 3, "FRAME press KEY");
            step.action = A::Press;
            step.key = p.KeyNamed(w[2]);
        } else if (action == "hold") {
            if (w.size() != 3 && w.size() != 4)
                p.Fail("expected 'FRAME hold KEY [FRAMES]'");
            step.action = A::Hold;
            step.key = p.KeyNamed(w[2]);
            if (w.size() == 4) {
                const double n = p.Number(w[3], "a number of frames");
                // Number's default limit of 1e9 fits a 32-bit int, so the cast cannot overflow. A
                // written count starts at 1 because 0 stands for no count.
                if (n < 1 || n != std::floor(n))
                    p.Fail("a hold lasts a whole number of frames from 1 on, found '" + w[3] + "'");
                step.holdFrames = static_cast<int>(n);
            }
        } else if (action == "release") {
            p.Expect(w, 3, "FRAME release KEY");
            step.action = A::Release;
            step.key = p.KeyNamed(w[2]);
        } else if (action == "move" || action == "scroll") {
            p.Expect(w, 4, action == "move" ? "FRAME move X Y" : "FRAME scroll DX DY");
            step.action = action == "move" ? A::Move : A::Scroll;
            step.point = {static_cast<float>(p.Number(w[2], "a number")),
                          static_cast<float>(p.Number(w[3], "a number"))};
        } else if (action == "click") {
            if (w.size() != 4 && w.size() != 5)
                p.Fail("expected 'FRAME click X Y [BUTTON]'");
            step.action = A::Click;
            step.point = {static_cast<float>(p.Number(w[2], "a number")),
                          static_cast<float>(p.Number(w[3], "a number"))};
            step.key = w.size() == 5 ? p.KeyNamed(w[4]) : Key::MouseLeft;
            if (!IsMouseButton(step.key))
                p.Fail("'" + w[4] + "' is not a mouse button");
        } else if (action == "click-object") {
            step.action = A::ClickObject;
            step.key = Key::MouseLeft;
            step.text = RestAfterWords(line, 2);
            if (step.text.empty())
                p.Fail("expected 'FRAME click-object PATH'");
        } else if (action == "gamepad") {
            step.action = A::Gamepad;
            step.text = RestAfterWords(line, 2);
            if (step.text.empty())
                p.Fail("expected 'FRAME gamepad NAME' or 'FRAME gamepad none'");
            // SetGamepad takes an empty name as no gamepad. The check for a missing name has to
            // come before this, or 'none' would be refused.
            if (step.text == "none")
                step.text.clear();
        } else if (action == "stick") {
            p.Expect(w, 5, "FRAME stick left|right X Y");
            step.action = A::Stick;
            if (w[2] == "left")
                step.stick = GamepadStick::Left;
            else if (w[2] == "right")
                step.stick = GamepadStick::Right;
            else
                p.Fail("expected 'left' or 'right', found '" + w[2] + "'");
            step.point = {static_cast<float>(p.Number(w[3], "a number")),
                          static_cast<float>(p.Number(w[4], "a number"))};
        } else {
            p.Fail("unknown action '" + action +
                   "' (press, hold, release, move, click, click-object, scroll, gamepad, stick)");
        }
        script.steps.push_back(std::move(step));
    }
    return script;
}

InputScript InputScript::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw InputScriptError(path + ": cannot read the input script");
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path);
}

// done_ is sized from script_, as the parameter has been moved from by then; this relies on
// script_ being declared before done_.
InputScriptPlayer::InputScriptPlayer(InputScript script)
    : script_(std::move(script)), done_(script_.steps.size(), false) {}

// A queued release keeps the script unfinished, so a caller that stops here does not cut off the
// last press. A hold without a count queues nothing and so does not delay the end.
bool InputScriptPlayer::Finished() const {
    if (!releases_.empty())
        return false;
    for (bool d : done_) {
        if (!d)
            return false;
    }
    return true;
}

void InputScriptPlayer::Apply(std::int64_t frame, double time, InputDevices& devices) {
    // Releases first, so that a key pressed again in this frame reads as going down again.
    for (size_t i = 0; i < releases_.size();) {
        if (releases_[i].frame <= frame) {
            devices.SetKey(releases_[i].key, false);
            releases_.erase(releases_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // Summed frame times can land just short: adding 0.1 ten times gives 0.9999999999999999, which
    // still has to reach a step at 1s.
    constexpr double TIME_TOLERANCE = 1e-9;
    for (size_t i = 0; i < script_.steps.size(); ++i) {
        if (done_[i])
            continue;
        const InputStep& step = script_.steps[i];
        // Due means reached or passed, so steps of a skipped frame are caught up at the next call.
        const bool due = step.atTime ? time + TIME_TOLERANCE >= step.time : frame >= step.frame;
        if (!due)
            continue;
        // Marked before Carry, so a step that throws is not tried again by a later Apply.
        done_[i] = true;
        Carry(step, frame, devices);
    }
}

void InputScriptPlayer::Carry(const InputStep& step, std::int64_t frame, InputDevices& devices) {
    using A = InputStep::Action;
    // A key has at most one queued release, and the newest request replaces it even if it is
    // nearer: a hold of 10 frames at frame 5 ends at 15, but a press at frame 8 moves that to 9.
    auto releaseLater = [&](KeyCode key, std::int64_t frames) {
        for (auto& r : releases_) {
            if (r.key == key) {
                r.frame = frame + frames;
                return;
            }
        }
        releases_.push_back({frame + frames, key});
    };
    switch (step.action) {
    case A::Press:
        devices.SetKey(step.key, true);
        // Releases are handled at the start of Apply, so a key pressed at frame 20 stays down for
        // that frame and goes up at 21.
        releaseLater(step.key, 1);
        break;
    case A::Hold:
        devices.SetKey(step.key, true);
        if (step.holdFrames > 0)
            releaseLater(step.key, step.holdFrames);
        break;
    case A::Release:
        devices.SetKey(step.key, false);
        // Left in the queue, the old release could end a later hold: with hold 50 at frame 10,
        // release at 20 and an open hold at 30, the key would go up at 60.
        std::erase_if(releases_, [&](const PendingRelease& r) { return r.key == step.key; });
        break;
    case A::Move:
        devices.MovePointer(step.point.x, step.point.y);
        break;
    case A::Click:
        devices.MovePointer(step.point.x, step.point.y);
        devices.SetKey(step.key, true);
        releaseLater(step.key, 1);
        break;
    case A::ClickObject: {
        std::optional<Vec2> where;
        if (locator_)
            where = locator_(step.text);
        // The path is looked up when the step runs, so the object may appear or move during the
        // run. Without a locator the step fails just as for a path that is not found.
        if (!where) {
            throw InputScriptError(script_.source + ":" + std::to_string(step.line) +
                                   ": no GUI object at '" + step.text + "' to click at frame " +
                                   std::to_string(frame));
        }
        devices.MovePointer(where->x, where->y);
        devices.SetKey(step.key, true);
        releaseLater(step.key, 1);
        break;
    }
    case A::Scroll:
        devices.AddScroll(step.point.x, step.point.y);
        break;
    case A::Gamepad:
        devices.SetGamepad(step.text);
        break;
    case A::Stick:
        devices.SetStick(step.stick, step.point);
        break;
    }
}

} // namespace corvane
