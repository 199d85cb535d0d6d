/*
 * Answers questions about named inputs by finding the name in the loaded set and asking the
 * current devices about its keys. The loaded set is kept as an index, which OnCreate and
 * SetActiveInputSet change and loadedInputSet turns into a pointer. OnCreate lays the stored
 * player keys over the authored blocks; later changes go to both the store and the block in
 * memory. Key queries and GetAxis consider all entries of a name, while changes and key lookups
 * use the first. For an unknown name the queries give false or 0, but the key and axis lookups
 * throw InputException.
 */
#include "game/input/InputController.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/input/InputDevices.h"
#include "engine/services/PreferenceStore.h"

#include <cmath>

namespace Tallowmere::RebindableKeys {

CORVANE_COMPONENT(InputController);

namespace {

const corvane::InputDevices* Devices() {
    return corvane::InputDevices::Current();
}

// Being noreturn, this and NoAxis can stand at the end of a function that must return a value,
// with no dummy return after them.
[[noreturn]] void NoInput(const std::string& name) {
    throw InputException("Input with name: " + name + " doesn't exist.");
}

[[noreturn]] void NoAxis(const std::string& name) {
    throw InputException("Axis with name: " + name + " doesn't exist.");
}

} // namespace

void InputController::Fields(corvane::FieldVisitor& f) {
    Component::Fields(f);
    f("inputSets", inputSets);
    f("enforceOnlyOneInstance", enforceOnlyOneInstance);
}

void InputController::OnCreate() {
    if (enforceOnlyOneInstance) {
        // A controller already marked as destroyed does not count as a rival, so its successor can
        // take over. A rejected duplicate leaves before it touches `instance` and keeps
        // loadedIndex_ at -1, so its queries find no set. Without enforcement the newest
        // controller simply becomes `instance`.
        InputController* existing = instance.Get();
        if (existing && existing != this && !existing->IsDestroyed()) {
            corvane::Object::Destroy(GetObject());
            return;
        }
    }
    instance = this;
    loadedIndex_ = inputSets.empty() ? -1 : 0;
    if (!preferences_)
        return;
    for (InputSet& set : inputSets) {
        for (InputBlock& block : set.inputs) {
            const std::string key = PlayerKey(set, block.inputName);
            if (preferences_->HasKey(key))
                block.inputOverride = preferences_->GetInt(key);
            // HasKey tells "never changed" from a stored 0: without an entry the authored second
            // key stays, while a stored 0 means that it was cleared.
            if (preferences_->HasKey(key + " alt"))
                block.altInput = preferences_->GetInt(key + " alt");
        }
    }
}

// The range is tested on each call because inputSets is public and may have changed since the
// index was set. The pointer leads into that vector, so it should not be kept while sets are added
// or removed.
InputSet* InputController::loadedInputSet() const {
    if (loadedIndex_ < 0 || static_cast<size_t>(loadedIndex_) >= inputSets.size())
        return nullptr;
    return const_cast<InputSet*>(&inputSets[static_cast<size_t>(loadedIndex_)]);
}

// For the set "Default" and the input "Progress" this gives "InputSys - Default Progress"; callers
// append " alt" for the second key. Renaming a set or an input therefore cuts it off from its
// stored keys.
std::string InputController::PlayerKey(const InputSet& set, const std::string& input) const {
    return std::string(PLAYER_PREF_PREFIX) + set.setName + " " + input;
}

void InputController::Store(const std::string& key, int value) {
    if (preferences_)
        preferences_->SetInt(key, value);
}

// Several blocks may share a name, and one matching key in any of them is enough. With the bundled
// set, "Progress" answers to Space, to the gamepad's A button and to the left mouse button, which
// sits in a second block.
bool InputController::AnyBlock(const std::string& name, Edge edge) const {
    const InputSet* set = loadedInputSet();
    const corvane::InputDevices* devices = Devices();
    if (!set || !devices)
        return false;
    auto test = [&](KeyCode code) {
        switch (edge) {
        case Edge::Down:
            return devices->KeyWentDown(code);
        case Edge::Held:
            return devices->KeyHeld(code);
        case Edge::Up:
            return devices->KeyWentUp(code);
        }
        return false;
    };
    for (const InputBlock& block : set->inputs) {
        if (block.inputName == name && (test(block.GetKeyCode()) || test(block.altInput)))
            return true;
    }
    return false;
}

bool InputController::GetKeyDown(const std::string& input_name) const {
    return AnyBlock(input_name, Edge::Down);
}

bool InputController::GetKey(const std::string& input_name) const {
    return AnyBlock(input_name, Edge::Held);
}

bool InputController::GetKeyUp(const std::string& input_name) const {
    return AnyBlock(input_name, Edge::Up);
}

// Of all axes with the name, the value furthest from 0 wins with its sign kept: -0.8 from a stick
// beats 0.3 from another axis. On a tie in size the earlier axis stays, because the comparison is
// strict.
float InputController::GetAxis(const std::string& input_name) const {
    const InputSet* set = loadedInputSet();
    if (!set)
        return 0.0f;
    float best = 0.0f;
    for (const AxisBlock& axis : set->inputAxes) {
        if (axis.inputName != input_name)
            continue;
        const float value = axis.GetAxis();
        if (std::abs(value) > std::abs(best))
            best = value;
    }
    return best;
}

corvane::Vec2 InputController::MousePosition() const {
    const corvane::InputDevices* devices = Devices();
    return devices ? devices->PointerPosition() : corvane::Vec2{};
}

KeyCode InputController::GetCurrentKeyPress() const {
    const corvane::InputDevices* devices = Devices();
    return devices ? devices->FirstHeldKey() : corvane::Key::None;
}

namespace {
// Turns a missing set into an exception, so callers can dereference `set` once this has returned.
InputBlock& FirstOfLoaded(InputSet* set, const std::string& input) {
    if (!set)
        throw InputException("The Input Block named: " + input + " does not exist.");
    return set->GetFirstInput(input);
}
} // namespace

void InputController::InputOverride(const std::string& input, KeyCode new_keycode) {
    InputSet* set = loadedInputSet();
    // The block is looked up before anything is stored, so a failed lookup leaves the preference
    // store untouched.
    InputBlock& block = FirstOfLoaded(set, input);
    Store(PlayerKey(*set, input), new_keycode);
    block.OverrideInput(new_keycode);
}

void InputController::InputSetAlt(const std::string& input, KeyCode alt_keycode) {
    InputSet* set = loadedInputSet();
    InputBlock& block = FirstOfLoaded(set, input);
    Store(PlayerKey(*set, input) + " alt", alt_keycode);
    block.altInput = alt_keycode;
}

void InputController::InputClearAlt(const std::string& input) {
    InputSetAlt(input, 0);
}

void InputController::InputResetToDefault(const std::string& input) {
    InputSet* set = loadedInputSet();
    InputBlock& block = FirstOfLoaded(set, input);
    // Writes 0 instead of removing the entry. GetKeyCode treats an override of 0 as none, so the
    // default key also applies after the next load.
    Store(PlayerKey(*set, input), 0);
    block.ClearOverride();
    InputClearAlt(input);
}

// The name is captured by value because the sequence runs on after this call has returned.
corvane::Sequence InputController::RebindInput(std::string input_name) {
    return WaitForKeyThen([this, input_name](KeyCode key) { InputOverride(input_name, key); });
}

corvane::Sequence InputController::RebindAltInput(std::string input_name) {
    return WaitForKeyThen([this, input_name](KeyCode key) { InputSetAlt(input_name, key); });
}

// Looks once per frame for a held key, not for a fresh press, so a key already down at the start
// is taken at once. The flag `rebinding` stays true for one more frame after the bind, which lets
// other code tell that key press from ordinary input.
corvane::Sequence InputController::WaitForKeyThen(std::function<void(KeyCode)> bind) {
    rebinding = true;
    for (;;) {
        const KeyCode key = GetCurrentKeyPress();
        if (key != corvane::Key::None && key != corvane::Key::MouseLeft) {
            bind(key);
            co_await corvane::WaitFrame();
            rebinding = false;
            co_return;
        }
        co_await corvane::WaitFrame();
    }
}

// Adding a set may move the others in memory, which ends earlier references and pointers to them;
// loadedIndex_ stays valid because it is a position. The new set is not made active here.
void InputController::CreateNewInputSet(const std::string& name) {
    inputSets.emplace_back(name);
}

InputSet& InputController::GetInputSet(const std::string& name) {
    for (InputSet& set : inputSets) {
        if (set.setName == name)
            return set;
    }
    throw InputException("The Input Set named: " + name + " does not exist.");
}

InputSet& InputController::GetInputSet(int index) {
    if (index < 0 || static_cast<size_t>(index) >= inputSets.size())
        throw std::out_of_range("There is no input set at index " + std::to_string(index) + ".");
    return inputSets[static_cast<size_t>(index)];
}

void InputController::SetActiveInputSet(int index) {
    // Called for its range check alone: a bad index throws before either field changes, so the
    // active set stays as it was.
    GetInputSet(index);
    selectedInputSet = index;
    loadedIndex_ = index;
}

// The first set with the name is activated. An unknown name changes nothing and raises no error,
// unlike a bad index.
void InputController::SetActiveInputSet(const std::string& set_name) {
    for (size_t i = 0; i < inputSets.size(); ++i) {
        if (inputSets[i].setName == set_name) {
            SetActiveInputSet(static_cast<int>(i));
            return;
        }
    }
}

// The reference points into the loaded set, so read it before that set's inputs change.
const InputBlock& InputController::FirstBlock(const std::string& name) const {
    InputSet* set = loadedInputSet();
    if (set) {
        if (const InputBlock* block = set->FindFirstInput(name))
            return *block;
    }
    NoInput(name);
}

KeyCode InputController::GetInputKeyCode(const std::string& name) const {
    return FirstBlock(name).GetKeyCode();
}

KeyCode InputController::GetInputDefaultKeyCode(const std::string& name) const {
    return FirstBlock(name).inputCode;
}

KeyCode InputController::GetInputOverrideKeyCode(const std::string& name) const {
    return FirstBlock(name).inputOverride;
}

KeyCode InputController::GetInputAltKeyCode(const std::string& name) const {
    return FirstBlock(name).altInput;
}

bool InputController::AxisIsJoystick(const std::string& name) const {
    if (const InputSet* set = loadedInputSet()) {
        for (const AxisBlock& axis : set->inputAxes) {
            if (axis.inputName == name)
                return axis.isJoystick;
        }
    }
    NoAxis(name);
}

// Skips stick axes of the same name and takes the first one driven by keys. `named` separates the
// two failures: no axis has the name, or all that do are sticks.
KeyCode InputController::GetAxisTwoButtonKeyCode(const std::string& name, bool positive) const {
    bool named = false;
    if (const InputSet* set = loadedInputSet()) {
        for (const AxisBlock& axis : set->inputAxes) {
            if (axis.inputName != name)
                continue;
            named = true;
            if (!axis.isJoystick)
                return positive ? axis.keyParams.positive : axis.keyParams.negative;
        }
    }
    if (!named)
        NoAxis(name);
    throw InputException("Axis with name: " + name + " is not set to Two Buttons.");
}

// The mirror of the two-button lookup: key axes of the name are passed over, so a name with both
// kinds works in both lookups.
const AxisBlock& InputController::FirstStickAxis(const std::string& name) const {
    bool named = false;
    if (const InputSet* set = loadedInputSet()) {
        for (const AxisBlock& axis : set->inputAxes) {
            if (axis.inputName != name)
                continue;
            named = true;
            if (axis.isJoystick)
                return axis;
        }
    }
    if (!named)
        NoAxis(name);
    throw InputException("Axis with name: " + name + " is not set to Joystick mode.");
}

InputAxisJoystick::Joystick InputController::GetAxisJoystick(const std::string& name) const {
    return FirstStickAxis(name).joystickParams.joystick;
}

InputAxisJoystick::Axis InputController::GetAxisXY(const std::string& name) const {
    return FirstStickAxis(name).joystickParams.axis;
}

// Names come in block order and repeats are kept: the bundled set yields eight entries, with
// "Progress" both first and last.
std::vector<std::string> InputController::GetListOfInputs() const {
    std::vector<std::string> names;
    if (const InputSet* set = loadedInputSet()) {
        for (const InputBlock& block : set->inputs)
            names.push_back(block.inputName);
    }
    return names;
}

std::vector<std::string> InputController::GetListOfAxes() const {
    std::vector<std::string> names;
    if (const InputSet* set = loadedInputSet()) {
        for (const AxisBlock& axis : set->inputAxes)
            names.push_back(axis.inputName);
    }
    return names;
}

std::string InputController::GetGamepadName() const {
    const corvane::InputDevices* devices = Devices();
    return devices ? devices->GamepadName() : std::string();
}

InputSet InputController::DefaultInputSet() {
    namespace Key = corvane::Key;
    InputSet set("Default");
    // The second key goes to inputs.back(), which must be the block just created, so the two
    // statements belong together.
    auto add = [&set](const char* name, KeyCode key, KeyCode pad) {
        set.CreateNewInput(name, key);
        set.inputs.back().altInput = pad;
    };
    add("Progress", Key::Space, Key::PadA);
    add("Toggle UI", Key::H, Key::PadY);
    add("Autoplay", Key::A, Key::PadX);
    add("Text Log", Key::L, Key::PadLeftShoulder);
    add("Save", Key::S, Key::PadBack);
    add("Settings", Key::Escape, Key::PadStart);
    add("Skip", Key::LeftControl, Key::PadRightShoulder);
    // A click goes on with the dialogue too. It is a block of its own after the others, so that
    // rebinding "Progress" (which changes the first block of the name) moves the key and keeps
    // the click; a click on a control is held back by the control's ButtonBlockProgress.
    add("Progress", Key::MouseLeft, Key::None);
    return set;
}

} // namespace Tallowmere::RebindableKeys
