// The current character on stage: loading, replacing, fading, collapsing and unloading it through
// the handler and its script commands, the protagonist's name, and the stage in saves.

#include "game/support/StageTestSupport.h"

#include "engine/gui/AlphaGroup.h"
#include "game/state/GameStateHandler.h"
#include "game/state/SaveHandler.h"

#include <gtest/gtest.h>

namespace corvane::game::stagetest {
namespace {

struct HandlerTest : ::testing::Test {
    // Declared before the handler reference, since members are initialised in order and the
    // reference is taken from the world.
    StageWorld world;
    PortraitHandler& handler = world.handler();
    // Counts the portrait objects under the handler, including an old one that is still fading out
    // and is no longer the current character.
    size_t Portraits() const {
        return handler.GetObject()->GetComponentsInChildren<CharacterPortrait>(true).size();
    }
};

TEST_F(HandlerTest, LoadingACharacterMakesItsPortraitCurrentUnderTheNameGiven) {
    // Events from setting up the world are dropped, so the count below concerns this load alone.
    world.events.clear();
    PortraitHandler::YarnLoadChar("alder PENWICK", "Angry");
    CharacterPortrait* portrait = world.current();
    ASSERT_NE(portrait, nullptr);
    EXPECT_EQ(portrait->GetObject()->Parent(), handler.GetObject());
    // The character is found whatever the letter case, but the name is kept as it was given, and
    // the event carries that spelling too.
    EXPECT_EQ(handler.currentCharName, "alder PENWICK");
    EXPECT_EQ(portrait->currentEmotion.emotion, "Angry");
    ASSERT_EQ(world.Count("character"), 1);
    EXPECT_EQ(world.events.back().fields,
              (nlohmann::json{{"name", "alder PENWICK"}, {"emotion", "Angry"}}));
}

TEST_F(HandlerTest, AnEmotionTheCharacterLacksShowsItsFirst) {
    handler.LoadCharacter("Wren Ashby", "Furious");
    EXPECT_EQ(world.current()->currentEmotion.emotion, "Normal");
    EXPECT_EQ(SpriteOf(world.current()->baseImage), "Art/Wren/normal");
}

TEST_F(HandlerTest, AnUnknownCharacterChangesNothing) {
    handler.LoadCharacter("Wren Ashby");
    CharacterPortrait* wren = world.current();
    // The failed loads come after a good one, so the portrait, the name and the number of
    // portraits all have something to lose.
    for (const char* name : {"Nobody At All", "Missing Person", ""}) {
        handler.LoadCharacter(name);
        EXPECT_EQ(world.current(), wren) << name;
        EXPECT_EQ(handler.currentCharName, "Wren Ashby") << name;
    }
    EXPECT_EQ(Portraits(), 1u);
}

TEST_F(HandlerTest, LoadingTheCurrentCharacterAgainReplacesItsPortraitWhileTheOldFadesOut) {
    handler.LoadCharacter("Wren Ashby");
    world.Step(10);
    // The reference becomes null once the object is destroyed, so it can be followed after the
    // handler has moved on to the new portrait.
    Ref<CharacterPortrait> old = world.current();
    handler.LoadCharacter("Wren Ashby", "Sad");
    ASSERT_NE(world.current(), old.Get());
    EXPECT_EQ(handler.currentCharName, "Wren Ashby");
    EXPECT_EQ(Portraits(), 2u);
    // Ten a second is 1/6 per frame, and the first step is taken within the load itself, which
    // leaves 5/6. Five more frames bring it to 0.
    EXPECT_NEAR(old->GetAlpha(), 5.0f / 6, 1e-4) << "the old one fades out at 10 a second";
    world.Step(5);
    EXPECT_EQ(old->GetAlpha(), 0.0f);
    world.Step(2);
    EXPECT_FALSE(old) << "and is destroyed once faded";
    EXPECT_EQ(Portraits(), 1u);
    EXPECT_EQ(world.current()->GetAlpha(), 1.0f);
}

TEST_F(HandlerTest, FadeCharDestroysThePortraitButKeepsTheName) {
    handler.LoadCharacter("Wren Ashby");
    world.Step(10);
    world.events.clear();
    SequenceHandle fade = world.Start(PortraitHandler::YarnFadeChar(10));
    // six frames of fading, the object goes at the end of the last, then one frame's wait
    EXPECT_EQ(world.FramesUntilDone(fade), 7);
    EXPECT_EQ(world.current(), nullptr);
    // The name outlives the portrait here, whereas unloading empties it. A name alone is therefore
    // no sign that someone is on stage.
    EXPECT_EQ(handler.currentCharName, "Wren Ashby");
    EXPECT_EQ(Portraits(), 0u);
    EXPECT_EQ(world.Kinds(), std::vector<std::string>{"character-faded"});
}

TEST_F(HandlerTest, ACollapsedPortraitStaysCurrentUntilUnloaded) {
    handler.LoadCharacter("Alder Penwick", "Angry");
    world.Step(10);
    SequenceHandle collapse = world.Start(PortraitHandler::YarnCollapseChar("Thud"));
    // 20 frames of falling, a second's pause, one frame's wait
    EXPECT_EQ(world.FramesUntilDone(collapse), 20 + 60 + 1);
    ASSERT_NE(world.current(), nullptr);
    // The collapse leaves the portrait invisible but does not remove it, so the handler still
    // reports the character as being on stage.
    EXPECT_EQ(world.current()->GetAlpha(), 0.0f);
    EXPECT_EQ(handler.PortraitOnStage(),
              (std::pair<std::string, std::string>{"Alder Penwick", "Angry"}));

    SequenceHandle unload = world.Start(PortraitHandler::YarnUnloadChar());
    EXPECT_EQ(world.FramesUntilDone(unload), 1)
        << "a frame's wait, then a fade with nothing left to fade";
    EXPECT_EQ(Portraits(), 0u);
    EXPECT_EQ(handler.currentCharName, "");
    EXPECT_EQ(handler.PortraitOnStage(), std::nullopt);
}

// Without a portrait each command must still wait a frame and finish, so the script goes on, and
// it must record no event.
TEST_F(HandlerTest, CommandsWithoutACurrentCharacterWaitOneFrame) {
    EXPECT_EQ(world.FramesUntilDone(world.Start(PortraitHandler::YarnUnloadChar())), 1);
    EXPECT_EQ(world.FramesUntilDone(world.Start(PortraitHandler::YarnFadeChar(5))), 1);
    EXPECT_EQ(world.FramesUntilDone(world.Start(PortraitHandler::YarnCollapseChar("Thud"))), 1);
    EXPECT_EQ(world.FramesUntilDone(world.Start(PortraitHandler::YarnSetEmotion("Sad"))), 1);
    EXPECT_TRUE(world.events.empty());
}

TEST_F(HandlerTest, SetEmotionHoldsTheScriptThroughTheStartUpAndOneFrameMore) {
    handler.LoadCharacter("Alder Penwick");
    world.Step(10);
    SequenceHandle set = world.Start(PortraitHandler::YarnSetEmotion("Slam"));
    // three start-up frames of 7, the emotion's own frame, the command's frame
    EXPECT_EQ(world.FramesUntilDone(set), 3 * 7 + 1 + 1);
    EXPECT_EQ(SpriteOf(world.current()->baseImage), "Art/Alder/slam");
    EXPECT_EQ(world.Count("character-emotion"), 1);
}

TEST_F(HandlerTest, TheProtagonistCommandWritesTheNameAndTheDefaultForABlankOne) {
    EXPECT_EQ(handler.protagonist, "Alder Penwick");
    GameStateHandler::SetProtag("Wren Ashby");
    EXPECT_EQ(handler.protagonist, "Wren Ashby");
    // A name of nothing but spaces counts as blank and brings the default back.
    GameStateHandler::SetProtag("  ");
    EXPECT_EQ(handler.protagonist, "Alder Penwick");
}

TEST_F(HandlerTest, ASafePointRecordsThePortraitOnStageAndItsEmotion) {
    SaveHandler& saves = *SaveHandler::instance;
    saves.OverwriteLastValidSave();
    EXPECT_EQ(saves.lastValid->loadedChar, "");
    // The emotion is given in lower case and saved as "Sad", the character's own spelling of it.
    handler.LoadCharacter("Wren Ashby", "sad");
    saves.OverwriteLastValidSave();
    EXPECT_EQ(saves.lastValid->loadedChar, "Wren Ashby");
    EXPECT_EQ(saves.lastValid->charEmotion, "Sad");
    world.Start(PortraitHandler::YarnFadeChar(10));
    // The fade and its closing wait take seven frames, so after eight the portrait is gone. The
    // handler still has the name, so the save must go by the portrait.
    world.Step(8);
    saves.OverwriteLastValidSave();
    EXPECT_EQ(saves.lastValid->loadedChar, "") << "a faded portrait is no longer on stage";
}

TEST_F(HandlerTest, ARestoreShowsTheSavedCharacterInItsEmotionOrNoPortrait) {
    handler.LoadCharacter("Alder Penwick");
    world.Step(10);
    // The episode, node and program are filled in so that the save can be resumed; the two
    // character fields are what this test is about.
    GameState saved;
    saved.episodeNum = 0;
    saved.currentNode = "Start";
    saved.currentProgram = 1;
    saved.loadedChar = "Wren Ashby";
    saved.charEmotion = "Sad";
    std::string error;
    ASSERT_TRUE(SaveHandler::InstallAndResume(saved, &error)) << error;
    // One frame is less than the six a fade needs, so the count of one below shows that the old
    // portrait is removed outright and does not fade.
    world.Step();
    EXPECT_EQ(Portraits(), 1u);
    ASSERT_NE(world.current(), nullptr);
    EXPECT_EQ(handler.currentCharName, "Wren Ashby");
    EXPECT_EQ(world.current()->currentEmotion.emotion, "Sad");

    // The same save without a character, installed while one is on stage, must clear the stage.
    saved.loadedChar = "";
    ASSERT_TRUE(SaveHandler::InstallAndResume(saved, &error)) << error;
    world.Step();
    EXPECT_EQ(Portraits(), 0u);
}

TEST_F(HandlerTest, ReturningToTheParentPutsTheHandlerBackAsItsSecondChild) {
    Object* stage = handler.GetObject()->Parent();
    Object* elsewhere = world.scene().CreateObject("Courtroom");
    // Moved under another object and off its place, so that the parent, the order among the
    // children and the position all have to be put back.
    handler.GetObject()->SetParent(elsewhere);
    handler.GetObject()->localPosition = {5, 6, 0};
    handler.ReturnToParent();
    EXPECT_EQ(handler.GetObject()->Parent(), stage);
    EXPECT_EQ(handler.GetObject()->SiblingIndex(), 1);
    EXPECT_EQ(handler.GetObject()->localPosition, (Vec3{0, 0, 0}));
}

} // namespace
} // namespace corvane::game::stagetest
