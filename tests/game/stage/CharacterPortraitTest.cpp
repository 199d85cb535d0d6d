// What a portrait shows as its emotion changes, while it blinks and talks, and as it fades,
// leaves or collapses, frame by frame at 1/60 s.

#include "game/support/StageTestSupport.h"

#include "engine/gui/AlphaGroup.h"
#include "engine/gui/Image.h"
#include "engine/services/Random.h"
#include "game/stage/EvidenceSprite.h"

#include <gtest/gtest.h>

namespace corvane::game::stagetest {
namespace {

constexpr const char* EMPTY = "Art/empty";
constexpr int ANIM_FRAMES = 7; // 7/60 s at 1/60 s a frame

// SetUp leaves the portrait one step into its fade-in, at an alpha of about 1/6. Tests that depend
// on the alpha or on a settled portrait step the world first; the six-frame fade is over well
// within ten.
struct PortraitTest : ::testing::Test {
    StageWorld world;
    CharacterPortrait* portrait = nullptr;

    void SetUp() override {
        world.handler().LoadCharacter("Alder Penwick", "Neutral");
        portrait = world.current();
        ASSERT_NE(portrait, nullptr);
    }
    // A portrait is drawn in three layers, and these helpers read the sprite each one shows at the
    // moment.
    std::string Body() const { return SpriteOf(portrait->baseImage); }
    std::string Face() const { return SpriteOf(portrait->face); }
    std::string Overlay() const { return SpriteOf(portrait->overlay); }
};

// The fallback is the first emotion in the portrait's list, here Neutral, and an empty name takes
// the same way as an unknown one.
TEST_F(PortraitTest, AnUnknownEmotionGivesTheFirstAndNamesMatchInAnyCase) {
    EXPECT_EQ(portrait->GetEmotionSprites("Happy").emotion, "Neutral");
    EXPECT_EQ(portrait->GetEmotionSprites("").emotion, "Neutral");
    EXPECT_EQ(portrait->GetEmotionSprites("aNGRY").emotion, "Angry");
}

TEST_F(PortraitTest, PreparingAnEmotionWithAStartUpShowsItsFirstFrameAndSaysSo) {
    // Preparing shows the emotion's opening look without playing anything: the start-up runs only
    // when SetEmotion is started as a sequence. The result tells the caller whether there is a
    // start-up to play.
    EXPECT_TRUE(portrait->PrepareEmotion("slam"));
    EXPECT_TRUE(portrait->inStartUp);
    EXPECT_EQ(Body(), "Art/Alder/slam_startup1");
    EXPECT_EQ(Overlay(), "Art/Alder/overlay_lines");
    EXPECT_EQ(Face(), EMPTY);

    EXPECT_FALSE(portrait->PrepareEmotion("Angry"));
    EXPECT_EQ(Body(), "Art/Alder/angry");
    EXPECT_EQ(Overlay(), "Art/Alder/overlay_vein");
    EXPECT_FALSE(portrait->PrepareEmotion("Neutral"));
    EXPECT_EQ(Overlay(), EMPTY) << "a layer with nothing to show gets the blank sprite";
}

// A layer's list holds the sprites it may need while the emotion lasts, start-up frames first and
// the resting one after. Slam's second start-up frame has no body, so it adds nothing to the
// body's list.
TEST_F(PortraitTest, EachLayerIsToldEverySpriteItsEmotionCanSwapIn) {
    const auto upcoming = [](const Ref<Image>& layer) {
        std::vector<std::string> paths;
        for (const AssetPath& sprite : layer.Get()->UpcomingSprites())
            paths.push_back(sprite.path);
        return paths;
    };
    using Paths = std::vector<std::string>;
    portrait->PrepareEmotion("Slam");
    EXPECT_EQ(upcoming(portrait->baseImage),
              (Paths{"Art/Alder/slam_startup1", "Art/Alder/slam_startup3", "Art/Alder/slam"}));
    EXPECT_EQ(upcoming(portrait->overlay), (Paths{"Art/Alder/overlay_lines", EMPTY}));
    EXPECT_EQ(upcoming(portrait->face), (Paths{"Art/Alder/slam_blink1", "Art/Alder/slam_talk1"}));

    world.handler().StartSequence(portrait->SetEmotion("Neutral"));
    // Entering another emotion replaces the list, so none of Slam's sprites remain in it.
    EXPECT_EQ(upcoming(portrait->baseImage), (Paths{"Art/Alder/neutral"}));
    EXPECT_EQ(
        upcoming(portrait->face),
        (Paths{"Art/Alder/neutral_blink1", "Art/Alder/neutral_blink2", EMPTY,
               "Art/Alder/neutral_talk1", "Art/Alder/neutral_talk2", "Art/Alder/neutral_talk3"}));
}

TEST_F(PortraitTest, SeveralEmotionsExpectedAreEachAnnouncedUntilOneOfThemIsEntered) {
    const auto upcoming = [](const Ref<Image>& layer) {
        std::vector<std::string> paths;
        for (const AssetPath& sprite : layer.Get()->UpcomingSprites())
            paths.push_back(sprite.path);
        return paths;
    };
    using Paths = std::vector<std::string>;
    portrait->PrepareEmotion("Neutral");
    // "neutral" is already current and "SLAM" repeats "Slam", so each sprite must be listed once,
    // with the current emotion's before the expected ones.
    portrait->ExpectEmotions({"Slam", "neutral", "SLAM"});
    EXPECT_EQ(upcoming(portrait->baseImage), (Paths{"Art/Alder/neutral", "Art/Alder/slam_startup1",
                                                    "Art/Alder/slam_startup3", "Art/Alder/slam"}));
    EXPECT_EQ(upcoming(portrait->overlay), (Paths{EMPTY, "Art/Alder/overlay_lines"}));
    // Slam is entered and left again at once. Had the expected emotions been kept, Slam's sprites
    // would still be listed after the return to Neutral.
    world.handler().StartSequence(portrait->SetEmotion("Slam"));
    world.handler().StartSequence(portrait->SetEmotion("Neutral"));
    EXPECT_EQ(upcoming(portrait->baseImage), (Paths{"Art/Alder/neutral"}))
        << "entering one forgets the others";
}

// The table gives frames counted from the start of the sequence, and the loop steps only the
// difference from the row before. Rows at 6 and 20 look one frame before a change, rows at 7, 14
// and 21 at the change or where it would be.
TEST_F(PortraitTest, SettingAnEmotionPlaysEachStartUpFrameForSevenFramesThenRests) {
    world.Step(10);
    portrait->PrepareEmotion("Slam");
    SequenceHandle set = world.handler().StartSequence(portrait->SetEmotion("Slam"));
    struct Look {
        int frame;
        const char* body;
        const char* overlay;
    } looks[] = {
        {0, "Art/Alder/slam_startup1", "Art/Alder/overlay_lines"},
        {ANIM_FRAMES - 1, "Art/Alder/slam_startup1", "Art/Alder/overlay_lines"},
        // the second frame has a sound but no body: body and overlay stay
        {ANIM_FRAMES, "Art/Alder/slam_startup1", "Art/Alder/overlay_lines"},
        {2 * ANIM_FRAMES, "Art/Alder/slam_startup3", EMPTY},
        {3 * ANIM_FRAMES - 1, "Art/Alder/slam_startup3", EMPTY},
        {3 * ANIM_FRAMES, "Art/Alder/slam", EMPTY},
    };
    int at = 0;
    for (const Look& look : looks) {
        world.Step(look.frame - at);
        at = look.frame;
        EXPECT_EQ(Body(), look.body) << "frame " << at;
        EXPECT_EQ(Overlay(), look.overlay) << "frame " << at;
        EXPECT_EQ(portrait->inStartUp, at < 3 * ANIM_FRAMES) << "frame " << at;
    }
    // Three start-up frames of 7 make 21, and this frame makes 22 for the whole sequence.
    EXPECT_EQ(world.FramesUntilDone(set), 1) << "one frame's wait after the rest";
}

// The second start-up frame carries the sound and the third the shake, so they are due at frames 7
// and 14. Each is checked one frame early as well, to catch an effect that plays ahead of its
// picture.
TEST_F(PortraitTest, AStartUpFrameWithASoundOrAShakePlaysItWhenShown) {
    // Loading the portrait has already reported events; without this they would appear in the
    // exact list compared below.
    world.events.clear();
    world.handler().StartSequence(portrait->SetEmotion("Slam"));
    world.Step(ANIM_FRAMES - 1);
    EXPECT_EQ(world.Count("sound"), 0);
    world.Step();
    ASSERT_EQ(world.Count("sound"), 1);
    world.Step(ANIM_FRAMES - 1);
    EXPECT_EQ(world.Count("shake"), 0);
    world.Step();
    EXPECT_EQ(world.Kinds(), (std::vector<std::string>{"sound", "shake"}));
    for (const Reported& e : world.events) {
        if (e.kind == "sound") {
            EXPECT_EQ(e.fields.value("name", ""), "Thud");
        }
    }
}

// Loading skips the playing but not the start-up's look: the body is slam_startup3, not the
// resting slam, although inStartUp is false. An emotion without a start-up shows its resting body
// instead.
TEST_F(PortraitTest, LoadingAnEmotionShowsItsLastStartUpFrameAtOnce) {
    portrait->LoadEmotion("Slam");
    EXPECT_FALSE(portrait->inStartUp);
    EXPECT_EQ(Body(), "Art/Alder/slam_startup3");
    EXPECT_EQ(Overlay(), EMPTY);
    EXPECT_EQ(Face(), EMPTY);
    portrait->LoadEmotion("Angry");
    EXPECT_EQ(Body(), "Art/Alder/angry");
    EXPECT_EQ(Overlay(), "Art/Alder/overlay_vein");
}

// Visibility is set anew with each emotion, both when one is prepared and when one is entered, so
// the item shown for Slam has to disappear again with Neutral.
TEST_F(PortraitTest, TheHeldItemIsShownInTheEmotionsThatShowIt) {
    ASSERT_NE(portrait->evidence.Get(), nullptr);
    portrait->PrepareEmotion("Slam");
    EXPECT_TRUE(portrait->evidence->visible);
    world.handler().StartSequence(portrait->SetEmotion("Neutral"));
    EXPECT_FALSE(portrait->evidence->visible);
}

// The three talk frames last 7 frames each and wrap round, so talk1 returns after talk3. Stopping
// must clear the face at once, not at the end of the frame being shown.
TEST_F(PortraitTest, TalkingLoopsTheTalkFramesAndStoppingRestoresTheBody) {
    world.Step(10);
    portrait->SetTalking(true);
    const float timer = portrait->blink_timer;
    world.Step();
    EXPECT_EQ(Face(), "Art/Alder/neutral_talk1");
    const char* expected[] = {"Art/Alder/neutral_talk2", "Art/Alder/neutral_talk3",
                              "Art/Alder/neutral_talk1", "Art/Alder/neutral_talk2"};
    for (const char* face : expected) {
        world.Step(ANIM_FRAMES);
        EXPECT_EQ(Face(), face);
    }
    // Ten seconds is far longer than the four a blink may wait, so a timer that still ran would
    // have moved.
    world.Step(600);
    EXPECT_EQ(portrait->blink_timer, timer) << "the blink timer rests while talking";
    EXPECT_TRUE(portrait->animRoutine.IsRunning());

    portrait->SetTalking(false);
    EXPECT_EQ(Body(), "Art/Alder/neutral");
    EXPECT_EQ(Face(), EMPTY);
    // These 21 frames are long enough for a talk loop that was left running to show itself, and
    // too short for a blink, which needs two seconds.
    world.Step(ANIM_FRAMES * 3);
    EXPECT_EQ(Face(), EMPTY);
}

// Angry has no talk frames, so the loop has nothing to wait for between passes. Without the
// one-frame wait it would never give control back and the world's step would not return; the test
// would hang here rather than fail.
TEST_F(PortraitTest, ATalkWithoutFramesWaitsAFrameAPassAndNeverBlocks) {
    world.handler().StartSequence(portrait->SetEmotion("Angry"));
    world.Step(2);
    portrait->SetTalking(true);
    const int64_t before = world.scene().FrameCount();
    world.Step(30);
    EXPECT_EQ(world.scene().FrameCount(), before + 30);
    EXPECT_TRUE(portrait->animRoutine.IsRunning());
    EXPECT_EQ(Face(), EMPTY);
}

TEST_F(PortraitTest, BlinksComeAfterTwoToFourSecondsOfSilenceAndEndOnTheirLastFrame) {
    // The wait is random, so several seeds are tried. Talking is stopped and the timer set to zero
    // for each of them, to measure each wait from the same point.
    for (std::uint64_t seed : {1u, 7u, 42u, 1234u}) {
        Random::SetSeed(seed);
        portrait->SetTalking(false);
        portrait->blink_timer = 0;
        int frames = 0;
        // The limit of 400 frames ends the loop if no blink comes, and the upper bound below then
        // reports it.
        while (Face() == EMPTY && frames < 400) {
            world.Step();
            ++frames;
        }
        // The timer counts the frame it is in, so a blink needs more than 2 s of frames.
        EXPECT_GT(frames, 120) << "seed " << seed;
        // Four seconds are 240 frames, and the blink shows in the frame after the timer has passed
        // the limit.
        EXPECT_LE(frames, 241) << "seed " << seed;
        EXPECT_EQ(Face(), "Art/Alder/neutral_blink1");
        world.Step(ANIM_FRAMES);
        EXPECT_EQ(Face(), "Art/Alder/neutral_blink2");
        world.Step(ANIM_FRAMES);
        EXPECT_EQ(Face(), EMPTY);
        // The timer starts again when the blink begins, not when it ends: the two blink frames
        // take 14 frames, about 0.23 s, which stays under 0.3.
        EXPECT_LT(portrait->blink_timer, 0.3f);
    }
}

TEST_F(PortraitTest, FadingOutAtTenTakesATenthOfASecondAndTurnsOffFaceAndOverlayAtOnce) {
    world.Step(20);
    ASSERT_FLOAT_EQ(portrait->GetAlpha(), 1.0f);
    // At a speed of 10 each frame takes 1/6 of the alpha. The first goes as the sequence starts,
    // four more steps leave 1/6, and the fifth reaches zero; the sequence itself ends a frame
    // later.
    SequenceHandle fade = world.handler().StartSequence(portrait->FadeCharacter(0, 10));
    EXPECT_FALSE(portrait->face->GetObject()->ActiveSelf());
    EXPECT_FALSE(portrait->overlay->GetObject()->ActiveSelf());
    EXPECT_TRUE(portrait->baseImage->GetObject()->ActiveSelf());
    world.Step(4);
    EXPECT_GT(portrait->GetAlpha(), 0.0f);
    world.Step();
    EXPECT_EQ(portrait->GetAlpha(), 0.0f);
    EXPECT_EQ(world.FramesUntilDone(fade), 1) << "six frames in all: 0.1 s";

    // Only the alpha is restored by fading up, so code that brings a portrait back this way has to
    // turn the face on by itself.
    world.handler().StartSequence(portrait->FadeCharacter(1, 10));
    world.Step(10);
    EXPECT_EQ(portrait->GetAlpha(), 1.0f);
    EXPECT_FALSE(portrait->face->GetObject()->ActiveSelf()) << "a fade up does not bring them back";
}

// The first step, taken while loading, shows that the template starts at alpha 0. Four more steps
// reach 5/6 and the next one reaches 1.
TEST_F(PortraitTest, ANewPortraitFadesInFromItsTemplatesAlphaInATenthOfASecond) {
    EXPECT_NEAR(portrait->GetAlpha(), 1.0f / 6, 1e-4);
    world.Step(4);
    EXPECT_LT(portrait->GetAlpha(), 1.0f);
    world.Step();
    EXPECT_EQ(portrait->GetAlpha(), 1.0f);
}

TEST_F(PortraitTest, APortraitDestroyedWhileItFadesEndsTheFadeUntouched) {
    // At a speed of 1 the fade would last about a second, so an end after two frames can only come
    // from the portrait's removal.
    SequenceHandle fade = world.handler().StartSequence(portrait->FadeCharacter(0, 1));
    portrait->DestroyCharacter();
    // The handler forgets the portrait at once, although its object lives to the end of the frame.
    EXPECT_EQ(world.current(), nullptr);
    EXPECT_EQ(world.handler().currentCharName, "");
    // The object goes at the end of the frame; the fade sees it gone in the next.
    EXPECT_EQ(world.FramesUntilDone(fade), 2);
}

TEST_F(PortraitTest, ACollapseFallsAndFadesForAThirdOfASecondFromFullAlphaThenPausesASecond) {
    world.Step(20);
    // Starting from half alpha shows that the collapse first resets it: one step of 1/20 down from
    // 1 gives 0.95, where 0.5 would have given 0.45.
    portrait->SetAlpha(0.5f);
    const float startY = portrait->GetObject()->WorldPosition().y;
    world.events.clear();
    SequenceHandle collapse = world.handler().StartSequence(portrait->CollapseCharacter("Thud"));
    EXPECT_NEAR(portrait->GetAlpha(), 0.95f, 1e-5) << "starts again from alpha 1";
    // With the first step these make 19 of the 20 frames, so a trace of alpha is left. The shake
    // and the sound wait for the frame after the last one.
    world.Step(18);
    EXPECT_GT(portrait->GetAlpha(), 0.0f);
    world.Step();
    EXPECT_EQ(portrait->GetAlpha(), 0.0f) << "the twentieth frame ends the fade";
    EXPECT_EQ(world.Count("sound"), 0);
    world.Step();
    EXPECT_EQ(world.Kinds(), (std::vector<std::string>{"shake", "sound"}))
        << "the landing comes the frame after";
    // v grows by 100/60 a frame and the portrait moves by v/60: 100/3600 * (1 + ... + 20).
    EXPECT_NEAR(startY - portrait->GetObject()->WorldPosition().y, 100.0 / 3600 * 210, 1e-3);
    // The second's pause is counted from the landing. The sequence ends without unloading the
    // portrait, so whoever runs it must remove it separately.
    EXPECT_EQ(world.FramesUntilDone(collapse), 60);
    EXPECT_EQ(world.current(), portrait) << "a collapsed portrait stays, invisible";
}

} // namespace
} // namespace corvane::game::stagetest
