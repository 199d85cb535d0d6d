// The psychological profile and the insight gauge: filling in steps, the functions that read
// them, the profile bound to its location, closing and unloading, and fills with nothing open.

#include "game/support/ReasoningTestSupport.h"

#include "game/trial/GUIBar.h"
#include "game/trial/InsightGauge.h"
#include "game/trial/PsychologicalProfile.h"

namespace corvane::game::testing {
namespace {

// Runs dialogue nodes frame by frame and checks the two trial meters from four sides: the live
// element's fill, the game state, the lines spoken, and the logged sounds and events. The points,
// and the place the profile belongs to, live in the state, while the on-screen element can go and
// be loaded again from it. So the tests hide, unload or walk away from a meter and then check what
// the state still holds. Both accessors are null while their element is off screen, which the
// tests use as the sign of a closed meter.
class MeterTest : public ReasoningTest {
protected:
    PsychologicalProfile* Profile() { return Live<PsychologicalProfile>(GUILoader::PSYCH_PROFILE); }
    InsightGauge* Gauge() { return Live<InsightGauge>(GUILoader::INSIGHT_GAUGE); }
    /// Steps until the dialogue has reached `count` lines; the frames it took.
    int StepToLine(size_t count) {
        // The cap of 600 frames, ten seconds at 60 a second, keeps a stalled script from hanging
        // the run. Reaching it raises no failure here; the caller's next check on the lines does
        // that.
        int frames = 0;
        while (lines.texts.size() < count && frames < 600) {
            Step();
            ++frames;
        }
        return frames;
    }
};

TEST_F(MeterTest, EachPointFillsTheProfileInAFifthOfASecondAndAHalfSecondPause) {
    Enter("Hall");
    runner->StartDialogue("Psych");
    // Each point: 12 frames of animation, 30 of pause, then its line (and the next point in
    // the same frame). Sampled in the middle of each pause.
    const float thirds[] = {1 / 3.0f, 2 / 3.0f, 1};
    // One point takes 12 + 30 = 42 frames, so the samples fall at frames 25, 67 and 109, each 13
    // frames into a pause. Changing either duration means choosing 25 and 42 anew.
    for (size_t step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        Step(step == 0 ? 25 : 42);
        ASSERT_NE(Profile(), nullptr);
        EXPECT_FLOAT_EQ(Profile()->progressBar->Fill(), thirds[step]);
        EXPECT_EQ(lines.texts.size(), step) << "the command holds the script while it fills";
    }
    StepToLine(4);
    EXPECT_EQ(lines.texts, (Names{"One False.", "Two False.", "Three True.",
                                  "Wren's Psychological Profile is complete!"}));
    EXPECT_EQ(Sounds("Psych Fill"), 3);
    EXPECT_EQ(Sounds("Psych Complete"), 1);
    EXPECT_EQ(EventsOf("meter"), (Names{R"({"max":3,"name":"Psychological Profile","value":1})",
                                        R"({"max":3,"name":"Psychological Profile","value":2})",
                                        R"({"max":3,"name":"Psychological Profile","value":3})"}));
    EXPECT_EQ(state().psychLocation, "Hall");
}

TEST_F(MeterTest, TheProfileIsOnScreenOnlyAtItsLocationAndComesBackWithItsFill) {
    Enter("Hall");
    Run("PsychOver", 200);
    // The value goes to 5 against a maximum of 3. The record keeps the surplus while the bar stops
    // at 1, as the cases below show.
    EXPECT_EQ(state().psychValue, 5) << "points are not capped";
    EXPECT_EQ(lines.texts, (Names{"Over.", "Hidden."}));
    EXPECT_EQ(Profile(), nullptr) << "HidePsychProfile";

    struct Case {
        const char* location;
        int value;
        bool shown;
        float fill;
    };
    // Order matters, since each case starts from the screen the previous one left. Hall twice in a
    // row tests entering with the profile already up, and the drop from 5 to 1 made in the Garden
    // shows that the fill is read from the state on return.
    const Case cases[] = {
        {"Garden", 5, false, 0}, {"Hall", 5, true, 1},        {"Hall", 5, true, 1},
        {"Garden", 1, false, 0}, {"Hall", 1, true, 1 / 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        state().psychValue = c.value;
        Enter(c.location);
        Step(2);
        ASSERT_EQ(Profile() != nullptr, c.shown);
        if (c.shown) {
            EXPECT_FLOAT_EQ(Profile()->progressBar->Fill(), c.fill);
        }
    }
    // Three openings are expected: the one in PsychOver, the first return to the Hall and the
    // return with value 1. The repeated Hall entry adds none.
    size_t opened = 0;
    for (const std::string& e : EventsOf("gui-open"))
        opened += e == R"({"name":"Psychological Profile"})";
    EXPECT_EQ(opened, 3u) << "entering its location with the profile up loads no second one";

    state().psychValue = 2;
    Enter("Garden");
    Run("PsychShow", 5);
    ASSERT_NE(Profile(), nullptr) << "ShowPsychProfile shows it wherever the player is";
    EXPECT_FLOAT_EQ(Profile()->progressBar->Fill(), 2 / 3.0f);
    EXPECT_EQ(state().psychLocation, "Hall") << "and changes nothing in the record";
    Run("PsychShow", 5);
    // Counting the components under the container catches a second profile, which a lookup of a
    // single live element could miss.
    EXPECT_EQ(loader->Container()->GetComponentsInChildren<PsychologicalProfile>().size(), 1u)
        << "showing it again replaces the one on screen";

    Run("PsychUnload", 5);
    EXPECT_EQ(lines.texts.back(), "Unloaded True.") << "no profile reads as filled";
    EXPECT_EQ(Profile(), nullptr);
    // With the location emptied, entering the Hall no longer matches it, so the profile stays
    // away.
    EXPECT_EQ(state().psychLocation, "");
    Enter("Hall");
    Step(2);
    EXPECT_EQ(Profile(), nullptr);
}

TEST_F(MeterTest, TheGaugeFillsLikeTheProfileAndItsPointsOutliveIt) {
    runner->StartDialogue("Insight");
    StepToLine(1);
    ASSERT_NE(Gauge(), nullptr);
    EXPECT_FLOAT_EQ(Gauge()->progressBar->Fill(), 0.25f) << "the template's fill until a point";
    StepToLine(2);
    EXPECT_EQ(lines.texts.back(), "Half False.");
    EXPECT_FLOAT_EQ(Gauge()->progressBar->Fill(), 0.5f);
    StepToLine(3);
    EXPECT_EQ(Gauge(), nullptr) << "UnloadInsight";
    // The gauge is gone but its 2 of 4 points remain, so the next fill goes on from 2 and reaches
    // 4, read as full in the fourth line.
    EXPECT_EQ(state().insight, 2);
    EXPECT_EQ(state().insightMax, 4);
    StepToLine(5);
    EXPECT_EQ(lines.texts[3], "Full True.");
    EXPECT_EQ(Gauge(), nullptr) << "UnloadInsightGauge";
    EXPECT_EQ(state().insight, 4);
    EXPECT_EQ(Sounds("Insight Fill"), 2);
    EXPECT_EQ(EventsOf("meter").back(), R"({"max":4,"name":"Insight","value":4})");
}

TEST_F(MeterTest, FillsAndClosingsWithNothingOpenAreReportedAndTheScriptGoesOn) {
    // No profile has been opened yet in this test, so the point is refused: the value stays 0, and
    // the error names both the command and the node.
    Run("StrayPsych", 10);
    EXPECT_EQ(lines.texts, Names{"After."});
    EXPECT_EQ(state().psychValue, 0);
    Names errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("AddToPsych: no psychological profile is open"), std::string::npos);
    EXPECT_NE(errors[0].find("StrayPsych"), std::string::npos) << errors[0];

    // The profile belongs to the hall; a point given in the garden counts when it is back.
    Enter("Hall");
    Run("PsychOver", 100);
    Enter("Garden");
    // Drops the error logged by the first StrayPsych run, so that the empty list below speaks for
    // the second run alone.
    events.clear();
    Run("StrayPsych", 10);
    EXPECT_EQ(state().psychValue, 6);
    EXPECT_EQ(Errors(), Names{}) << "a profile off screen at another place is no fault";
    Enter("Hall");
    Step(2);
    ASSERT_NE(Profile(), nullptr);
    // Six points against a maximum of 3 still give a fill of 1.
    EXPECT_FLOAT_EQ(Profile()->progressBar->Fill(), 1);
}

} // namespace
} // namespace corvane::game::testing
