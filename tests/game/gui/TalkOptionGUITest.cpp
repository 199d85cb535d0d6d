/*
 * Checks how the talk menu lays topics out on its buttons, marks those already asked, reports the
 * pick and lets the automated playthrough choose for itself. The tests hand a topic list to the
 * view, press a button or step frames, then read the reported indices and the conversations
 * recorded in the game state. That state lives on when the menu is opened again, so an earlier
 * pick can show up as a mark later.
 */
#include "game/support/ChoiceTestSupport.h"

#include "engine/core/Object.h"
#include "engine/gui/Button.h"
#include "engine/gui/Text.h"
#include "game/dialogue/DialogueOptionButton.h"
#include "game/gui/TalkOptionGUI.h"

using namespace corvane;
using namespace corvane::game;
using namespace corvane::game::testing;

namespace {

constexpr int ITALIC = 2;

struct TalkOptionGUITest : ChoiceTest {
    TalkOptionGUI* talk = nullptr;
    void SetUp() override {
        ChoiceTest::SetUp();
        talk = Open<TalkOptionGUI>("Talk Options");
        ASSERT_TRUE(talk);
        // The tests index slots 0 to 2 directly, and Slot() does no bounds check of its own.
        ASSERT_GE(talk->buttons.size(), 3u);
        state->location = "Hall";
    }
    DialogueOptionButton& Slot(size_t b) { return *talk->buttons[b]; }
    bool Shown(size_t b) { return Slot(b).GetObject()->ActiveSelf(); }
    bool Checked(size_t b) { return Slot(b).checkmark->ActiveSelf(); }
    std::string Label(size_t b) { return Slot(b).textModule->GetText(); }
    /// Offers the topics and picks the one on button `b`.
    void Choose(const std::vector<std::pair<std::string, bool>>& topics, size_t b) {
        talk->ResolveOptions(Options(topics), Record());
        Slot(b).button->Press();
    }
    // Opens the view again and reassigns talk. Slots have to be reached through the new pointer,
    // not through references kept from before.
    void Reopen() {
        Step(2);
        talk = Open<TalkOptionGUI>("Talk Options");
    }
};

TEST_F(TalkOptionGUITest, TopicsSeenHereCarryTheMarkExceptTheLastAndArguments) {
    const std::vector<std::pair<std::string, bool>> topics{
        {"Alibi", true}, {"Knife (ARGUMENT)", true}, {"Back", true}};
    Choose(topics, 0);
    Reopen();
    Choose(topics, 1);
    Reopen();
    talk->ResolveOptions(Options(topics), Record());
    EXPECT_TRUE(state->IsConvoSeen("Hall", "", "Knife (ARGUMENT)"));
    // Both picked topics turn italic, but the one with "(ARGUMENT)" in its name gets no checkmark
    // even though it is recorded as seen. Back was not picked and stays plain.
    EXPECT_EQ((std::vector<bool>{Checked(0), Checked(1), Checked(2)}),
              (std::vector<bool>{true, false, false}));
    EXPECT_EQ((std::vector<int>{Slot(0).textModule->Style(), Slot(1).textModule->Style(),
                                Slot(2).textModule->Style()}),
              (std::vector<int>{ITALIC, ITALIC, 0}));
    EXPECT_EQ(Label(2), "Back");
    for (size_t b = 3; b < talk->buttons.size(); ++b)
        EXPECT_FALSE(Shown(b)) << b;
}

TEST_F(TalkOptionGUITest, AMarkBelongsToItsLocationAndOccupant) {
    const std::vector<std::pair<std::string, bool>> topics{{"Alibi", true}, {"Back", true}};
    Choose(topics, 0);
    struct Case {
        const char* location;
        const char* occupant; // nullptr: no override
        bool checked;
    };
    // The cases share one game state and the occupant override is not undone, so the case with the
    // Maid has to come last. The topic was asked in Hall with no override, and only that
    // combination shows the mark.
    const Case cases[] = {
        {"Hall", nullptr, true}, {"Garden", nullptr, false}, {"Hall", "Maid", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.location) +
                     (c.occupant ? " with " + std::string(c.occupant) : ""));
        Reopen();
        state->location = c.location;
        if (c.occupant)
            state->OverrideOccupant(c.location, c.occupant, "normal");
        talk->ResolveOptions(Options(topics), Record());
        EXPECT_EQ(Checked(0), c.checked);
    }
}

TEST_F(TalkOptionGUITest, AnUnavailableTopicTakesNoButton) {
    // Available topics fill the buttons without a gap: A goes to button 0, C to button 1, and
    // button 2 is hidden.
    talk->ResolveOptions(Options({{"A", true}, {"B", false}, {"C", true}}), Record());
    EXPECT_EQ(Label(0), "A");
    EXPECT_EQ(Label(1), "C");
    EXPECT_FALSE(Shown(2));
    Slot(1).button->Press();
    Slot(0).button->Press();
    // The reported number is the position in the offered list, not the button: C sits on button 1
    // but is option 2. The later press on A is ignored and does not mark it as seen.
    EXPECT_EQ(reported, std::vector<int>{2});
    EXPECT_TRUE(state->IsConvoSeen("Hall", "", "C"));
    EXPECT_FALSE(state->IsConvoSeen("Hall", "", "A"));
}

TEST_F(TalkOptionGUITest, TheAutomatedWalkAsksEachAvailableTopicThenTakesTheWayBack) {
    AutomatedTester::ForceFlags(true, false);
    const std::vector<std::pair<std::string, bool>> topics{
        {"Alibi", true}, {"Hidden", false}, {"Knife", true}, {"Back", true}};
    std::vector<bool> done;
    for (int visit = 0; visit < 3; ++visit) {
        // No button is pressed here; under the forced flag the view makes the choice itself once
        // enough frames have passed.
        talk->ResolveOps(Options(topics), Record());
        Step(31);
        done.push_back(state->autoNPCTalkDone);
        Reopen();
    }
    // Visit one takes Alibi (0), visit two Knife (2), visit three Back (3); the unavailable option
    // 1 is passed over. The done flag is already true on visit two, when the last topic is asked,
    // not only on the way out.
    EXPECT_EQ(reported, (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(done, (std::vector<bool>{false, true, true}));
}

} // namespace
