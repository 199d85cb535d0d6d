/*
 * Drives the input controller with simulated devices and a temporary preference file, covering key
 * and axis queries, rebinding, stored bindings, error messages and loading from JSON. Most tests
 * build a controller with Make, feed it key changes through Frame and then query it by input name.
 * The controller reaches the devices and the preference store through static pointers that the
 * fixture installs, so these must be in place before a controller is created and must outlive it.
 */
#include "game/input/InputController.h"

#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/InputDevices.h"
#include "engine/services/PreferenceStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

using namespace Tallowmere::RebindableKeys;
namespace Key = corvane::Key;

namespace {

class InputControllerTest : public ::testing::Test {
protected:
    InputControllerTest() : prefsFile_(prefsDir_ / "prefs.json") {
        prefs_ = std::make_unique<corvane::PreferenceStore>(prefsFile_);
        // The controller class gets a plain pointer; ownership stays with prefs_. The destructor
        // therefore clears this pointer before it frees the store.
        InputController::SetPreferenceStore(prefs_.get());
        corvane::InputDevices::SetCurrent(&devices_);
    }
    ~InputControllerTest() override {
        // The order matters: the controllers go first, while the store and devices are still
        // reachable, then the static pointers are cleared, and last the store is released. Freeing
        // the store earlier would leave a dangling pointer behind.
        scene_.Clear();
        InputController::SetPreferenceStore(nullptr);
        corvane::InputDevices::SetCurrent(nullptr);
        prefs_.reset();
    }

    // The default set plus two blocks named "Confirm" and three axis blocks. The defaults take
    // indices 0 to 7, so the Confirm blocks land at 8 and 9, which a later test relies on.
    static InputSet Standard() {
        InputSet set = InputController::DefaultInputSet();
        set.CreateNewInput("Confirm", Key::Return);
        // A second block with the same name is added beside the first, not in place of it.
        set.CreateNewInput("Confirm", Key::KeypadEnter);
        AxisBlock keys;
        keys.inputName = "Horizontal";
        keys.keyParams.positive = Key::Right;
        keys.keyParams.negative = Key::Left;
        AxisBlock stick;
        stick.inputName = "Horizontal";
        stick.isJoystick = true;
        stick.joystickParams.joystick = InputAxisJoystick::Joystick::Left;
        stick.joystickParams.axis = InputAxisJoystick::Axis::X;
        AxisBlock scroll;
        scroll.inputName = "Scroll";
        scroll.isJoystick = true;
        scroll.joystickParams.joystick = InputAxisJoystick::Joystick::MouseScrollWheel;
        scroll.joystickParams.axis = InputAxisJoystick::Axis::Y;
        // The key block stands before the stick block of the same name. This order decides ties in
        // GetAxis and which block AxisIsJoystick looks at.
        set.inputAxes = {keys, stick, scroll};
        return set;
    }

    // The fields are filled in before Attach, so the controller already has its sets when it joins
    // the scene and stored bindings can be applied to them. The object owns the controller; the
    // returned pointer is only for looking at it.
    InputController* Make(std::vector<InputSet> sets, bool enforce = false) {
        auto c = std::make_unique<InputController>();
        c->inputSets = std::move(sets);
        c->enforceOnlyOneInstance = enforce;
        corvane::Object* object = scene_.CreateObject("Input");
        return static_cast<InputController*>(object->Attach(std::move(c)));
    }

    // One frame: the devices start it, the keys change, the scene runs its sequences.
    void Frame(std::initializer_list<std::pair<corvane::KeyCode, bool>> keys = {}) {
        // BeginFrame has to come before the key changes, so that a press or release counts as new
        // in this frame. Keys not listed keep their state: a key set down stays down until a later
        // call releases it.
        devices_.BeginFrame();
        for (auto [key, down] : keys)
            devices_.SetKey(key, down);
        scene_.Step(1.0 / 60);
    }

    corvane::testing::TempDir prefsDir_; // first, so the file's path can be made from it
    std::filesystem::path prefsFile_;
    std::unique_ptr<corvane::PreferenceStore> prefs_;
    corvane::InputDevices devices_;
    // Declared after the store and the devices, so it is destroyed before them.
    corvane::Scene scene_;
};

} // namespace

TEST_F(InputControllerTest, DefaultKeyAndSecondKeyBothTriggerTheInput) {
    InputController* c = Make({Standard()});
    ASSERT_EQ(InputController::instance.Get(), c);
    Frame({{Key::Space, true}});
    EXPECT_TRUE(c->GetKeyDown("Progress"));
    EXPECT_TRUE(c->GetKey("Progress"));
    EXPECT_FALSE(c->GetKeyUp("Progress"));
    EXPECT_FALSE(c->GetKeyDown("Settings"));
    // Key queries answer false for an unknown name. The methods that look up or change a binding
    // throw instead, as the test of the messages shows.
    EXPECT_FALSE(c->GetKeyDown("No Such Input"));
    Frame({{Key::Space, false}});
    EXPECT_TRUE(c->GetKeyUp("Progress"));
    Frame({{Key::PadA, true}});
    EXPECT_TRUE(c->GetKeyDown("Progress"));
}

TEST_F(InputControllerTest, PlayerKeyAndSecondKeyReplaceTheDefault) {
    InputController* c = Make({Standard()});
    c->InputOverride("Progress", Key::Return);
    c->InputSetAlt("Progress", Key::B);
    // Space is the default key and is no longer heard once the player's own key is set.
    Frame({{Key::Space, true}});
    EXPECT_FALSE(c->GetKeyDown("Progress"));
    Frame({{Key::Return, true}});
    EXPECT_TRUE(c->GetKeyDown("Progress"));
    Frame({{Key::B, true}});
    EXPECT_TRUE(c->GetKeyDown("Progress"));
    // GetInputKeyCode gives the key in effect, here the player's. The default is still stored as
    // Space underneath, which is what makes a reset possible.
    EXPECT_EQ(c->GetInputKeyCode("Progress"), Key::Return);
    EXPECT_EQ(c->GetInputDefaultKeyCode("Progress"), Key::Space);
    EXPECT_EQ(c->GetInputOverrideKeyCode("Progress"), Key::Return);
    EXPECT_EQ(c->GetInputAltKeyCode("Progress"), Key::B);
    // Preference names are made of the prefix, the set name and the input name, with " alt" added
    // for the second key. Both calls write at once, without a separate save step.
    EXPECT_EQ(prefs_->GetInt("InputSys - Default Progress"), Key::Return);
    EXPECT_EQ(prefs_->GetInt("InputSys - Default Progress alt"), Key::B);
}

TEST_F(InputControllerTest, ResetToDefaultBringsBackTheDefaultAndDropsTheSecondKey) {
    InputController* c = Make({Standard()});
    c->InputOverride("Progress", Key::Return);
    c->InputResetToDefault("Progress");
    // Both keys go down together, so this proves only that Space works again. They are then
    // released, so that pressing PadA alone is a fresh press and shows that the second key is
    // gone.
    Frame({{Key::Space, true}, {Key::PadA, true}});
    EXPECT_TRUE(c->GetKeyDown("Progress"));
    Frame({{Key::Space, false}, {Key::PadA, false}});
    Frame({{Key::PadA, true}});
    EXPECT_FALSE(c->GetKeyDown("Progress"));
    EXPECT_TRUE(prefs_->HasKey("InputSys - Default Progress"));
    // The fallback of -1 tells a stored 0 from a missing entry: a reset writes 0 for both keys and
    // does not delete them.
    EXPECT_EQ(prefs_->GetInt("InputSys - Default Progress", -1), 0);
    EXPECT_EQ(prefs_->GetInt("InputSys - Default Progress alt", -1), 0);
}

TEST_F(InputControllerTest, StoredBindingsApplyWhenTheControllerIsCreated) {
    prefs_->SetInt("InputSys - Default Save", Key::F5);
    prefs_->SetInt("InputSys - Default Save alt", Key::PadRightShoulder);
    // This entry belongs to a set named "Other" that the controller does not have. F9 must not
    // reach the Default set, and Settings, with nothing stored, keeps Escape.
    prefs_->SetInt("InputSys - Other Save", Key::F9);
    InputController* c = Make({Standard()});
    EXPECT_EQ(c->GetInputKeyCode("Save"), Key::F5);
    EXPECT_EQ(c->GetInputAltKeyCode("Save"), Key::PadRightShoulder);
    EXPECT_EQ(c->GetInputKeyCode("Settings"), Key::Escape);
}

TEST_F(InputControllerTest, EitherBlockOfASharedNameTriggersItAndChangesAffectTheFirst) {
    InputController* c = Make({Standard()});
    Frame({{Key::KeypadEnter, true}});
    EXPECT_TRUE(c->GetKeyDown("Confirm"));
    Frame({{Key::KeypadEnter, false}, {Key::Return, true}});
    EXPECT_TRUE(c->GetKeyDown("Confirm"));
    c->InputOverride("Confirm", Key::C);
    // Only the first Confirm block, at index 8, takes the new key. The one at 9 still has 0,
    // meaning no key of the player's own.
    EXPECT_EQ(c->loadedInputSet()->inputs[8].inputOverride, Key::C);
    EXPECT_EQ(c->loadedInputSet()->inputs[9].inputOverride, 0);
    const std::vector<std::string> names{"Progress", "Toggle UI", "Autoplay", "Text Log",
                                         "Save",     "Settings",  "Skip",     "Progress",
                                         "Confirm",  "Confirm"};
    EXPECT_EQ(c->GetListOfInputs(), names);
    EXPECT_EQ(c->GetListOfAxes(), (std::vector<std::string>{"Horizontal", "Horizontal", "Scroll"}));
}

TEST_F(InputControllerTest, RebindWaitsPastTheLeftMouseButtonForARealKey) {
    InputController* c = Make({Standard()});
    // The button is already held when rebinding starts, as it would be after a click on a menu
    // entry. Neither holding nor releasing it may end the wait, and the binding stays at 0 until G
    // arrives.
    Frame({{Key::MouseLeft, true}});
    corvane::SequenceHandle rebind = c->StartSequence(c->RebindInput("Progress"));
    EXPECT_TRUE(c->rebinding);
    Frame();
    Frame({{Key::MouseLeft, false}});
    Frame();
    EXPECT_TRUE(c->rebinding);
    EXPECT_EQ(c->GetInputOverrideKeyCode("Progress"), 0);
    Frame({{Key::G, true}});
    EXPECT_EQ(c->GetInputKeyCode("Progress"), Key::G);
    EXPECT_EQ(prefs_->GetInt("InputSys - Default Progress"), Key::G);
    EXPECT_TRUE(c->rebinding); // still for one frame, so the bound key does not act at once
    Frame();
    EXPECT_FALSE(c->rebinding);
    EXPECT_FALSE(rebind.IsRunning());
}

TEST_F(InputControllerTest, RebindAltSetsTheSecondKey) {
    InputController* c = Make({Standard()});
    c->StartSequence(c->RebindAltInput("Text Log"));
    // The right button is accepted as a binding, unlike the left one in the test above. The main
    // key stays L, so only the second key has changed.
    Frame({{Key::MouseRight, true}});
    EXPECT_EQ(c->GetInputAltKeyCode("Text Log"), Key::MouseRight);
    EXPECT_EQ(c->GetInputKeyCode("Text Log"), Key::L);
    EXPECT_EQ(prefs_->GetInt("InputSys - Default Text Log alt"), Key::MouseRight);
}

TEST_F(InputControllerTest, ASecondControllerRemovesItselfAndTheFirstKeepsAnswering) {
    InputController* first = Make({Standard()}, true);
    // This set has no "Progress" input, so the true answer at the end can come only from the first
    // controller.
    InputController* second = Make({InputSet("Other")}, true);
    corvane::Object* secondObject = second->GetObject();
    // Taken before the frame runs, because the second object is destroyed during it and the plain
    // pointers must not be used afterwards. The Ref turns false once its object is gone.
    corvane::Ref<corvane::Object> secondRef(secondObject);
    Frame({{Key::Space, true}});
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(InputController::instance.Get(), first);
    EXPECT_TRUE(InputController::instance->GetKeyDown("Progress"));
}

TEST_F(InputControllerTest, AxesTakeTheLargestValueAndTheEarlierBlockOnATie) {
    InputController* c = Make({Standard()});
    Frame({{Key::Left, true}});
    EXPECT_FLOAT_EQ(c->GetAxis("Horizontal"), -1); // no gamepad: the stick reads 0
    devices_.SetGamepad("Pad");
    devices_.SetStick(corvane::GamepadStick::Left, {0.5f, 0});
    // Size counts without the sign: -1 from the key beats 0.5 from the stick. With the key
    // released the key block gives 0, and the stick's 0.5 wins.
    EXPECT_FLOAT_EQ(c->GetAxis("Horizontal"), -1);
    Frame({{Key::Left, false}});
    EXPECT_FLOAT_EQ(c->GetAxis("Horizontal"), 0.5f);
    Frame({{Key::Left, true}, {Key::Right, true}});
    EXPECT_FLOAT_EQ(c->GetAxis("Horizontal"), 0.5f); // both keys: 0
    devices_.SetStick(corvane::GamepadStick::Left, {1, 0});
    // Now the key gives -1 and the stick 1, equal in size. The earlier block in the list wins, so
    // the result is -1.
    Frame({{Key::Left, true}, {Key::Right, false}});
    EXPECT_FLOAT_EQ(c->GetAxis("Horizontal"), -1); // tie: the key axis comes first
    devices_.AddScroll(0, 2);
    // Scrolling is passed on as it is and not limited to the range from -1 to 1.
    EXPECT_FLOAT_EQ(c->GetAxis("Scroll"), 2);
    EXPECT_FLOAT_EQ(c->GetAxis("Nothing"), 0);
    EXPECT_EQ(c->GetGamepadName(), "Pad");
}

TEST_F(InputControllerTest, InspectingAxesTellsTwoButtonsFromSticks) {
    InputSet set = Standard();
    AxisBlock onlyKeys;
    onlyKeys.inputName = "Zoom";
    onlyKeys.keyParams = {};
    onlyKeys.keyParams.positive = Key::Equals;
    onlyKeys.keyParams.negative = Key::Minus;
    set.inputAxes.push_back(onlyKeys);
    InputController* c = Make({set});
    // "Horizontal" has a key block and a stick block, and this answer comes from the first. The
    // calls below still find the stick, so they search for a block of the fitting kind and do not
    // stop at the first name that matches.
    EXPECT_FALSE(c->AxisIsJoystick("Horizontal"));
    EXPECT_TRUE(c->AxisIsJoystick("Scroll"));
    EXPECT_EQ(c->GetAxisTwoButtonKeyCode("Horizontal", true), Key::Right);
    EXPECT_EQ(c->GetAxisTwoButtonKeyCode("Horizontal", false), Key::Left);
    EXPECT_EQ(c->GetAxisJoystick("Horizontal"), InputAxisJoystick::Joystick::Left);
    EXPECT_EQ(c->GetAxisXY("Scroll"), InputAxisJoystick::Axis::Y);
}

TEST_F(InputControllerTest, FailuresCarryTheirExactMessages) {
    InputSet set = Standard();
    AxisBlock onlyKeys;
    onlyKeys.inputName = "Zoom";
    set.inputAxes.push_back(onlyKeys);
    InputController* c = Make({set});
    // Runs a call and returns the text of its InputException, or "(no error)" if nothing was
    // thrown. An exception of another type is not caught here and fails the test.
    auto message = [](auto&& call) -> std::string {
        try {
            call();
        } catch (const InputException& e) {
            return e.what();
        }
        return "(no error)";
    };
    EXPECT_EQ(message([&] { c->GetInputSet("Gamepad"); }),
              "The Input Set named: Gamepad does not exist.");
    EXPECT_EQ(message([&] { c->loadedInputSet()->GetFirstInput("Jump"); }),
              "The Input Block named: Jump does not exist.");
    EXPECT_EQ(message([&] { c->InputOverride("Jump", Key::J); }),
              "The Input Block named: Jump does not exist.");
    EXPECT_EQ(message([&] { c->InputSetAlt("Jump", Key::J); }),
              "The Input Block named: Jump does not exist.");
    EXPECT_EQ(message([&] { c->InputClearAlt("Jump"); }),
              "The Input Block named: Jump does not exist.");
    EXPECT_EQ(message([&] { c->InputResetToDefault("Jump"); }),
              "The Input Block named: Jump does not exist.");
    // Reading a key code reports an unknown name in other words than changing a binding does. The
    // two wordings have to stay apart.
    EXPECT_EQ(message([&] { c->GetInputKeyCode("Jump"); }), "Input with name: Jump doesn't exist.");
    EXPECT_EQ(message([&] { c->GetInputDefaultKeyCode("Jump"); }),
              "Input with name: Jump doesn't exist.");
    EXPECT_EQ(message([&] { c->GetInputOverrideKeyCode("Jump"); }),
              "Input with name: Jump doesn't exist.");
    EXPECT_EQ(message([&] { c->GetInputAltKeyCode("Jump"); }),
              "Input with name: Jump doesn't exist.");
    EXPECT_EQ(message([&] { c->AxisIsJoystick("Tilt"); }), "Axis with name: Tilt doesn't exist.");
    EXPECT_EQ(message([&] { c->GetAxisTwoButtonKeyCode("Tilt", true); }),
              "Axis with name: Tilt doesn't exist.");
    EXPECT_EQ(message([&] { c->GetAxisJoystick("Tilt"); }), "Axis with name: Tilt doesn't exist.");
    EXPECT_EQ(message([&] { c->GetAxisXY("Tilt"); }), "Axis with name: Tilt doesn't exist.");
    // The name exists here but no block is of the wanted kind, which gives a message of its own:
    // Scroll has only a joystick block, Zoom only keys.
    EXPECT_EQ(message([&] { c->GetAxisTwoButtonKeyCode("Scroll", true); }),
              "Axis with name: Scroll is not set to Two Buttons.");
    EXPECT_EQ(message([&] { c->GetAxisJoystick("Zoom"); }),
              "Axis with name: Zoom is not set to Joystick mode.");
    EXPECT_EQ(message([&] { c->GetAxisXY("Zoom"); }),
              "Axis with name: Zoom is not set to Joystick mode.");
    // The failed changes above must not have left anything in the store. Creating a controller
    // writes nothing either.
    EXPECT_EQ(prefs_->Size(), 0u);
}

TEST_F(InputControllerTest, SetsAreCreatedChosenByNameAndQueriesWithoutASetAnswerNothing) {
    // With no sets, nothing is loaded: key queries give false, axes 0 and lists come back empty,
    // all without throwing. GetCurrentKeyPress still works because it does not depend on a set.
    InputController* c = Make({});
    EXPECT_EQ(c->loadedInputSet(), nullptr);
    Frame({{Key::Space, true}});
    EXPECT_FALSE(c->GetKey("Progress"));
    EXPECT_FLOAT_EQ(c->GetAxis("Horizontal"), 0);
    EXPECT_TRUE(c->GetListOfInputs().empty());
    EXPECT_EQ(c->GetCurrentKeyPress(), Key::Space);

    c->CreateNewInputSet("Keyboard");
    c->CreateNewInputSet("Pad");
    // GetInputSet hands out the controller's own set by reference, so the added input is there
    // when the key is queried below.
    c->GetInputSet("Pad").CreateNewInput("Progress", Key::PadA);
    // An unknown name is ignored here, whereas GetInputSet throws for one. Creating sets does not
    // select any of them either, so nothing is loaded until "Pad" is chosen.
    c->SetActiveInputSet("Nothing");
    EXPECT_EQ(c->loadedInputSet(), nullptr);
    c->SetActiveInputSet("Pad");
    EXPECT_EQ(c->selectedInputSet, 1);
    EXPECT_EQ(c->loadedInputSet(), &c->GetInputSet(1));
    Frame({{Key::PadA, true}});
    EXPECT_TRUE(c->GetKeyDown("Progress"));
    c->InputOverride("Progress", Key::PadB);
    // The entry carries the name of the active set, which keeps bindings of different sets apart.
    EXPECT_EQ(prefs_->GetInt("InputSys - Pad Progress"), Key::PadB);
    EXPECT_EQ(c->GetInputSet("Pad").GetInputBlock(0).GetKeyCode(), Key::PadB);
    // Lookup by index fails with the standard exception, not with InputException as lookup by name
    // does.
    EXPECT_THROW(c->GetInputSet(5), std::out_of_range);
}

// Needs no scene, devices or store: the controller stands alone and its fields are read straight
// from the JSON. The result is compared with DefaultInputSet, so a change to the built-in defaults
// has to be made in this template as well.
TEST(InputControllerFields, TheDocumentedTemplateLoadsTheBundledInputSet) {
    const auto json = nlohmann::json::parse(R"({ "enforceOnlyOneInstance": true,
      "inputSets": [ { "setName": "Default", "inputs": [
        { "inputName": "Progress",  "inputCode": 32,  "altInput": 330 },
        { "inputName": "Toggle UI", "inputCode": 104, "altInput": 333 },
        { "inputName": "Autoplay",  "inputCode": 97,  "altInput": 332 },
        { "inputName": "Text Log",  "inputCode": 108, "altInput": 339 },
        { "inputName": "Save",      "inputCode": 115, "altInput": 334 },
        { "inputName": "Settings",  "inputCode": 27,  "altInput": 336 },
        { "inputName": "Skip",      "inputCode": 306, "altInput": 340 },
        { "inputName": "Progress",  "inputCode": 323, "altInput": 0 } ],
        "inputAxes": [ { "inputName": "Scroll", "isJoystick": true,
                         "joystickParams": { "joystick": 4, "axis": 1 } } ] } ] })");
    InputController c;
    std::vector<corvane::PendingReference> references;
    corvane::FieldVisitor load(json, "scene.json", "", nullptr, &references);
    c.Fields(load);
    load.Finish();
    ASSERT_EQ(c.inputSets.size(), 1u);
    const InputSet expected = InputController::DefaultInputSet();
    // Asserted before the loop, which indexes both lists up to the expected size.
    ASSERT_EQ(c.inputSets[0].inputs.size(), expected.inputs.size());
    for (size_t i = 0; i < expected.inputs.size(); ++i) {
        EXPECT_EQ(c.inputSets[0].inputs[i].inputName, expected.inputs[i].inputName);
        EXPECT_EQ(c.inputSets[0].inputs[i].inputCode, expected.inputs[i].inputCode);
        EXPECT_EQ(c.inputSets[0].inputs[i].altInput, expected.inputs[i].altInput);
    }
    EXPECT_TRUE(c.enforceOnlyOneInstance);
    // Enumerations are written as numbers in the template: joystick 4 must load as the mouse
    // wheel.
    EXPECT_EQ(c.inputSets[0].inputAxes[0].joystickParams.joystick,
              InputAxisJoystick::Joystick::MouseScrollWheel);
}
