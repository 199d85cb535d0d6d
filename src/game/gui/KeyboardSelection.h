#pragma once
// Choosing among a screen's buttons with the keyboard or a gamepad, for the option views and the
// menu screens alike: the arrows, Tab or the direction pad move the selection (wrapping), the
// pointer moving drops it (one highlight at a time), and Return, the pad's A button or
// "Progress" presses the selected button. The first confirm only shows where the selection is,
// so nothing is chosen unseen. The buttons are asked for only when a key needs them.

#include "engine/core/Ref.h"

#include <functional>
#include <vector>

namespace corvane {
class Button;
class InputDevices;
} // namespace corvane

namespace corvane::game {

class KeyboardSelection {
public:
    using Buttons = std::function<std::vector<Button*>()>;

    /// Down, Right, Tab and the pad's down and right select the next button; Up, Left and the
    /// pad's up and left the one before. True when one of those keys went down.
    bool Move(const InputDevices& devices, const Buttons& buttons);
    /// The pointer taking over, then the confirm keys (see above).
    void Confirm(const InputDevices& devices, const Buttons& buttons);

    Button* Selected() const { return selected_.Get(); }
    /// Deselects the selected button, if any.
    void Clear();

private:
    void Step(const std::vector<Button*>& buttons, int step);

    Ref<Button> selected_;
};

} // namespace corvane::game
