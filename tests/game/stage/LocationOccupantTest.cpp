/*
 * Checks which character stands on stage as the script moves between locations, overrides an
 * occupant, shows a scene picture or examines the room. Script commands are played through the
 * shared world fixture, frames are stepped by hand, and the portrait handler is then asked what it
 * holds. A replaced portrait needs 0.1 s to fade, so many checks depend on how many frames have
 * passed.
 */
#include "game/support/LocationTestSupport.h"

#include "engine/gui/Image.h"
#include "game/effects/FadeModule.h"
#include "game/stage/CharacterPortrait.h"
#include "game/stage/PortraitHandler.h"

using namespace corvane;
using namespace corvane::game;
using namespace corvane::game::testing;

namespace {

// The hall's authored occupant is Wren Ashby (Happy), the office's Victor Crane (Angry); the
// garden has none.
struct LocationOccupantTest : LocationWorld {
    PortraitHandler& portraits() { return *PortraitHandler::instance.Get(); }
    CharacterPortrait* Current() { return portraits().currentChar.Get(); }
    /// The name and emotion on stage once the emotion has been set, "" when no portrait is there.
    std::string OnStage() {
        // The emotion is set a frame after the portrait is loaded. Calling this helper therefore
        // moves time on by one frame, which matters to tests that count frames.
        Step();
        CharacterPortrait* portrait = Current();
        return portrait ? portraits().currentCharName + "/" + portrait->currentEmotion.emotion : "";
    }
    // Counts the recorded events that begin with "character:"; rfind with position 0 is a prefix
    // test. Comparing the count before and after shows whether a portrait was loaded in between.
    int Loads() const {
        return int(std::count_if(events.begin(), events.end(), [](const std::string& e) {
            return e.rfind("character:", 0) == 0;
        }));
    }
};

TEST_F(LocationOccupantTest, ALocationShowsItsAuthoredOccupant) {
    Play("<<LoadLocation Hall false>>");
    EXPECT_EQ(OnStage(), "Wren Ashby/Happy");
    Play("<<LoadLocation Garden false>>");
    EXPECT_EQ(OnStage(), "");
}

TEST_F(LocationOccupantTest, WithoutFadeTheNewLocationComesAsSoonAsTheOldPortraitHasFaded) {
    Play("<<LoadLocation Hall false>>");
    Step(10);
    Play("<<LoadLocation Office false>>\nArrived.");
    const int64_t start = Frame();
    EXPECT_EQ(StepUntilLine("Arrived."), 6); // 0.1 s of fading at 1/60 s
    EXPECT_EQ(FrameOf("location:Office") - start, 6);
    EXPECT_EQ(OnStage(), "Victor Crane/Angry");
    EXPECT_EQ(ScreenFader::instance->GetAlpha(), 0.0f);
}

TEST_F(LocationOccupantTest,
       AnOverrideTakesEffectAtTheNextLoadAndAnEmptyOneLeavesTheAuthoredOccupant) {
    // The location is loaded first because SetOccupant writes its override for the current
    // location.
    Play("<<LoadLocation Hall false>>\n<<SetOccupant \"Pip Marlow\" Angry>>");
    EXPECT_EQ(OnStage(), "Wren Ashby/Happy"); // the occupant shown now stays
    Play("<<LoadLocation Hall false>>");
    // Six frames cover the 0.1 s that the replaced occupant takes to fade, after which the new one
    // is loaded.
    Step(6);
    EXPECT_EQ(OnStage(), "Pip Marlow/Angry");

    Play("<<SetOccupant \"\" Neutral>>\n<<LoadLocation Hall false>>");
    Step(6);
    EXPECT_EQ(OnStage(), "Wren Ashby/Happy");
}

TEST_F(LocationOccupantTest, TheOccupantAlreadyOnStageIsNotLoadedAgain) {
    Play("<<LoadLocation Hall false>>");
    Step(10);
    CharacterPortrait* before = Current();
    const int loads = Loads();
    // With and without a name the call must find the right occupant in place. Both the same
    // pointer and an unchanged load count are needed, since a reload would show up in either.
    LocationDisplay::LoadProperOccupant("Hall");
    LocationDisplay::LoadProperOccupant();
    EXPECT_EQ(Current(), before);
    EXPECT_EQ(Loads(), loads);
}

TEST_F(LocationOccupantTest, AScenePictureRemovesTheOccupantAndUnloadingItDoesNotBringItBack) {
    Play("<<LoadLocation Hall false>>\n<<LoadCG Art/Moonlight false>>");
    EXPECT_EQ(Current(), nullptr);
    Step(2);
    Play("<<UnloadCG false>>");
    EXPECT_EQ(OnStage(), "");
    EXPECT_EQ(LocationDisplay::instance->background->Sprite().path, "Art/Hall");
}

TEST_F(LocationOccupantTest, ExamineTakesTheOccupantAwayAtOnceAndEndExamineBringsItBack) {
    Play("<<LoadLocation Hall false>>");
    Step(10);
    // The reference follows the portrait object itself. The handler lets go of it at once, while
    // the object lives on until its fade has ended, so both are checked separately.
    Ref<CharacterPortrait> occupant(Current());
    Play("<<Examine>>\n<<EndExamine>>\nDone.");
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(portraits().currentCharName, "");
    Step(7);
    EXPECT_FALSE(occupant); // faded out and gone
    StepUntilLine("Done.");
    EXPECT_EQ(OnStage(), "Wren Ashby/Happy");
    EXPECT_EQ(LocationDisplay::instance->currentMap.Get(), nullptr);
}

} // namespace
