// Two portraits shown as one character: only the target speaks and changes emotion, fades act on
// both, and "SetDuoTarget" picks the target of the duo made last.

#include "game/support/StageTestSupport.h"

#include "game/stage/CharacterDuo.h"

#include <gtest/gtest.h>

namespace corvane::game::stagetest {
namespace {

// The base fixture loads the duo through the handler, so the tests start with its fade-in still
// running. The raw pointer goes stale once another portrait is loaded, and a test that does so
// must fetch it again.
struct DuoTest : ::testing::Test {
    StageWorld world;
    CharacterDuo* duo = nullptr;

    // A fatal failure here keeps the test body from running, which is why the tests use the duo
    // and both members without checking them.
    void SetUp() override {
        world.handler().LoadCharacter("Alder and Wren", "Angry");
        duo = dynamic_cast<CharacterDuo*>(world.current());
        ASSERT_NE(duo, nullptr);
        ASSERT_NE(duo->first.Get(), nullptr);
        ASSERT_NE(duo->second.Get(), nullptr);
    }
};

TEST_F(DuoTest, TheFirstEmotionShowsThePartnerInItsFirstEmotionAndSetsTheTarget) {
    EXPECT_EQ(CharacterDuo::currentDuo.Get(), duo);
    EXPECT_EQ(duo->first->currentEmotion.emotion, "Angry");
    EXPECT_EQ(duo->second->currentEmotion.emotion, "Normal");
    EXPECT_EQ(SpriteOf(duo->second->baseImage), "Art/Wren/normal");
    EXPECT_EQ(duo->currentEmotion.emotion, "") << "the duo keeps no emotion of its own";
    EXPECT_EQ(world.handler().PortraitOnStage(),
              (std::pair<std::string, std::string>{"Alder and Wren", ""}));

    world.Step(2);
    world.handler().StartSequence(duo->SetEmotion("Sad"));
    // Alder is the target and gets the request, falling back to its first emotion; Wren, which
    // does have a Sad, must stay as it was.
    EXPECT_EQ(duo->first->currentEmotion.emotion, "Neutral") << "Alder has no Sad";
    EXPECT_EQ(duo->second->currentEmotion.emotion, "Normal");
}

TEST_F(DuoTest, OnlyTheTargetMovesItsMouth) {
    world.Step(10);
    PortraitHandler::YarnLoadChar("Alder and Wren", "Neutral");
    duo = CharacterDuo::currentDuo.Get();
    ASSERT_EQ(world.current(), duo);
    CharacterDuo::YarnSetDuoTarget(false);
    EXPECT_FALSE(duo->targetIsFirst);
    world.Step(2);

    // The member that is not the target is set talking directly, so the next call has something to
    // undo: it must both start the target and silence the other.
    duo->first->SetTalking(true);
    duo->SetTalking(true);
    EXPECT_TRUE(duo->second->talking);
    EXPECT_FALSE(duo->first->talking);
    world.Step();
    EXPECT_EQ(SpriteOf(duo->second->face), "Art/Wren/normal_talk1");
    EXPECT_EQ(SpriteOf(duo->first->face), "Art/empty");

    duo->SetTalking(false);
    EXPECT_FALSE(duo->second->talking);
    EXPECT_EQ(SpriteOf(duo->second->face), "Art/empty");
}

TEST_F(DuoTest, EmotionOperationsGoToTheTarget) {
    CharacterDuo::YarnSetDuoTarget(false);
    // The result says whether the emotion has a start-up, and here it is the target's answer:
    // false for Wren's Sad, true for Alder's Slam.
    EXPECT_FALSE(duo->PrepareEmotion("Sad")) << "Wren's Sad has no start-up";
    EXPECT_EQ(duo->second->currentEmotion.emotion, "Sad");
    CharacterDuo::YarnSetDuoTarget(true);
    EXPECT_TRUE(duo->PrepareEmotion("Slam"));
    EXPECT_TRUE(duo->first->inStartUp);
    duo->LoadEmotion("Slam");
    EXPECT_EQ(SpriteOf(duo->first->baseImage), "Art/Alder/slam_startup3");
    EXPECT_EQ(duo->second->currentEmotion.emotion, "Sad");
}

TEST_F(DuoTest, FadingOutTurnsOffBothMembersLayersAndFadesTheirCommonGroup) {
    world.Step(10);
    SequenceHandle fade = world.handler().StartSequence(duo->FadeCharacter(0, 10));
    for (CharacterPortrait* member : {duo->first.Get(), duo->second.Get()}) {
        EXPECT_FALSE(member->face->GetObject()->ActiveSelf());
        EXPECT_FALSE(member->overlay->GetObject()->ActiveSelf());
        EXPECT_EQ(member->GetAlpha(), 1.0f) << "the members' own groups are left alone";
    }
    // At a speed of 10 the alpha falls by 10/60 a frame, so the way from 1 to 0 takes six frames.
    EXPECT_EQ(world.FramesUntilDone(fade), 6);
    EXPECT_EQ(duo->GetAlpha(), 0.0f);
}

TEST_F(DuoTest, TheDuoRunsNoIdleRoutineOfItsOwnWhileItsMembersDo) {
    EXPECT_TRUE(duo->behaving);
    EXPECT_TRUE(duo->first->behaving);
    EXPECT_TRUE(duo->second->behaving);
    // The flag is set directly, since SetTalking would pass it on to the target. An idle routine
    // of the duo's own would have ten frames to react to it.
    duo->talking = true;
    world.Step(10);
    EXPECT_FALSE(duo->animRoutine) << "nothing animates the duo's own face";
}

TEST(DuoTarget, WithoutADuoSetDuoTargetDoesNothing) {
    StageWorld world;
    world.handler().LoadCharacter("Wren Ashby");
    EXPECT_NO_FATAL_FAILURE(CharacterDuo::YarnSetDuoTarget(false));
}

} // namespace
} // namespace corvane::game::stagetest
