// The thought view: four slots that take thoughts in turn, fade them in and out and let them
// drift, the character focus fade behind them, and the unloading of every thought.

#include "game/support/TrialTestSupport.h"

#include "engine/core/Object.h"
#include "engine/gui/Text.h"
#include "game/dialogue/Axiom.h"
#include "game/effects/FadeModule.h"
#include "game/trial/ThoughtTestimonyGUI.h"

namespace corvane::game::testing {
namespace {

// Shows thoughts and steps frames to follow their alpha, their drift and the darkening behind the
// characters. ShowThought loads a view when there is none, writes into the slot named by the
// static alt, moves alt on by one modulo four and fades out the thought before it. UnloadAll lets
// go of the instance at once but leaves the old view alive until its fade ends, so two views can
// exist for a while. Tests that outlast an unload therefore hold their own reference to the view.
class ThoughtViewTest : public TrialTest {
protected:
    void SetUp() override {
        TrialTest::SetUp();
        // The slot counter is static and outlives a view, so without this reset the slots would
        // depend on which test ran before.
        ThoughtTestimonyGUI::alt = 0;
    }
    ThoughtTestimonyGUI* View() { return ThoughtTestimonyGUI::instance.Get(); }
    float Alpha(ThoughtTestimonyGUI* view, int slot) {
        return view->textModules[static_cast<size_t>(slot)]->GetColour().a;
    }
    float X(ThoughtTestimonyGUI* view, int slot) {
        return view->textModules[static_cast<size_t>(slot)]->GetObject()->WorldPosition().x;
    }
    float Focus() { return CharacterFocusFade::instance->GetAlpha(); }
};

TEST_F(ThoughtViewTest, TheFirstThoughtDarkensTheStageAndLaterOnesStartNoFurtherFade) {
    ThoughtTestimonyGUI::ShowThought("One");
    ASSERT_NE(View(), nullptr);
    Step(30);
    // Thirty frames, half a second, are enough for the cover to reach full strength.
    EXPECT_FLOAT_EQ(Focus(), 1);
    // Were a second thought to start a fade, the cover would climb back from here.
    CharacterFocusFade::instance->SetAlpha(0.3f);
    ThoughtTestimonyGUI::ShowThought("Two");
    Step(30);
    EXPECT_FLOAT_EQ(Focus(), 0.3f);
}

TEST_F(ThoughtViewTest, FiveThoughtsInFourSlotsPutTheFifthInTheFirstAndFadeOutTheFourth) {
    for (const char* text : {"A", "B", "C", "D"}) {
        ThoughtTestimonyGUI::ShowThought(text);
        // Forty frames let each fade finish before the next thought, so the alphas below are end
        // values.
        Step(40);
    }
    ThoughtTestimonyGUI* view = View();
    EXPECT_FLOAT_EQ(Alpha(view, 3), 0.8f) << "the newest thought stands at the target alpha";
    EXPECT_FLOAT_EQ(Alpha(view, 2), 0) << "the one before it has faded out";
    ThoughtTestimonyGUI::ShowThought("E");
    EXPECT_EQ(view->textModules[0]->GetText(), "E");
    // The fifth thought wraps round to slot 0, and alt already names slot 1 for the next one.
    EXPECT_EQ(ThoughtTestimonyGUI::alt, 1);
    // Ten frames in, both fades are still under way: E is rising in slot 0 while D falls in slot
    // 3.
    Step(10);
    EXPECT_GT(Alpha(view, 0), 0);
    EXPECT_LT(Alpha(view, 3), 0.8f);
    Step(30);
    EXPECT_FLOAT_EQ(Alpha(view, 0), 0.8f);
    EXPECT_FLOAT_EQ(Alpha(view, 3), 0);
    EXPECT_EQ(EventsOf("thought").size(), 5u);
}

TEST_F(ThoughtViewTest, SlotsDriftRightOrLeftByTheirPlaceAndKeepDriftingWhileTheyFade) {
    for (const char* text : {"A", "B"})
        ThoughtTestimonyGUI::ShowThought(text);
    ThoughtTestimonyGUI* view = View();
    const float x0 = X(view, 0), x1 = X(view, 1);
    Step(30);
    // 60 units a second for half a second, give or take the frame each drift started in.
    EXPECT_NEAR(X(view, 0) - x0, 30, 1.01f);
    EXPECT_NEAR(X(view, 1) - x1, -30, 1.01f);
    EXPECT_FLOAT_EQ(Alpha(view, 0), 0) << "slot 0 faded out when B came, yet drifts on";
    // With the two drifts above, slots 0 and 3 go right and slots 1 and 2 go left.
    EXPECT_EQ(ThoughtTestimonyGUI::Direction(2), -1);
    EXPECT_EQ(ThoughtTestimonyGUI::Direction(3), 1);
}

TEST_F(ThoughtViewTest, QuoteAndItalicMarksAreWrittenOut) {
    ThoughtTestimonyGUI::ShowThought("[q]Run[q], he said, [i]now[/i]");
    EXPECT_EQ(View()->textModules[0]->GetText(), "\"Run\", he said, <i>now</i>");
    EXPECT_EQ(EventsOf("thought"), Names{R"({"text":"\"Run\", he said, <i>now</i>"})"});
}

TEST_F(ThoughtViewTest, UnloadingFadesEveryThoughtOutAndDestroysTheViewWhenTheyReachZero) {
    for (const char* text : {"A", "B", "C"})
        ThoughtTestimonyGUI::ShowThought(text);
    Step(30);
    // The accessor is null as soon as the unload starts, so this reference is the way to watch the
    // old view fade, and it turns false when the view is destroyed.
    Ref<ThoughtTestimonyGUI> view(View());
    view->UnloadAll();
    EXPECT_EQ(View(), nullptr) << "the instance is none at once";
    Step(10);
    ASSERT_TRUE(view);
    EXPECT_GT(Alpha(view.Get(), 2), 0);
    // Frame 29 of 30: the slots are already at zero but the view still exists. The single step
    // below reaches half a second and destroys it.
    Step(19);
    ASSERT_TRUE(view);
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_FLOAT_EQ(Alpha(view.Get(), slot), 0);
    Step(1);
    EXPECT_FALSE(view) << "destroyed after 1 / alphaSpeed seconds";
    EXPECT_FLOAT_EQ(Focus(), 0);
}

TEST_F(ThoughtViewTest, AThoughtDuringTheFadeOutLoadsASecondViewAndTheSlotCountGoesOn) {
    for (const char* text : {"A", "B"})
        ThoughtTestimonyGUI::ShowThought(text);
    Step(5);
    Ref<ThoughtTestimonyGUI> first(View());
    first->UnloadAll();
    Step(10);
    ThoughtTestimonyGUI::ShowThought("C");
    Ref<ThoughtTestimonyGUI> second(View());
    ASSERT_TRUE(second);
    EXPECT_NE(second.Get(), first.Get());
    // A and B took slots 0 and 1, and alt is not reset with the new view, so C goes into slot 2.
    EXPECT_EQ(second->textModules[2]->GetText(), "C") << "the slot after the last one used";
    // Ten frames before C and twenty after make the thirty that the first view needs to go.
    Step(20);
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
    Step(20);
    // The old view lifts the cover while the new one darkens it. Forty frames after C both are
    // done, and the darkening must be what remains.
    EXPECT_FLOAT_EQ(Focus(), 1) << "the new view's darkening outlasts the old one's lifting";
}

TEST_F(ThoughtViewTest, HidingTheDialogueUnloadsTheThoughtsUnlessItKeepsThem) {
    ThoughtTestimonyGUI::ShowThought("A");
    Axiom::SetDialogueActive(true, true);
    EXPECT_NE(View(), nullptr);
    // The second argument keeps the thoughts when the dialogue is hidden; with false, hiding
    // unloads them.
    Axiom::SetDialogueActive(false, true);
    EXPECT_NE(View(), nullptr);
    Axiom::SetDialogueActive(false, false);
    EXPECT_EQ(View(), nullptr);
}

} // namespace
} // namespace corvane::game::testing
