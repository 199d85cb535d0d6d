// Dramatic close-ups with their alternatives, the emotion display's icons, pulses and fades, and
// hiding the dialogue taking both away.

#include "game/support/CourtTestSupport.h"

#include "engine/gui/AlphaGroup.h"
#include "game/dialogue/Axiom.h"
#include "game/stage/CloseUpLoader.h"
#include "game/stage/EmotionDisplay.h"
#include "game/state/GameStateHandler.h"

namespace corvane::game::courttest {
namespace {

// Drives the close-up loader and the emotion display in a CourtWorld built anew for each test,
// then compares the object tree, sprites, alphas and recorded events. The world is the first
// member because members initialise in order and the ones below it read singletons' instance
// pointers. Close-up tests watch what hangs under the loader's own object, since that is where a
// background and a portrait appear and must vanish. Emotion tests count frames at sixty a second,
// and a fade or pulse takes its first step as soon as it is started, before any world.Step().
struct CloseUpTest : ::testing::Test {
    CourtWorld world;
    CloseUpLoader& closeUps = *CloseUpLoader::instance;
    Object* root = closeUps.GetObject();
    std::string Background() {
        return closeUps.backInst ? SpriteOf(closeUps.backInst->GetComponent<Image>()) : "<none>";
    }
};

TEST_F(CloseUpTest, TwoCloseUpsInARowKeepOneBackgroundReskinnedAndReplaceThePortrait) {
    closeUps.LoadCloseUp("Alder Penwick");
    // Both refs are taken before the second load: back is compared by address to show that it was
    // reused, and first must turn false when its portrait is destroyed.
    Ref<Object> back = closeUps.backInst;
    Ref<CharacterPortrait> first = closeUps.portInst;
    ASSERT_TRUE(back);
    ASSERT_TRUE(first);
    EXPECT_EQ(Background(), "Art/Defense Back");
    EXPECT_EQ(first->GetObject()->SiblingIndex(), back->SiblingIndex() + 1) << "in front";

    closeUps.LoadCloseUp("Victor Crane");
    world.Step();
    EXPECT_EQ(closeUps.backInst.Get(), back.Get());
    EXPECT_EQ(Background(), "Art/Prosecution Back");
    EXPECT_FALSE(first);
    ASSERT_TRUE(closeUps.portInst);
    EXPECT_EQ(closeUps.GetPortrait(), closeUps.portInst.Get());
    // The child count would catch an old portrait left in the tree: one background plus one
    // portrait makes two.
    EXPECT_EQ(root->ChildCount(), 2u);

    closeUps.UnloadCloseUp();
    world.Step();
    EXPECT_EQ(root->ChildCount(), 0u);
    // Replacing Alder Penwick records no event with shown false. Only the unload does, and it
    // carries the name of the last close-up loaded.
    EXPECT_EQ(world.Fields("close-up"),
              (std::vector<nlohmann::json>{{{"name", "Alder Penwick"}, {"shown", true}},
                                           {{"name", "Victor Crane"}, {"shown", true}},
                                           {{"name", "Victor Crane"}, {"shown", false}}}));
}

TEST_F(CloseUpTest, TheFirstAlternativeChoiceForACharacterHoldsForTheRestOfThePlaythrough) {
    EXPECT_EQ(closeUps.GetCloseUp("Alder Penwick")->background, "Art/Defense Back");
    // Both choices are recorded, which is why the size below is two for a single name, and the
    // lookup goes by the earlier entry. The later false therefore changes nothing.
    CloseUpLoader::YarnUseAltCloseUp("Alder Penwick", true);
    CloseUpLoader::YarnUseAltCloseUp("Alder Penwick", false);
    EXPECT_EQ(GameStateHandler::instance->gameState.altCloseUps.size(), 2u);
    EXPECT_EQ(closeUps.GetCloseUp("Alder Penwick")->background, "Art/Defense Back Alt");
    closeUps.LoadCloseUp("Alder Penwick");
    EXPECT_EQ(Background(), "Art/Defense Back Alt");
    // A first choice of false counts as a choice too and gives the ordinary background.
    CloseUpLoader::YarnUseAltCloseUp("Victor Crane", false);
    EXPECT_EQ(closeUps.GetCloseUp("Victor Crane")->background, "Art/Prosecution Back");
    EXPECT_EQ(closeUps.GetCloseUp("alder penwick"), nullptr) << "names match exactly";
}

TEST_F(CloseUpTest, ACharacterWithoutACloseUpOrWithABrokenOneLeavesNothing) {
    closeUps.LoadCloseUp("Dorian Hale");
    EXPECT_EQ(root->ChildCount(), 0u);
    EXPECT_EQ(world.Count("close-up"), 0);
    // The second attempt meets the same broken template. Neither may leave the background behind,
    // though the portrait is the part that is lacking.
    for (int i = 0; i < 2; ++i)
        closeUps.LoadCloseUp("Wren Ashby"); // its template has no portrait
    world.Step();
    EXPECT_EQ(root->ChildCount(), 0u);
    EXPECT_FALSE(closeUps.backInst);
    // The count covers the whole test: three loads, one error.
    EXPECT_EQ(world.Count("error"), 1);
}

TEST_F(CloseUpTest, HidingTheDialogueTakesTheCloseUpAwayAndHidesTheEmotionDisplay) {
    closeUps.LoadCloseUp("Alder Penwick");
    EmotionDisplay& display = *EmotionDisplay::instance;
    display.SetEmotions(true, false, false, false);
    // Thirty frames are twice the fifteen that the fade in needs, so the display is fully shown
    // before the dialogue goes.
    world.Step(30);
    ASSERT_EQ(display.GetObject()->GetComponent<AlphaGroup>()->Alpha(), 1.0f);
    Axiom::SetDialogueActive(true, false);
    EXPECT_TRUE(closeUps.backInst) << "showing the dialogue keeps the close-up";
    Axiom::SetDialogueActive(false, true);
    EXPECT_FALSE(closeUps.backInst);
    // The close-up is gone within the call, but the display fades out over several frames, so its
    // alpha is only read after the fade has had time to end.
    world.Step(30);
    EXPECT_EQ(display.GetObject()->GetComponent<AlphaGroup>()->Alpha(), 0.0f);
}

// Two kinds of alpha are read here: the group on the display's own object fades everything
// together, while each pulse has a group of its own that its animation changes separately.
struct EmotionDisplayTest : ::testing::Test {
    CourtWorld world;
    EmotionDisplay& display = *EmotionDisplay::instance;
    float Alpha() { return display.GetObject()->GetComponent<AlphaGroup>()->Alpha(); }
    float PulseAlpha(const Ref<RectTransform>& pulse) {
        return pulse->GetObject()->GetComponent<AlphaGroup>()->Alpha();
    }
};

TEST_F(EmotionDisplayTest, TheFlagsShowTheirIconsWithPulsesInStepAndHideTheOthers) {
    display.SetEmotions(true, false, false, true);
    EXPECT_TRUE(SFXHandler::instance->IsPlaying("Emotion"));
    EXPECT_EQ(display.pulsers.size(), 2u);
    // The rows hold references to the display's own fields, so the loop checks what the display
    // has now and not copies.
    struct Row {
        Ref<Image>& icon;
        Ref<Object>& pulse;
        bool shown;
    } rows[] = {{display.happyIcon, display.happyPulseObj, true},
                {display.sadIcon, display.sadPulseObj, false},
                {display.angryIcon, display.angryPulseObj, false},
                {display.fearIcon, display.fearPulseObj, true}};
    for (const Row& row : rows) {
        EXPECT_EQ(row.icon->GetObject()->ActiveSelf(), row.shown);
        EXPECT_EQ(row.pulse->ActiveSelf(), row.shown);
    }
    // Seven frames land in the middle of a pulse: with the starting step that is eight steps, a
    // scale near 1.133 and an alpha near 0.733. Exact equality holds because both pulses take the
    // same steps from the same start.
    world.Step(7);
    EXPECT_EQ(display.happyPulseObj->localScale, display.fearPulseObj->localScale);
    EXPECT_EQ(PulseAlpha(display.happyPulse), PulseAlpha(display.fearPulse));
    EXPECT_EQ(world.Fields("emotion-display").back(),
              (nlohmann::json{{"happy", true}, {"sad", false}, {"angry", false}, {"fear", true}}));
}

TEST_F(EmotionDisplayTest, APulseGrowsToOneAndAHalfWhileFadingOverHalfASecondThenStartsAgain) {
    // the fixture's pulses fade at 2 a second and grow by 1 a second
    display.SetEmotions(false, true, false, false);
    // Sample 0 is taken before any frame has passed, yet already includes the starting step.
    // Sample n therefore shows n + 1 steps: sample 28 has an alpha near 1/30 and sample 29 reaches
    // zero.
    std::vector<float> alphas{PulseAlpha(display.sadPulse)};
    std::vector<float> scales{display.sadPulseObj->localScale.x};
    for (int i = 0; i < 33; ++i) {
        world.Step();
        alphas.push_back(PulseAlpha(display.sadPulse));
        scales.push_back(display.sadPulseObj->localScale.x);
    }
    EXPECT_NEAR(scales[0], 1 + 1.0f / 60, 1e-4) << "the first step comes with the start";
    EXPECT_GT(alphas[28], 0.0f);
    EXPECT_EQ(alphas[29], 0.0f) << "thirty steps of a thirtieth";
    EXPECT_NEAR(scales[29], 1.5f, 1e-3);
    EXPECT_EQ(alphas[30], 0.0f) << "a frame at nothing";
    EXPECT_NEAR(scales[31], 1 + 1.0f / 60, 1e-4) << "and the next pulse";
    EXPECT_NEAR(alphas[31], 1 - 2.0f / 60, 1e-4);
}

TEST_F(EmotionDisplayTest, ShowingFadesInFromNothingEvenWithoutIconsAndASecondSetFlashes) {
    // the fade in takes its first step of a fifteenth as it starts (4 a second)
    display.SetEmotions(false, false, false, false);
    // The first step is 4/60, about 0.067. Fifteen further frames are one more than the fade
    // needs, and the alpha must stop at exactly 1.
    EXPECT_NEAR(Alpha(), 4.0f / 60, 1e-5);
    EXPECT_TRUE(display.pulsers.empty());
    world.Step(15);
    EXPECT_EQ(Alpha(), 1.0f);
    // The display is fully visible here, so a low alpha straight after this call can only come
    // from a reset to zero followed by one step.
    display.SetEmotions(false, false, true, false);
    EXPECT_NEAR(Alpha(), 4.0f / 60, 1e-5) << "starts again from nothing";
    world.Step(15);
    EXPECT_EQ(Alpha(), 1.0f);
}

TEST_F(EmotionDisplayTest, HidingFadesOutStopsThePulsesAndTakesOneFrameWhenAlreadyHidden) {
    display.SetEmotions(true, true, true, true);
    world.Step(20);
    Ref<RectTransform> pulse = display.angryPulse;
    // Starting the sequence runs its first part at once, so the pulses must already be dropped
    // before a single frame of the fade has passed.
    SequenceHandle hide = world.Start(display.Hide());
    EXPECT_TRUE(display.pulsers.empty());
    // Read after the pulses stopped and compared again after the whole fade, so any step taken in
    // between would show as a different scale.
    const float frozen = pulse->GetObject()->localScale.x;
    EXPECT_EQ(world.FramesUntilDone(hide), 16) << "fifteen frames to nothing, then one";
    EXPECT_EQ(Alpha(), 0.0f);
    EXPECT_EQ(pulse->GetObject()->localScale.x, frozen);
    EXPECT_TRUE(display.angryIcon->GetObject()->ActiveSelf()) << "only the alpha hides the icons";
    EXPECT_EQ(world.Run(display.Hide()), 1);
}

} // namespace
} // namespace corvane::game::courttest
