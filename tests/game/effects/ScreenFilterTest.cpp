/*
 * Runs the full-screen filters in a small scene built from JSON and follows the weight of each
 * one's post-process volume. Static calls switch a filter on or off; the weight then moves over
 * later frames, or at once for the flashback, and reaching full or zero weight is reported as a
 * "filter" event. The fixture collects those events from before the world starts, so tests can
 * demand an exact number of them. Time passes through world.Step, counted as sixty frames to the
 * second.
 */
#include "game/support/FxTestSupport.h"

#include "engine/effects/PostProcessVolume.h"
#include "engine/gui/RectTransform.h"
#include "game/GameEvents.h"
#include "game/effects/ScreenFilter.h"
#include "game/effects/ScreenShaker.h"
#include "game/state/GameStateHandler.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::game;
using corvane::fxtest::FxWorld;

namespace {

// These times fix the frame counts used below: the 0.5 s shake is 30 frames and the 1.0 s
// distortion 60, while anger's 0.3 s of smoothing puts its peak at about 0.71 s.
const char* SCENE = R"({
  "name": "Main",
  "children": [
    { "name": "State", "components": [ { "type": "GameStateHandler" } ] },
    { "name": "Stage", "components": [ { "type": "RectTransform" },
        { "type": "ScreenShaker", "period": 40, "amplitude": 10, "defaultShakeTime": 0.5 } ] },
    { "name": "Anger", "components": [ { "type": "PostProcessVolume" },
        { "type": "AngerEffect", "enableTime": 0.3, "disableTime": 0.5 } ] },
    { "name": "Flashback", "components": [ { "type": "PostProcessVolume" },
        { "type": "FlashbackEffect" } ] },
    { "name": "Distortion", "components": [ { "type": "PostProcessVolume" },
        { "type": "TouchOfHastur", "defaultPlayTime": 1.0, "tweenInTime": 0.2,
          "tweenOutTime": 0.3 } ] }
  ]
})";

struct ScreenFilterTest : ::testing::Test {
    FxWorld world{SCENE};
    std::vector<nlohmann::json> filters;
    int listener = 0;

    void SetUp() override {
        listener = GameEvents::AddListener([this](std::string_view kind, const nlohmann::json& f) {
            if (kind == "filter")
                filters.push_back(f);
        });
        world.Start();
        world.Step();
    }
    // The listener captures the fixture, so it has to go before the fixture is destroyed.
    void TearDown() override { GameEvents::RemoveListener(listener); }

    // The component's object must also carry a PostProcessVolume, as the filter objects in the
    // scene do.
    static float Weight(Component* c) {
        return c->GetObject()->GetComponent<PostProcessVolume>()->weight;
    }
    // The weight of each of the next `frames` frames.
    std::vector<float> Weights(Component* c, int frames) {
        std::vector<float> w;
        for (int i = 0; i < frames; ++i) {
            // Steps before reading, so w[0] is the weight after one frame and w[40] the weight
            // after 41.
            world.Step();
            w.push_back(Weight(c));
        }
        return w;
    }
};

TEST(SmoothDamp, OneStepAndTheEndOfTheWay) {
    // The velocity is passed by reference and carried from call to call; 0 means starting at rest.
    float v = 0;
    EXPECT_NEAR(SmoothDamp(0, 1, v, 0.3f, 1.0f / 60), 0.005597f, 2e-5f);
    EXPECT_NEAR(v, 0.6629f, 1e-3f);
    // Never past the target, and at rest there.
    float x = 0;
    v = 0;
    for (int i = 0; i < 600; ++i) {
        x = SmoothDamp(x, 1, v, 0.3f, 1.0f / 60);
        ASSERT_LE(x, 1.0f);
    }
    EXPECT_FLOAT_EQ(x, 1.0f);
    // At 50 per second, 1/60 s would cover about 0.83 undamped, far more than the 0.1 left. The
    // result is held at the target and the velocity cleared, so nothing carries the next call past
    // it.
    v = 50; // moving so fast towards the target that the step would pass it
    EXPECT_FLOAT_EQ(SmoothDamp(0.9f, 1, v, 0.3f, 1.0f / 60), 1.0f);
    EXPECT_FLOAT_EQ(v, 0.0f);
}

TEST_F(ScreenFilterTest, TheFlashbackIsWholeOrGoneInTheSameFrame) {
    // No frame is stepped in this test, so weight, game state and event must all change inside the
    // call.
    FlashbackEffect::SetFlashback(true);
    EXPECT_FLOAT_EQ(Weight(FlashbackEffect::instance.Get()), 1.0f);
    EXPECT_TRUE(GameStateHandler::instance->gameState.flashback);
    FlashbackEffect::SetFlashback(false);
    EXPECT_FLOAT_EQ(Weight(FlashbackEffect::instance.Get()), 0.0f);
    EXPECT_FALSE(GameStateHandler::instance->gameState.flashback);
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0], (nlohmann::json{{"name", "Flashback"}, {"weight", 1}}));
}

TEST_F(ScreenFilterTest, AngerSwitchedOffWhileBlendingInFirstBlendsFullyIn) {
    AngerEffect* anger = AngerEffect::instance.Get();
    AngerEffect::SetAngerActive(true);
    EXPECT_TRUE(GameStateHandler::instance->gameState.anger);
    world.Step();
    AngerEffect::SetAngerActive(false);
    // 120 frames are 2 s, enough for the rest of the blend in and the whole blend out.
    const std::vector<float> w = Weights(anger, 120);
    // Full weight is reached (and reported) in the frame the blend out begins, so the frames
    // show the weight rising past 0.95, then only falling, down to 0.
    const auto peak = std::max_element(w.begin(), w.end());
    EXPECT_GE(*peak, 0.95f);
    EXPECT_TRUE(std::is_sorted(w.begin(), peak));
    EXPECT_TRUE(std::is_sorted(peak, w.end(), std::greater<float>()));
    EXPECT_FLOAT_EQ(w.back(), 0.0f);
    // Critically damped with 0.3 s of smoothing, 0.95 is reached after 4.74 × 0.3 / 2 s.
    EXPECT_NEAR(double(peak - w.begin()) / 60, 0.71, 0.03);
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0]["weight"], 1);
    EXPECT_EQ(filters[1]["weight"], 0);
}

TEST_F(ScreenFilterTest, ErisDistortShakesTheStageAndHoldsTheDistortionForItsPlayTime) {
    TouchOfHastur* hastur = TouchOfHastur::instance.Get();
    TouchOfHastur::ErisDistort();
    EXPECT_TRUE(ScreenShaker::instance->shaking);
    // w[58] is read after 59 frames, one short of the 1.0 s play time, and after[5] below after
    // 66, when the blend out has begun.
    const std::vector<float> w = Weights(hastur, 60);
    EXPECT_FALSE(ScreenShaker::instance->shaking); // the shake lasts its own 0.5 s
    EXPECT_FLOAT_EQ(w[40], 1.0f);                  // blended in well within the second
    EXPECT_FLOAT_EQ(w[58], 1.0f);
    const std::vector<float> after = Weights(hastur, 90);
    EXPECT_LT(after[5], 1.0f); // let go at 1 s
    EXPECT_FLOAT_EQ(after.back(), 0.0f);
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[1], (nlohmann::json{{"name", "Distortion"}, {"weight", 0}}));
}

TEST_F(ScreenFilterTest, SetHasturHoldsTheDistortionUntilLetGoAndBlendsOnFromWhereItWas) {
    TouchOfHastur* hastur = TouchOfHastur::instance.Get();
    TouchOfHastur::SetHastur(true);
    // 300 frames are 5 s, far beyond the 1.0 s default play time, so this hold does not run out by
    // itself.
    world.Step(300);
    EXPECT_FLOAT_EQ(Weight(hastur), 1.0f);
    TouchOfHastur::SetHastur(false);
    // 6 frames are 0.1 s, which catches the level between its two ends.
    world.Step(6);
    const float partWay = hastur->Level();
    EXPECT_LT(partWay, 0.99f);
    EXPECT_GT(partWay, 0.01f);
    TouchOfHastur::SetHastur(true); // waits for the blend out to finish, then starts from there
    world.Step(120);
    EXPECT_FLOAT_EQ(Weight(hastur), 1.0f);
}

} // namespace
