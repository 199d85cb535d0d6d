/*
 * Plays short dialogue scripts that open the examination map, presses the map's buttons and checks
 * which options are chosen and which spots are marked as seen. Most tests call ExamineHall, which
 * loads the hall, opens its map and offers the given options on it. They then read the results
 * from the list of chosen options, the buttons and icons of the map, or the game state. The map
 * exists only from the Examine command until EndExamine, so the helpers that look up its parts
 * need an examination in progress.
 */
#include "game/support/LocationTestSupport.h"

#include "engine/gui/AlphaGroup.h"
#include "engine/gui/Button.h"
#include "engine/gui/Image.h"
#include "game/dialogue/YarnOptionViewGUI.h"
#include "game/stage/ExaminationMap.h"

#include <limits>

using namespace corvane;
using namespace corvane::game;
using namespace corvane::game::testing;

namespace {

// The hall's map has the spots Vase, Window (tag "window") and an inactive Clock, a back button,
// a detect magic button and an overlay.
struct ExaminationMapTest : LocationWorld {
    // Null while no map is open. The helpers below go through it on each call and keep no
    // pointers, so they reach the right map after one has been closed and another opened.
    ExaminationMap* map() { return display().currentMap.Get(); }
    Object* Part(const char* name) { return map()->GetObject()->Find(name); }
    Button* ButtonOf(const char* name) { return Part(name)->GetComponent<Button>(); }
    std::string Icon(const char* name) { return Part(name)->GetComponent<Image>()->Sprite().path; }
    float GroupAlpha(const char* name) { return Part(name)->GetComponent<AlphaGroup>()->Alpha(); }

    /// Examines the hall and waits the half second until the options reach the map.
    void ExamineHall(const std::string& options, const std::string& before = "") {
        // The text closes the node that Play began and opens one titled Map. Options that end in a
        // jump to Map are therefore offered again without loading the hall anew. The commands in
        // before run ahead of all this.
        Play(before +
             "<<LoadLocation Hall false>>\n<<Examine>>\n<<jump Map>>\n===\ntitle: Map\n---\n" +
             options);
        // Leaving the occupied hall for itself first waits for its occupant to fade.
        for (int i = 0; i < 20 && !map(); ++i)
            Step();
        ASSERT_NE(map(), nullptr);
        Step(30);
    }
};

// Option 0 names two spots, and after its line falls through to the final jump, which offers the
// options again. Back ends the examination and stops before that jump, which is the way out of the
// loop.
const char* const LOOPED_MAP =
    "-> Vase|Window\n    Looked.\n-> Back\n    <<EndExamine>>\n    Left.\n"
    "    <<stop>>\n<<jump Map>>";

TEST_F(ExaminationMapTest, ExamineShowsTheMapAsTheOptionViewAfterHalfASecond) {
    Play("<<LoadLocation Hall false>>\n<<Examine>>\nExamining.");
    ASSERT_NE(map(), nullptr);
    EXPECT_EQ(OptionHandler::instance->activeOptionView.Get(), map());
    EXPECT_EQ(map()->GetObject()->Parent(), display().GetObject());
    // StepUntilLine returns the number of frames it took: half a second at sixty a second is 30.
    EXPECT_EQ(StepUntilLine("Examining."), 30);
}

// Ending an examination where none was begun must be harmless. A second Examine must keep the
// existing map, since another would lie over it as a second child of the display.
TEST_F(ExaminationMapTest, ExaminingAgainKeepsTheOneMapAndEndingWithoutAMapDoesNothing) {
    Play("<<LoadLocation Garden false>>\n<<EndExamine>>\nNo map.");
    EXPECT_TRUE(Saw("No map."));
    EXPECT_EQ(display().GetObject()->ChildCount(), 0u);
    Play("<<LoadLocation Hall false>>\n<<Examine>>\n<<Examine>>\nTwice.");
    StepUntilLine("Twice.");
    EXPECT_EQ(display().GetObject()->ChildCount(), 1u);
}

// Both spots lead to option 0, so the choice alone cannot tell which was clicked, and the mark has
// to come from the spot. It is stored under the spot's own tag "window", although the option
// spells it "Window".
TEST_F(ExaminationMapTest, AnOptionWithTwoTagsEnablesBothSpotsAndMarksOnlyTheClickedOne) {
    ExamineHall(LOOPED_MAP);
    EXPECT_TRUE(ButtonOf("Vase")->Interactable());
    EXPECT_TRUE(ButtonOf("Window")->Interactable());
    EXPECT_FALSE(ButtonOf("Clock")->Interactable());
    ButtonOf("Window")->Press();
    EXPECT_TRUE(Saw("Looked."));
    EXPECT_EQ(chosen, (std::vector<int>{0}));
    EXPECT_TRUE(state().IsExamineSeen("Hall", "", "window"));
    EXPECT_FALSE(state().IsExamineSeen("Hall", "", "Vase"));
    // Offered again: the examined spot shows its examined icon, the other its own.
    EXPECT_EQ(Icon("Window"), "Art/Spot Seen");
    EXPECT_EQ(Icon("Vase"), "Art/Spot");
}

// All three options belong to one node, so a second press that got through would show up as
// another entry in chosen.
TEST_F(ExaminationMapTest, AChoiceTurnsEveryControlOffUntilTheNextOptions) {
    ExamineHall("-> Vase\n    Looked.\n-> Clock\n    Ticked.\n-> Back\n    Left.\n");
    EXPECT_EQ(GroupAlpha("Back"), 1.0f);
    EXPECT_TRUE(ButtonOf("Back")->Interactable());
    ButtonOf("Vase")->Press();
    ButtonOf("Back")->Press(); // ignored: off since the choice
    EXPECT_EQ(chosen, (std::vector<int>{0}));
    for (const char* spot : {"Vase", "Window", "Clock"})
        EXPECT_FALSE(ButtonOf(spot)->Interactable()) << spot;
    EXPECT_EQ(GroupAlpha("Back"), 0.0f);
    EXPECT_EQ(GroupAlpha("Detect"), 0.0f);
    EXPECT_FALSE(ButtonOf("Back")->Interactable());
}

// Detect magic is unlocked here, so what keeps its button off is the missing Back option.
TEST_F(ExaminationMapTest, WithoutABackOptionTheBackAndDetectButtonsStayOff) {
    ExamineHall("-> Vase\n    Looked.\n", "<<SetDetectMagic true>>\n");
    EXPECT_EQ(GroupAlpha("Back"), 0.0f);
    EXPECT_FALSE(ButtonOf("Back")->Interactable());
    ButtonOf("Vase")->Press();
    EXPECT_EQ(GroupAlpha("Back"), 0.0f);
    EXPECT_EQ(GroupAlpha("Detect"), 0.0f);
    EXPECT_FALSE(ButtonOf("Detect")->Interactable());
}

TEST_F(ExaminationMapTest, BackLeavesTheMapAndEndExamineDestroysIt) {
    ExamineHall(LOOPED_MAP);
    ButtonOf("Back")->Press();
    EXPECT_TRUE(Saw("Left."));
    EXPECT_EQ(map(), nullptr);
    // EndExamine clears currentMap at once, but the object leaves the display only with the next
    // frame.
    Step();
    EXPECT_EQ(display().GetObject()->ChildCount(), 0u);
}

TEST_F(ExaminationMapTest, TheDetectMagicButtonExistsOnlyOnceUnlockedAndTogglesTheOverlay) {
    ExamineHall(LOOPED_MAP);
    EXPECT_FALSE(Part("Detect")->ActiveSelf());
    // Closes the first map, so that the next examination builds a new one that takes the unlocked
    // state into account.
    ButtonOf("Back")->Press();
    Step();

    ExamineHall(LOOPED_MAP, "<<SetDetectMagic true>>\n");
    EXPECT_TRUE(Part("Detect")->ActiveSelf());
    EXPECT_FALSE(Part("Overlay")->ActiveSelf());
    ButtonOf("Detect")->Press();
    EXPECT_TRUE(Part("Overlay")->ActiveSelf());
    ButtonOf("Detect")->Press();
    EXPECT_FALSE(Part("Overlay")->ActiveSelf());
}

TEST_F(ExaminationMapTest, MarksBelongToTheOccupantOfTheOverrideSoANewOccupantSeesFreshSpots) {
    ExamineHall(LOOPED_MAP);
    ButtonOf("Vase")->Press();
    EXPECT_EQ(Icon("Vase"), "Art/Spot Seen");
    ButtonOf("Back")->Press();
    Step();

    // Sets the occupant before the hall is examined again, and the marks are kept per location,
    // occupant and tag. The icon is therefore fresh, while the mark made without an occupant stays
    // in the state.
    ExamineHall(LOOPED_MAP, "<<LoadLocation Hall false>>\n<<SetOccupant \"Pip Marlow\" Happy>>\n");
    EXPECT_EQ(Icon("Vase"), "Art/Spot");
    ButtonOf("Vase")->Press();
    EXPECT_TRUE(state().IsExamineSeen("Hall", "Pip Marlow", "Vase"));
    EXPECT_TRUE(state().IsExamineSeen("Hall", "", "Vase"));
}

// Back neither ends the examination nor stops the dialogue here, so all three options return to
// the map and the walk can go round: 0, 1, 2, then 0 again.
TEST_F(ExaminationMapTest, TheAutomatedWalkTakesTheOptionsFromFirstToLastOnePerVisit) {
    AutomatedTester::ForceFlags(true, false);
    ExamineHall("-> Vase\n    One.\n-> Window\n    Two.\n-> Back\n    Three.\n<<jump Map>>");
    Step(30 * 4);
    EXPECT_EQ(chosen, (std::vector<int>{0, 1, 2, 0}));
    // The fifth visit has begun and takes the second option.
    EXPECT_TRUE(state().autoOptionInit);
    EXPECT_EQ(state().autoOptionIndex, 1);
}

TEST_F(ExaminationMapTest, AnyIndexASaveHoldsIsSteppedWithoutOverflowAndWrapsIntoTheOptions) {
    struct Case {
        int saved;
        int chosen;
    };
    // A saved 2147483646 steps to 2147483647, which leaves 1 when divided by 3. The largest int
    // cannot be stepped and starts over at 0. Negative values do too: -5 would step to -4, whose
    // remainder is -1 and no valid option.
    for (const Case& c : {Case{std::numeric_limits<int>::max(), 0},
                          Case{std::numeric_limits<int>::max() - 1, 1}, // 2147483647 % 3
                          Case{std::numeric_limits<int>::min(), 0}, Case{-5, 0}}) {
        AutomatedTester::ForceFlags(true, false);
        // Emptied for each case, so that front() is the first choice made from this saved index.
        chosen.clear();
        // Set together with the index before the map opens, so that the walk carries on from the
        // saved place as it would after loading.
        state().autoOptionInit = true;
        state().autoOptionIndex = c.saved;
        ExamineHall("-> Vase\n    One.\n-> Window\n    Two.\n-> Back\n    Three.\n");
        Step(30);
        ASSERT_FALSE(chosen.empty()) << c.saved;
        EXPECT_EQ(chosen.front(), c.chosen) << c.saved;
    }
}

} // namespace
