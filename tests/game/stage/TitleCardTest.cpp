/*
 * Follows a title card from the black fade to its own destruction, measuring time in frames. The
 * fixture builds the card from JSON in a running scene, Show starts its ShowText sequence, and
 * StepUntil steps the world until a condition holds, so timings are read from the count it
 * returns. Most tests first step until the alpha reaches 1, because only then does the card wait
 * for progress, autoplay or its destruction to end the sequence.
 */
#include "game/support/StoryCardTestSupport.h"

#include "engine/core/Template.h"
#include "engine/gui/AlphaGroup.h"
#include "engine/gui/Text.h"
#include "game/effects/FadeModule.h"
#include "game/stage/TitleCard.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::game;

namespace {

// Fades in over 15 frames and out over 30.
const char* CARD = R"({"name": "Title Card", "components": [
    {"type": "RectTransform"}, {"type": "AlphaGroup"},
    {"type": "TitleCard", "canvasGroup": ".", "textModule": "Title", "fadeInSpeed": 4,
     "fadeOutSpeed": 2, "defaultShakeTime": 0.25}],
  "children": [{"name": "Title", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]})";

struct TitleCardTest : ::testing::Test {
    fxtest::StoryCardWorld cards;
    TitleCard* card = nullptr;
    // The card destroys itself when it is done, and this reference then tests false; card is a
    // plain pointer and must not be used after that.
    Ref<Object> element;
    SequenceHandle running;

    void SetUp() override {
        cards.Start({"Title"});
        Object* parent = cards.world.scene().Find("Main/Cards");
        element = Instantiate(cards.world.scene(), nlohmann::json::parse(CARD), "Title Card.json",
                              parent);
        card = element->GetComponent<TitleCard>();
    }
    float Alpha() const { return element->GetComponent<AlphaGroup>()->Alpha(); }
    void Show(const std::string& title) {
        running = cards.world.scene().StartSequence(card->ShowText(title));
    }
    /// Steps until `done` holds and returns the frames that took (at most `limit`).
    template <class F> int StepUntil(F done, bool progress = false, int limit = 1000) {
        // The condition is checked before the first step, so one that already holds gives 0. A
        // condition that never holds stops at the limit instead of hanging the run.
        int frames = 0;
        while (!done() && frames < limit) {
            cards.Step(progress);
            ++frames;
        }
        return frames;
    }
};

TEST_F(TitleCardTest, TheScreenGoesBlackBeforeTheTitleShowsOnTwoLinesWithItsSoundAndAShake) {
    // The title arrives with "/n" as its line mark, which the card turns into a real line break.
    Show("Chapter One/nThe Garden");
    EXPECT_EQ(Alpha(), 0.0f);
    EXPECT_EQ(StepUntil([&] { return !cards.Heard().empty(); }), 30)
        << "half a second of black fade";
    EXPECT_EQ(BlackScreenFader::instance->GetAlpha(), 1.0f);
    EXPECT_EQ(element->Find("Title")->GetComponent<Text>()->GetText(), "Chapter One\nThe Garden");
    EXPECT_EQ(cards.Heard(), (std::vector<std::string>{"Title"}));
    EXPECT_TRUE(card->shaking);
    EXPECT_NEAR(Alpha(), 1.0f / 15, 1e-5) << "the fade in starts in the same frame";
    // One of the 15 fade-in frames was already spent in the step that ended the black fade,
    // leaving 14.
    EXPECT_EQ(StepUntil([&] { return Alpha() == 1; }), 14) << "a quarter of a second of fading in";
}

TEST_F(TitleCardTest, WithoutAutoplayTheCardWaitsForProgressThenFadesOutAndDestroysItself) {
    Show("Title");
    StepUntil([&] { return Alpha() == 1; });
    for (int i = 0; i < 300; ++i)
        cards.Step();
    EXPECT_EQ(Alpha(), 1.0f) << "no input, no autoplay: the card stays";
    cards.Step(true);
    EXPECT_LT(Alpha(), 1.0f);
    EXPECT_EQ(StepUntil([&] { return !element; }), 30) << "a half-second fade, then gone";
    EXPECT_FALSE(running.IsRunning());
    EXPECT_EQ(BlackScreenFader::instance->GetAlpha(), 1.0f) << "the black screen stays";
}

TEST_F(TitleCardTest, ProgressDoesNotCountWhileAGuiBlocksTheDialogue) {
    Show("Title");
    StepUntil([&] { return Alpha() == 1; });
    cards.Step();
    // This counter is static and outlives the fixture, so it goes back to 0 before the second
    // press. The check in between is an EXPECT, which lets the reset run even when it fails.
    DialogueGUI::progressBlock = 1;
    cards.Step(true);
    EXPECT_EQ(Alpha(), 1.0f);
    DialogueGUI::progressBlock = 0;
    cards.Step(true);
    EXPECT_LT(Alpha(), 1.0f);
}

TEST_F(TitleCardTest, WithAutoplayTheCardStaysForTheAutoplayDelayPlusOneSecond) {
    cards.SetAutoPlay(true);
    Show("Title");
    StepUntil([&] { return Alpha() == 1; });
    // The frame the fade-in ends in, then 2.5 s of waiting.
    EXPECT_EQ(StepUntil([&] { return Alpha() < 1; }), 151);
    EXPECT_EQ(StepUntil([&] { return !element; }), 30);
}

TEST_F(TitleCardTest, TurningAutoplayOnWhileTheCardWaitsEndsTheWait) {
    Show("Title");
    StepUntil([&] { return Alpha() == 1; });
    cards.Step();
    // Autoplay is switched on after the wait has begun, so the card has to look at the setting
    // while waiting and not just once at the start.
    cards.SetAutoPlay(true);
    cards.Step();
    EXPECT_LT(Alpha(), 1.0f);
}

TEST_F(TitleCardTest, ACardDestroyedWhileItWaitsLetsTheCommandGoOn) {
    Show("Title");
    StepUntil([&] { return Alpha() == 1; });
    cards.Step();
    Object::DestroyImmediate(element.Get());
    cards.Step();
    EXPECT_FALSE(running.IsRunning());
}

} // namespace
