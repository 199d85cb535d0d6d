/*
 * Checks that a set of options gets one answer, whether it comes from a direct report, a click, a
 * key or the automated walk. The runner passes its options to the OptionHandler, which gives them
 * to the active view with a callback; the view answers through ResolveOption, and the dialogue
 * runs on to the next options or its end. The first fixture uses a view without a screen, and the
 * second adds real buttons, input devices and a listener for choice events. Keys and automated
 * choices take effect in stepped frames, so those tests must advance the scene.
 */
#include "game/dialogue/YarnOptionViewGUI.h"

#include "engine/core/Scene.h"
#include "engine/gui/Button.h"
#include "engine/input/InputDevices.h"
#include "engine/services/Log.h"
#include "game/GameEvents.h"
#include "game/dialogue/AutomatedTester.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/state/GameStateHandler.h"
#include "script/Compiler.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::game;

namespace {

// A screen that shows nothing and remembers what it was asked, so tests can pick for it.
struct ProbeView : YarnOptionViewGUI {
    // The callback of the latest option set. It is empty until options arrive, so a test can use
    // it to see that the view was reached.
    OptionSelected pick;
    int shown = 0, hidden = 0;
    Sequence Show() override {
        ++shown;
        co_return;
    }
    Sequence Hide() override {
        ++hidden;
        co_return;
    }
    void ResolveOptions(const std::vector<script::Option>&, OptionSelected selected) override {
        // Cleared for each new set, because the view may already have answered the one before.
        choiceMade = false;
        pick = std::move(selected);
    }
};

// A screen with one real button per option, as the option screens build theirs.
struct ButtonView : YarnOptionViewGUI {
    std::vector<Button*> buttons;
    // Both sequences end at once, so no frames pass on showing or hiding.
    Sequence Show() override { co_return; }
    Sequence Hide() override { co_return; }
    void ResolveOptions(const std::vector<script::Option>& options,
                        OptionSelected selected) override {
        choiceMade = false;
        // Runs over the buttons and not the options, so that surplus buttons are switched off:
        // with three options and four buttons, the button at index 3 is hidden.
        for (size_t i = 0; i < buttons.size(); ++i) {
            // The same buttons serve one set after another. Without this a click would also run
            // the action of an earlier set, with its old callback.
            ClearChoiceActions(buttons[i]);
            int index = int(i);
            AddChoiceAction(buttons[i],
                            [this, selected, index] { ResolveOption(selected, index); });
            buttons[i]->GetObject()->SetActive(i < options.size());
        }
    }
};

// One object carries the state handler, runner and option handler; the view sits on an object of
// its own, so a test can destroy it alone.
struct OptionViewTest : ::testing::Test {
    Scene scene;
    DialogueRunner* runner = nullptr;
    OptionHandler* handler = nullptr;
    ProbeView* view = nullptr;
    std::vector<std::string> lines;

    struct Lines : DialogueObserver {
        // Has no initial value: SetUp points it at the fixture's list before the observer is
        // added.
        std::vector<std::string>* out;
        void LineEnded(const script::Line& l) override { out->push_back(l.text); }
    } observer;

    void SetUp() override {
        Log::ResetOnce();
        Object* o = scene.CreateObject("Dialogue");
        o->AddComponent<GameStateHandler>();
        runner = o->AddComponent<DialogueRunner>();
        runner->variableStorage = o->GetComponent<GameStateHandler>();
        handler = o->AddComponent<OptionHandler>();
        view = scene.CreateObject("Screen")->AddComponent<ProbeView>();
        handler->activeOptionView = view;
        observer.out = &lines;
        runner->AddObserver(&observer);
        // The script jumps back to its start after a choice, so the same options return without
        // end. Tests that need the dialogue to finish compile their own script.
        auto result = script::Compile(
            {{"menu.yarn", "title: Start\n---\n-> A\n    Chose A.\n-> B\n"
                           "    Chose B.\n-> C\n    Chose C.\n<<jump Start>>\n===\n"}});
        ASSERT_TRUE(result.Succeeded());
        runner->SetProject(result.project);
    }
    // The flags are static, so they are put back for the tests that follow.
    void TearDown() override { AutomatedTester::ForceFlags(false, false); }
    // One frame is a sixtieth of a second, so 30 frames make half a second.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i)
            scene.Step(1.0 / 60);
    }
};

TEST_F(OptionViewTest, TwoReportsForOneOptionSetMakeOneChoiceAndTheViewHides) {
    auto once = script::Compile({{"once.yarn", "title: Start\n---\n-> A\n    Chose A.\n-> B\n"
                                               "    Chose B.\n-> C\n    Chose C.\n===\n"}});
    ASSERT_TRUE(once.Succeeded());
    runner->SetProject(once.project);
    runner->StartDialogue("Start");
    ASSERT_TRUE(view->pick);
    // A copy, so that both reports use the callback of the same option set.
    OptionSelected pick = view->pick;
    view->ResolveOption(pick, 1);
    // The first report has already settled the set, so this one must neither choose C nor hide the
    // view a second time.
    view->ResolveOption(pick, 2);
    EXPECT_EQ(lines, (std::vector<std::string>{"Chose B."}));
    EXPECT_EQ(view->hidden, 1);
}

TEST_F(OptionViewTest, AViewThatStaysOpenIsNotHidden) {
    view->dontHideOnChoice = true;
    runner->StartDialogue("Start");
    view->ResolveOption(view->pick, 0);
    EXPECT_EQ(view->hidden, 0);
}

TEST_F(OptionViewTest, TheAutomatedWalkGoesFromTheLastOptionDownAndStartsOver) {
    AutomatedTester::ForceFlags(true, false);
    runner->StartDialogue("Start");
    // Makes 130 frames. The ten extra ones absorb rounding in the summed time and are too few for
    // a fifth choice, which would need 150.
    Run(30 * 4 + 10); // half a second for each of four choices
    EXPECT_EQ(lines, (std::vector<std::string>{"Chose C.", "Chose B.", "Chose A.", "Chose C."}));
}

TEST_F(OptionViewTest, OtherWalksTakeTheFirstTheLastOrARandomAvailableOption) {
    // Three questions in a row, each with two options that cannot be taken.
    std::string question = "-> A\n    Chose A.\n-> B <<if false>>\n    Chose B.\n-> C\n"
                           "    Chose C.\n-> D <<if false>>\n    Chose D.\nNext.\n";
    // The line "Next." ends each group; without it the options of neighbouring questions would run
    // together into one set.
    auto menu = script::Compile(
        {{"menu.yarn", "title: Start\n---\n" + question + question + question + "===\n"}});
    ASSERT_TRUE(menu.Succeeded());
    runner->SetProject(menu.project);
    AutomatedTester::ForceFlags(true, false);
    struct Case {
        AutomatedTester::ChoosePolicy policy;
        std::vector<std::string> some; ///< what the walk must have chosen, in order; empty: any
    };
    using P = AutomatedTester::ChoosePolicy;
    // With B and D unavailable, First must take A, and Last must step back over D to C. The random
    // walk can be checked only for its number of choices and for staying with A and C.
    for (const Case& c :
         {Case{P::First, {"Chose A.", "Chose A.", "Chose A."}},
          Case{P::Last, {"Chose C.", "Chose C.", "Chose C."}}, Case{P::Random, {}}}) {
        // Set before the dialogue starts, so that the policy already holds for the first question.
        AutomatedTester::choosePolicy = c.policy;
        lines.clear();
        runner->StartDialogue("Start");
        Run(30 * 3 + 10);
        std::erase(lines, "Next.");
        ASSERT_EQ(lines.size(), 3u);
        if (!c.some.empty()) {
            EXPECT_EQ(lines, c.some);
        }
        for (const std::string& line : lines) // never an unavailable option
            EXPECT_TRUE(line == "Chose A." || line == "Chose C.") << line;
    }
    // The policy is static and TearDown resets only the flags, so the test itself restores the
    // default walk.
    AutomatedTester::choosePolicy = P::Cycle;
    EXPECT_EQ(AutomatedTester::ParseChoosePolicy("last"), P::Last);
    // A word that is no known policy gives Cycle instead of an error.
    EXPECT_EQ(AutomatedTester::ParseChoosePolicy("anything"), P::Cycle);
}

TEST_F(OptionViewTest, ADestroyedViewReceivesNothingAndTheWaitIsReportedOnce) {
    Object::Destroy(view->GetObject());
    // The frame lets the destruction take full effect before options are sent. The handler still
    // has this view set as its active one.
    Run(1);
    LogCapture log;
    std::vector<nlohmann::json> errors;
    int id = GameEvents::AddListener([&](std::string_view kind, const nlohmann::json& f) {
        if (kind == "error")
            errors.push_back(f);
    });
    runner->StartDialogue("Start");
    // The second start brings the same options to the same missing view, and the error event and
    // the log message must still appear once.
    runner->StartDialogue("Start");
    // The listener refers to the local errors, so it must be removed before the test ends.
    GameEvents::RemoveListener(id);
    EXPECT_TRUE(lines.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["node"], "Start");
    int reports = 0;
    for (auto& e : log.Entries())
        reports += e.message.find("node Start arrived with no option screen") != std::string::npos;
    EXPECT_EQ(reports, 1);
}

} // namespace

namespace {

// Builds on the fixture above and replaces its active view with one that has buttons.
struct ButtonViewTest : OptionViewTest {
    ButtonView* buttons = nullptr;
    InputDevices devices;
    std::vector<nlohmann::json> choices;
    int listener = 0;

    void SetUp() override {
        // Comes first because it creates the handler whose view is replaced below.
        OptionViewTest::SetUp();
        Object* screen = scene.CreateObject("Buttons");
        buttons = screen->AddComponent<ButtonView>();
        // Three options use A, B and C, so the fourth button stays hidden and shows whether key
        // movement skips it.
        for (const char* name : {"A", "B", "C", "Spare"})
            buttons->buttons.push_back(
                screen->AdoptChild(std::make_unique<Object>(name))->AddComponent<Button>());
        handler->activeOptionView = buttons;
        InputDevices::SetCurrent(&devices);
        listener = GameEvents::AddListener([this](std::string_view kind, const nlohmann::json& f) {
            if (kind == "choice")
                choices.push_back(f);
        });
    }
    void TearDown() override {
        // The listener and the current devices both point into this fixture, so they are withdrawn
        // before it is destroyed.
        GameEvents::RemoveListener(listener);
        InputDevices::SetCurrent(nullptr);
        OptionViewTest::TearDown();
    }
    /// One frame in which `key` goes down (and comes up again).
    void Tap(KeyCode key) {
        // Press and release fall into one frame, which must still count as the key going down. The
        // second frame starts without the press, so the next Tap of the same key is a new one.
        devices.BeginFrame();
        devices.SetKey(key, true);
        devices.SetKey(key, false);
        scene.Step(1.0 / 60);
        devices.BeginFrame();
        scene.Step(1.0 / 60);
    }
};

TEST_F(ButtonViewTest, TwoClicksOnTwoButtonsInOneFrameMakeOneChoice) {
    auto once = script::Compile({{"once.yarn", "title: Start\n---\n-> A\n    Chose A.\n-> B\n"
                                               "    Chose B.\n-> C\n    Chose C.\n===\n"}});
    ASSERT_TRUE(once.Succeeded());
    runner->SetProject(once.project);
    runner->StartDialogue("Start");
    buttons->buttons[2]->Press();
    // Both presses come before the frame is stepped. The earlier one wins, so C is chosen and a
    // single event is sent.
    buttons->buttons[0]->Press();
    Run(1);
    EXPECT_EQ(lines, (std::vector<std::string>{"Chose C."}));
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0], (nlohmann::json{{"view", "Buttons"}, {"index", 2}, {"text", "C"}}));
}

TEST_F(ButtonViewTest, TheAutomatedChoiceIsReportedLikeAClick) {
    AutomatedTester::ForceFlags(true, false);
    runner->StartDialogue("Start");
    // One frame more than the half second the walk waits; a second choice would need about 30
    // more.
    Run(31);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0]["index"], 2);
    EXPECT_EQ(choices[0]["text"], "C");
}

TEST_F(ButtonViewTest, TheKeyboardSelectsAmongTheShownButtonsAndConfirmsTheSelectedOne) {
    runner->StartDialogue("Start");
    Tap(Key::Return); // only shows the selection: A
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(buttons->SelectedButton(), buttons->buttons[0]);
    Tap(Key::Up); // wraps past the hidden spare button to C
    EXPECT_EQ(buttons->SelectedButton(), buttons->buttons[2]);
    Tap(Key::PadDpadDown); // back to A
    Tap(Key::Down);        // B
    Tap(Key::Return);
    EXPECT_EQ(lines, (std::vector<std::string>{"Chose B."}));
}

// Down has lit the first button. Once the pointer moves, the key selection must end and that
// button return to normal, or two buttons could look chosen at once.
TEST_F(ButtonViewTest, MovingThePointerHandsTheHighlightBackToIt) {
    runner->StartDialogue("Start");
    Tap(Key::Down);
    ASSERT_NE(buttons->SelectedButton(), nullptr);
    devices.BeginFrame();
    devices.MovePointer(10, 10);
    devices.MovePointer(20, 10);
    scene.Step(1.0 / 60);
    EXPECT_EQ(buttons->SelectedButton(), nullptr);
    EXPECT_EQ(buttons->buttons[0]->CurrentState(), Selectable::State::Normal);
}

TEST_F(ButtonViewTest, WithTwoScreensWaitingTheKeysGoToTheOneWhoseOptionsCameLast) {
    runner->StartDialogue("Start");
    Object* screen = scene.CreateObject("Over");
    auto* over = screen->AddComponent<ButtonView>();
    over->buttons.push_back(
        screen->AdoptChild(std::make_unique<Object>("Yes"))->AddComponent<Button>());
    std::vector<int> answers;
    std::vector<script::Option> yes(1);
    yes[0].line.text = "Yes";
    // Given to the view directly and not through the runner, so the first screen is still waiting
    // underneath with its own options.
    over->ResolveOps(yes, [&](int i) { answers.push_back(i); });
    Tap(Key::Down);
    EXPECT_EQ(over->SelectedButton(), over->buttons[0]);
    EXPECT_EQ(buttons->SelectedButton(), nullptr);
    Tap(Key::Return);
    // Return goes to the upper screen alone: it answers with index 0, and the dialogue below does
    // not move.
    EXPECT_EQ(answers, std::vector<int>{0});
    Tap(Key::Down); // the answered screen lets go of the keys
    EXPECT_EQ(buttons->SelectedButton(), buttons->buttons[0]);
}

// Starts the dialogue in its frame hook when Return goes down, as a line ended by that key leads
// straight to options.
struct StartOnReturn : Component {
    DialogueRunner* runner = nullptr;
    void OnUpdate() override {
        // The check for a running dialogue keeps later presses from starting it again while its
        // options wait.
        if (InputDevices::Current()->KeyWentDown(Key::Return) && !runner->IsDialogueRunning())
            runner->StartDialogue("Start");
    }
};

TEST_F(ButtonViewTest, TheKeyThatBringsTheOptionsDoesNotAlsoChooseOne) {
    auto* starter = scene.CreateObject("Starter")->AddComponent<StartOnReturn>();
    starter->runner = runner;
    // Made after the starter, the view runs after it in the frame and would see the key.
    Object* screen = scene.CreateObject("Late");
    auto* late = screen->AddComponent<ButtonView>();
    late->buttons.push_back(
        screen->AdoptChild(std::make_unique<Object>("A"))->AddComponent<Button>());
    handler->activeOptionView = late;
    // An idle frame, so that the new components are already running when the key goes down.
    scene.Step(1.0 / 60);
    Tap(Key::Return);
    ASSERT_TRUE(runner->IsDialogueRunning());
    // The options came in the frame in which Return went down, and the view updated later in that
    // same frame. No selection means that it left that press alone.
    EXPECT_EQ(late->SelectedButton(), nullptr);
    // A new press counts, but with nothing selected it only brings up the selection, so there is
    // still no choice event.
    Tap(Key::Return);
    EXPECT_EQ(late->SelectedButton(), late->buttons[0]);
    EXPECT_TRUE(choices.empty());
}

} // namespace
