#pragma once
// The named-input layer: the game asks whether "Progress" or "Settings" was pressed, never for
// a physical key. Each name maps, in the active input set, to a default key, an optional key
// chosen by the player that replaces it, and an optional second key; the player's choices are
// kept in the preference store under "InputSys - " + set name + " " + input name (and + " alt"
// for the second key). It also offers named axes and sequences that wait for the key to bind.
//
// One controller lives in the scene (`instance`). Keys are read from the running backend's
// devices (corvane::InputDevices::Current()); the preference store is the one given to
// SetPreferenceStore before the controller is created.

#include "engine/core/Colour.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "game/input/InputSet.h"

#include <functional>
#include <string>
#include <vector>

namespace corvane {
class PreferenceStore;
}

namespace Tallowmere::RebindableKeys {

class InputController : public corvane::Component {
public:
    static inline corvane::Ref<InputController> instance;
    static constexpr const char* PLAYER_PREF_PREFIX = "InputSys - ";

    std::vector<InputSet> inputSets;
    int selectedInputSet = 0;
    bool enforceOnlyOneInstance = false;
    bool rebinding = false;

    /// The store the bindings live in (nullptr: they are not kept). Not owned.
    static void SetPreferenceStore(corvane::PreferenceStore* store) { preferences_ = store; }

    /// The active set, or nullptr.
    InputSet* loadedInputSet() const;

    // --- queries (on the loaded set; false or 0 without one) ------------------------------
    bool GetKeyDown(const std::string& input_name) const;
    bool GetKey(const std::string& input_name) const;
    bool GetKeyUp(const std::string& input_name) const;
    float GetAxis(const std::string& input_name) const;
    /// The pointer in window pixels (origin top left).
    corvane::Vec2 MousePosition() const;
    /// The first key held in this frame in key order; 0 when none.
    KeyCode GetCurrentKeyPress() const;

    // --- changes (first block of the name in the loaded set) ------------------------------
    void InputOverride(const std::string& input, KeyCode new_keycode);
    void InputSetAlt(const std::string& input, KeyCode alt_keycode);
    void InputClearAlt(const std::string& input);
    void InputResetToDefault(const std::string& input);
    /// Waits for a key (not the left mouse button) and makes it the player's key for the input.
    corvane::Sequence RebindInput(std::string input_name);
    /// The same for the second key.
    corvane::Sequence RebindAltInput(std::string input_name);

    // --- sets -----------------------------------------------------------------------------
    void CreateNewInputSet(const std::string& name);
    InputSet& GetInputSet(const std::string& name);
    InputSet& GetInputSet(int index);
    void SetActiveInputSet(int index);
    void SetActiveInputSet(const std::string& set_name);

    // --- inspection (first matching block or axis of the loaded set) ---------------------
    KeyCode GetInputKeyCode(const std::string& name) const;
    KeyCode GetInputDefaultKeyCode(const std::string& name) const;
    KeyCode GetInputOverrideKeyCode(const std::string& name) const;
    KeyCode GetInputAltKeyCode(const std::string& name) const;
    bool AxisIsJoystick(const std::string& name) const;
    KeyCode GetAxisTwoButtonKeyCode(const std::string& name, bool positive) const;
    InputAxisJoystick::Joystick GetAxisJoystick(const std::string& name) const;
    InputAxisJoystick::Axis GetAxisXY(const std::string& name) const;
    std::vector<std::string> GetListOfInputs() const;
    std::vector<std::string> GetListOfAxes() const;
    /// The current gamepad's display name; "" when none.
    std::string GetGamepadName() const;

    /// The first input set of the bundled game: "Progress", "Toggle UI", "Autoplay", "Text Log",
    /// "Save" and "Settings" on the keyboard, with a second key on the gamepad; "Progress" also on
    /// the left mouse button.
    static InputSet DefaultInputSet();

    void Fields(corvane::FieldVisitor& f) override;

protected:
    void OnCreate() override;

private:
    enum class Edge { Down, Held, Up };
    bool AnyBlock(const std::string& name, Edge edge) const;
    const InputBlock& FirstBlock(const std::string& name) const;
    const AxisBlock& FirstStickAxis(const std::string& name) const;
    std::string PlayerKey(const InputSet& set, const std::string& input) const;
    /// Waits for the first key pressed (the left mouse button aside) and hands it to `bind`.
    corvane::Sequence WaitForKeyThen(std::function<void(KeyCode)> bind);
    void Store(const std::string& key, int value);

    static inline corvane::PreferenceStore* preferences_ = nullptr;
    int loadedIndex_ = -1;
};

} // namespace Tallowmere::RebindableKeys
