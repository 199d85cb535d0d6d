/*
 * Checks the toolbar that turns a hub's options into four buttons, first alone and then in an
 * automated playthrough. The toolbar tests hand it option lists and compare the lit buttons and
 * the reported option indices. The playthrough tests run a whole script with no presses and
 * compare the recorded choices, each a pair of view name and option index. Such a run needs its
 * flags and location set first, then the script, the commands and the start, in that order.
 */
#include "game/support/ChoiceTestSupport.h"

#include "engine/core/Object.h"
#include "engine/gui/Button.h"
#include "game/gui/NPCToolbar.h"
#include "game/gui/TalkOptionGUI.h"

using namespace corvane;
using namespace corvane::game;
using namespace corvane::game::testing;

namespace {

struct NPCToolbarTest : ChoiceTest {
    NPCToolbar* toolbar = nullptr;
    void SetUp() override {
        ChoiceTest::SetUp();
        toolbar = Open<NPCToolbar>("NPC Toolbar");
        ASSERT_TRUE(toolbar && toolbar->examineButton && toolbar->talkButton &&
                    toolbar->moveButton && toolbar->presentButton);
    }
    // The default branch stands for 'P', but it also takes any other letter, so a mistyped letter
    // in a case would quietly test the present button.
    Button* ButtonFor(char word) const {
        switch (word) {
        case 'E':
            return toolbar->examineButton.Get();
        case 'T':
            return toolbar->talkButton.Get();
        case 'M':
            return toolbar->moveButton.Get();
        default:
            return toolbar->presentButton.Get();
        }
    }
    /// Which of Examine, Talk, Move, Present are shown, as "ETMP" with "-" for hidden ones.
    std::string Lit() const {
        std::string lit;
        for (char word : std::string("ETMP"))
            lit += ButtonFor(word)->GetObject()->ActiveSelf() ? word : '-';
        return lit;
    }
};

// The match is by word and respects letter case: "Talk / Move" at index 1 lights both T and M and
// either reports 1, while "talk" lights nothing. With "Talk" at 1 and "Talk again" at 4, the T
// button reports 1. An unavailable "Move" leaves its button hidden.
TEST_F(NPCToolbarTest, EachButtonShowsForTheAvailableOptionsHoldingItsWordAndReportsTheFirst) {
    struct Case {
        std::vector<std::pair<std::string, bool>> options;
        std::string lit;
        char pressed;
        int reported;
    };
    const Case cases[] = {
        {{{"Examine the room", true}, {"Talk", true}, {"Move", true}, {"Present evidence", true}},
         "ETMP",
         'P',
         3},
        {{{"Examine", true}, {"Talk / Move", true}}, "ETM-", 'M', 1},
        {{{"Examine", true}, {"Talk / Move", true}}, "ETM-", 'T', 1},
        {{{"Examine", true},
          {"Talk", true},
          {"Move", true},
          {"Present", true},
          {"Talk again", true}},
         "ETMP",
         'T',
         1},
        {{{"Examine", true}, {"Talk", true}, {"Move", false}}, "ET--", 'E', 0},
        {{{"Examine", true}, {"talk", true}}, "E---", 'E', 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lit + " pressing " + c.pressed);
        // One toolbar serves all the cases, so what the case before reported has to go first.
        reported.clear();
        toolbar->ResolveOptions(Options(c.options), Record());
        EXPECT_EQ(Lit(), c.lit);
        ButtonFor(c.pressed)->Press();
        // The second press must add nothing: the expected vector holds one index, so a repeated
        // report would fail the comparison.
        ButtonFor(c.pressed)->Press();
        EXPECT_EQ(reported, std::vector<int>{c.reported});
    }
}

TEST_F(NPCToolbarTest, TheChoiceClosesTheToolbar) {
    toolbar->ResolveOptions(Options({{"Talk", true}}), Record());
    toolbar->talkButton->Press();
    Step(2);
    EXPECT_EQ(loader->GetGUIElement(GUILoader::NPC_TOOLBAR), nullptr);
}

// The hubs of tests/fixtures/choices under the automated playthrough, with test commands that
// open the toolbar and the topics in Hub.yarn and tell that the location's act is done.
struct HubWalkTest : ChoiceTest {
    void SetUp() override {
        ChoiceTest::SetUp();
        // No test of this fixture presses a button; under these flags the menus choose for
        // themselves.
        AutomatedTester::ForceFlags(true, false);
        state->location = "Test Hall";
    }
    void AddTestCommands() {
        script::Dialogue& dialogue = runner->GetDialogue();
        dialogue.AddCommand("OpenNPC",
                            [this] { NPCToolbar::instance = Open<NPCToolbar>("NPC Toolbar"); });
        dialogue.AddCommand("OpenTalk", [this] { Open<TalkOptionGUI>("Talk Options"); });
        dialogue.AddCommand("ActDone", [this] { state->autoNPCActDone = true; });
    }
    void Walk(const std::string& script = "Hub.yarn") {
        // The script comes before the commands, so that they are added to the dialogue the runner
        // holds once the script is in use.
        UseScript(script);
        AddTestCommands();
        runner->StartDialogue("Main");
        // The limit of 1200 steps makes a script that never ends fail at the expectation below
        // instead of hanging the run.
        for (int i = 0; i < 60 * 20 && runner->IsDialogueRunning(); ++i)
            Step();
        EXPECT_FALSE(runner->IsDialogueRunning());
    }
};

TEST_F(HubWalkTest, WithAnOccupantTheWalkExaminesTalksThroughTheTopicsPresentsAndMoves) {
    state->OverrideOccupant("Test Hall", "Maid", "normal");
    Walk();
    using C = std::vector<std::pair<std::string, int>>;
    // Read in order: examine (0), talk (1) and topic 0, talk again and topic 1, present (3), and
    // move (2) last, since moving ends the visit. The toolbar is opened anew for each of its
    // entries.
    EXPECT_EQ(choices, (C{{"NPCToolbar", 0},
                          {"NPCToolbar", 1},
                          {"TalkOptionGUI", 0},
                          {"NPCToolbar", 1},
                          {"TalkOptionGUI", 1},
                          {"NPCToolbar", 3},
                          {"NPCToolbar", 2}}));
    // A seen topic is kept under location, occupant and the topic's text, and the suffix in
    // brackets is part of that text.
    EXPECT_TRUE(state->IsConvoSeen("Test Hall", "Maid", "Alibi"));
    EXPECT_TRUE(state->IsConvoSeen("Test Hall", "Maid", "Knife (ARGUMENT)"));
    EXPECT_FALSE(state->autoLocInit) << "the next location starts its walk afresh";
}

TEST_F(HubWalkTest, WithoutAnOccupantTheWalkExaminesAndMoves) {
    Walk();
    using C = std::vector<std::pair<std::string, int>>;
    // With nobody to talk to or to show evidence to, indices 1 and 3 drop out and only examine and
    // move remain.
    EXPECT_EQ(choices, (C{{"NPCToolbar", 0}, {"NPCToolbar", 2}}));
}

TEST_F(HubWalkTest, AStepOutsideTheWalkInTheRecordStartsTheLocationsWalkAgain) {
    // One value above the walk's steps, one below, and the largest 32-bit int, for which adding
    // one before a range check would overflow. Each has to give the same walk as a fresh start.
    for (int step : {4, -1, 2147483647}) {
        SCOPED_TRACE(step);
        choices.clear();
        // As a damaged save leaves it: the walk at this location under way, at no step it has.
        state->autoLocInit = true;
        state->autoNPCIndex = step;
        Walk();
        using C = std::vector<std::pair<std::string, int>>;
        EXPECT_EQ(choices, (C{{"NPCToolbar", 0}, {"NPCToolbar", 2}}));
    }
}

TEST_F(HubWalkTest, TheScriptCommandsOpenTheToolbarTheTopicsAndTheQuestionOfTheWalk) {
    state->OverrideOccupant("Test Hall", "Maid", "normal");
    Walk("StoryHub.yarn");
    using C = std::vector<std::pair<std::string, int>>;
    // The same seven choices as in the walk with an occupant, followed by the answer 0 to the
    // question this script asks at the end.
    EXPECT_EQ(choices, (C{{"NPCToolbar", 0},
                          {"NPCToolbar", 1},
                          {"TalkOptionGUI", 0},
                          {"NPCToolbar", 1},
                          {"TalkOptionGUI", 1},
                          {"NPCToolbar", 3},
                          {"NPCToolbar", 2},
                          {"ConfirmationGUI", 0}}));
    // The counter is static and outlives the menus, so a menu that failed to release its hold
    // would show here as a value above zero.
    EXPECT_EQ(DialogueGUI::progressBlock, 0);
}

} // namespace
