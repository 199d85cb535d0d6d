// Arguments: the health bars that "StartArgument" opens, the hits of "DamageEnemy" and
// "DamageSelf" with the scores they write for the script, the bar animation, the end of an
// argument and the opponent's profile.

#include "game/support/TrialTestSupport.h"

#include "engine/core/Object.h"
#include "engine/gui/AlphaGroup.h"
#include "engine/gui/Button.h"
#include "engine/gui/Image.h"
#include "engine/gui/Text.h"
#include "game/effects/ScreenShaker.h"
#include "game/trial/ArgumentHealthBars.h"
#include "game/trial/ArgumentProfile.h"
#include "game/trial/GUIBar.h"

namespace corvane::game::testing {
namespace {

// Adds to the trial game a lookup of the health bars and a loop that waits for recorded lines, so
// most tests need not know how many frames a hit takes.
class ArgumentTest : public TrialTest {
protected:
    // Looks the element up at each call, so the result turns null once the argument has closed its
    // bars.
    ArgumentHealthBars* Bars() { return Live<ArgumentHealthBars>(GUILoader::ARGUMENT_HP); }
    // Steps until the dialogue has reached `count` lines; returns the frames it took.
    int StepUntilLines(size_t count, int limit = 200) {
        int frames = 0;
        // The limit keeps a stalled script from hanging the test; the caller's expectations on the
        // lines then fail instead.
        while (lines.texts.size() < count && frames < limit) {
            Step();
            ++frames;
        }
        return frames;
    }
};

TEST_F(ArgumentTest, EveryHitWritesBothScoresForTheScriptOnceItsBarHasMoved) {
    runner->StartDialogue("Duel");
    ASSERT_NE(Bars(), nullptr);
    EXPECT_EQ(Bars()->enemyName->GetText(), "Victor");
    // The duel opens at 3 against 5. Four hits take the enemy to 2, 1, 0 and -1, and one takes the
    // player to 4, which with the opening and closing lines makes seven.
    StepUntilLines(7, 600);
    // Points go below zero; the bar then stays empty.
    EXPECT_EQ(lines.texts, (Names{"Opened 3 5.", "Hit 2 5.", "Hit 1 5.", "Hit 0 5.", "Hit -1 5.",
                                  "Self -1 4.", "Done."}));
    EXPECT_EQ(EventsOf("health"), (Names{R"({"enemy":2,"player":5})", R"({"enemy":1,"player":5})",
                                         R"({"enemy":0,"player":5})", R"({"enemy":-1,"player":5})",
                                         R"({"enemy":-1,"player":4})"}));
    EXPECT_EQ(Sounds("Argument Success"), 4);
    EXPECT_EQ(Sounds("Argument Failure"), 1);
    // The scores also have to stand in the game state, because that is where the script's
    // variables live.
    EXPECT_EQ(state().GetFloat("$enemyhp"), -1);
    EXPECT_EQ(state().GetFloat("$playerhp"), 4);
    Step(2);
    EXPECT_EQ(Bars(), nullptr) << "the end of the argument takes the bars away";
}

TEST_F(ArgumentTest, AHitTakesTheBarsFifthOfASecondAndOneFrameAndEndsOnTheExactFill) {
    runner->StartDialogue("Duel");
    Ref<ArgumentHealthBars> bars(Bars());
    GUIBar* enemy = bars->enemyHealthBar.Get();
    // The hit started with the first frame after the opening line; its first step moved the bar.
    Step(1);
    EXPECT_LT(enemy->Fill(), 1);
    // The first hit goes from 3 to 2 points of 3, so its final fill is 2/3. A value strictly
    // between that and 1 shows the bar moving gradually rather than jumping.
    EXPECT_GT(enemy->Fill(), 2.0f / 3);
    EXPECT_TRUE(ScreenShaker::instance->shaking);
    // Eleven more steps of the bar (0.2 s in all), the frame after its last step, and the
    // command's own frame.
    EXPECT_EQ(StepUntilLines(2), 13);
    EXPECT_FLOAT_EQ(bars->playerHealthBar->Fill(), 1) << "the template's fill, untouched";
    StepUntilLines(5, 200);
    // By the fifth line the enemy stands at -1, and the fill has stopped at the lower bound.
    EXPECT_FLOAT_EQ(enemy->Fill(), 0);
    StepUntilLines(6, 200);
    // Four of five points are left, and 4 / 5 is 0.8.
    EXPECT_FLOAT_EQ(bars->playerHealthBar->Fill(), 0.8f);
}

TEST_F(ArgumentTest, UnderTheAutomatedPlaythroughThePlayerLosesNoPointButTheHitStillShows) {
    // Set before the dialogue starts so that the whole duel runs under it; TearDown clears the
    // flags again for the next test.
    AutomatedTester::ForceFlags(true, false);
    runner->StartDialogue("Duel");
    StepUntilLines(7, 600);
    // Index 5 is the line after the player's hit, which reads "Self -1 4." in an ordinary run.
    EXPECT_EQ(lines.texts[5], "Self -1 5.");
    EXPECT_EQ(Sounds("Argument Failure"), 1);
    EXPECT_EQ(EventsOf("health").back(), R"({"enemy":-1,"player":5})");
}

TEST_F(ArgumentTest, ANewArgumentRemovesTheBarsOfTheLastAndStartsAfresh) {
    runner->StartDialogue("Restart");
    StepUntilLines(1, 200);
    EXPECT_EQ(lines.texts, Names{"Again 2 5."});
    ArgumentHealthBars* bars = Bars();
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->enemyName->GetText(), "Dorian");
    EXPECT_FLOAT_EQ(bars->enemyHealthBar->Fill(), 1);
    // A single close event means that the first bars were removed while the second ones are still
    // open.
    EXPECT_EQ(EventsOf("gui-close"), Names{R"({"name":"Argument HP"})"});
}

TEST_F(ArgumentTest, AnArgumentWhoseBarsAreGoneAfterALoadScoresOnTheSavedPoints) {
    // Loading a game saved during an argument brings back the script and its variables but not
    // the bars; the remaining hits and the end must still go as they would have.
    GameStateHandler::instance->SetValue("$playerhp", 5.0f);
    // One point left for the enemy and five for the player: the hit leads to 0 and the player's
    // own hit to 4. Having these variables is what sets this case apart from the stray commands
    // tested below, where the test sets no scores and an error is expected.
    GameStateHandler::instance->SetValue("$enemyhp", 1.0f);
    runner->StartDialogue("AfterLoad");
    StepUntilLines(3, 200);
    EXPECT_EQ(lines.texts, (Names{"Hit 0 5.", "Self 0 4.", "Done."}));
    EXPECT_TRUE(EventsOf("error").empty());
    EXPECT_EQ(Sounds("Argument Success"), 1);
    EXPECT_EQ(Sounds("Argument Failure"), 1);
    EXPECT_EQ(EventsOf("health"),
              (Names{R"({"enemy":0,"player":5})", R"({"enemy":0,"player":4})"}));
}

TEST_F(ArgumentTest, AHitOrAnEndWithoutAnArgumentIsReportedWithItsPlaceAndTheScriptGoesOn) {
    struct Case {
        const char* node;
        const char* message;
        Names lines;
    };
    const Case cases[] = {
        {"StrayDamage", "DamageEnemy: no argument is open", {"Before.", "After."}},
        {"StrayEnd", "EndArgument: no argument is open", {"After."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        // Both recordings are emptied so that each case is judged on its own output, since the
        // cases share one running game.
        lines.texts.clear();
        events.clear();
        runner->StartDialogue(c.node);
        Step(4);
        EXPECT_EQ(lines.texts, c.lines);
        const Names errors = EventsOf("error");
        // Fatal, because the checks below index the first error.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
        // The events are kept as JSON text, in which quotes inside a message are escaped, so the
        // search text needs a backslash before each quote around the node's name.
        EXPECT_NE(errors[0].find(std::string("node \\\"") + c.node + "\\\""), std::string::npos)
            << errors[0];
        EXPECT_NE(errors[0].find("Trial.yarn:"), std::string::npos) << errors[0];
        // A stray hit must not write a score either.
        EXPECT_TRUE(EventsOf("health").empty());
    }
}

TEST_F(ArgumentTest, TheBarClampsItsFillAndEasesToTheExactTarget) {
    // Loaded directly through the loader, so no script command moves the bar while the test sets
    // it.
    auto* bars = loader->LoadGUIElement<ArgumentHealthBars>(GUILoader::ARGUMENT_HP);
    GUIBar* bar = bars->playerHealthBar.Get();
    struct Case {
        float current, max, fill;
    };
    // 3 of 2 would be 1.5 and is cut to 1, -1 of 5 would be negative and is cut to 0, and 2 of 5
    // lies in range and stays 0.4.
    for (const Case& c : {Case{3, 2, 1}, Case{-1, 5, 0}, Case{2, 5, 0.4f}}) {
        bar->SetFill(c.current, c.max);
        EXPECT_FLOAT_EQ(bar->Fill(), c.fill);
    }
    // The animation starts from the current fill, so the bar is made full first; the target of 2
    // out of 4 is then 0.5.
    bar->SetFill(4, 4);
    SequenceHandle fill = bar->StartSequence(bar->AnimateFill(2, 4));
    // The sequence takes its first step when it is started, which is why five frames make six
    // steps. Half way from 1 to 0.5 is 0.75.
    Step(5); // six steps of twelve: half way along the curve
    EXPECT_NEAR(bar->Fill(), 0.75f, 1e-3f);
    // Six more frames bring the twelfth and last step, which must land on the target without
    // rounding drift.
    Step(6);
    EXPECT_FLOAT_EQ(bar->Fill(), 0.5f);
    EXPECT_TRUE(fill.IsRunning()) << "the last step is followed by one frame";
    Step(1);
    EXPECT_FALSE(fill.IsRunning());
}

TEST_F(ArgumentTest, TheProfileFoldsOpenAndShutAndBrightensUnderThePointer) {
    runner->StartDialogue("Profile");
    Step(2);
    ASSERT_EQ(lines.texts, Names{"Shown."});
    auto* profile = Live<ArgumentProfile>(GUILoader::ARGUE_PROFILE);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->profileDesc->GetText(), "Proud.\nCareful.");
    EXPECT_FALSE(profile->profileDesc->GetObject()->ActiveSelf());
    EXPECT_FLOAT_EQ(profile->cGroup->Alpha(), 0.5f);

    // The pointer handlers are called directly with empty event data, so the test depends on no
    // pointer position or layout.
    profile->OnPointerEnter({});
    EXPECT_FLOAT_EQ(profile->cGroup->Alpha(), 1);
    profile->OnPointerExit({});
    EXPECT_FLOAT_EQ(profile->cGroup->Alpha(), 0.5f);

    // The button sits on the same object as the profile, and pressing it toggles the fold.
    Button* button = profile->GetObject()->GetComponent<Button>();
    button->Press();
    EXPECT_TRUE(profile->expanded);
    EXPECT_TRUE(profile->profileDesc->GetObject()->ActiveSelf());
    EXPECT_FLOAT_EQ(profile->arrowRotation, -90);
    EXPECT_EQ(profile->expandArrow->Sprite().path, "Art/Arrow Open");
    // The second press has to undo everything the first one changed: the flag, the description,
    // the arrow's rotation and its sprite.
    button->Press();
    EXPECT_FALSE(profile->expanded);
    EXPECT_FALSE(profile->profileDesc->GetObject()->ActiveSelf());
    EXPECT_FLOAT_EQ(profile->arrowRotation, 0);
    EXPECT_EQ(profile->expandArrow->Sprite().path, "Art/Arrow");
}

TEST_F(ArgumentTest, UnloadingTheProfileRemovesItAndASecondUnloadIsReported) {
    runner->StartDialogue("Profile");
    // Seventy frames are a little over a second, enough for the node to reach its last line.
    Step(70);
    EXPECT_EQ(Live<ArgumentProfile>(GUILoader::ARGUE_PROFILE), nullptr);
    // "After." shows that the script goes on past the second unload, which finds nothing to
    // remove.
    EXPECT_EQ(lines.texts, (Names{"Shown.", "Gone.", "After."}));
    const Names errors = EventsOf("error");
    // Exactly one error, so the first unload, which did find the profile, reported none.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("UnloadArgueProfile: no argument profile is on screen"),
              std::string::npos);
}

} // namespace
} // namespace corvane::game::testing
