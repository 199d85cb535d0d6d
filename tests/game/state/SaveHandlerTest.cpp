// The last valid save and the ten slots in the preference store.

#include "game/support/BridgeTestSupport.h"

#include "engine/services/Log.h"
#include "engine/services/PreferenceStore.h"

#include <gtest/gtest.h>

#include <cctype>

namespace corvane::game::testing {
namespace {

// Gives each test its own folder, log capture and game, so slots saved by one test can't show up
// in another.
class SaveHandlerTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse. The game needs the folder's path
    // for its preference file, so dir has to stay above it, and the log is already capturing when
    // the game starts.
    TempDir dir;
    LogCapture log;
    Game game{FixtureContent(), dir / "prefs.json", "Scenes/System"};
};

TEST_F(SaveHandlerTest, SlotKeysAreTheWordSaveASpaceAndTheNumber) {
    // Slots are stored under these exact keys, so another spelling would leave existing saves
    // unfound.
    EXPECT_EQ(SaveHandler::SlotKey(0), "Save 0");
    EXPECT_EQ(SaveHandler::SlotKey(9), "Save 9");
    EXPECT_EQ(SaveHandler::FILE_COUNT, 10);
}

TEST_F(SaveHandlerTest, TheLastValidSaveIsAnIndependentCopyOfTheLiveRecord) {
    EXPECT_FALSE(game.saves()->lastValid);
    game.state().location = "Hall";
    game.state().unlockedClues = {"Lamp"};
    game.saves()->OverwriteLastValidSave();
    ASSERT_TRUE(game.saves()->lastValid);
    // The record changes after the safe point, in a list as well as in a plain field, to prove
    // that the copy shares neither with it.
    game.state().unlockedClues.push_back("Key");
    game.state().location = "Cellar";
    EXPECT_EQ(game.saves()->lastValid->location, "Hall");
    EXPECT_EQ(game.saves()->lastValid->unlockedClues, std::vector<std::string>{"Lamp"});
}

// SaveToSlot writes the last valid save, not the live record. A change made since the last safe
// point therefore stays out of the slot, which still says "Hall".
TEST_F(SaveHandlerTest, SavingAfterACommandChangedTheRecordStoresTheLastLine) {
    game.state().location = "Hall";
    game.saves()->OverwriteLastValidSave();
    game.state().location = "Changed by a command";
    ASSERT_TRUE(game.saves()->SaveToSlot(5));
    EXPECT_EQ(game.saves()->GetDataFromSlot(5)->location, "Hall");
}

TEST_F(SaveHandlerTest, SavingStampsTheSlotCopyButNotTheLiveRecord) {
    game.saves()->OverwriteLastValidSave();
    ASSERT_TRUE(game.saves()->SaveToSlot(0));
    std::string stamp = game.saves()->GetDataFromSlot(0)->saveDate;
    // "MM/dd/yyyy - HH:mm"
    const std::string shape = "00/00/0000 - 00:00";
    ASSERT_EQ(stamp.size(), shape.size()) << stamp;
    // A 0 in the shape accepts any digit; the slashes, spaces, dash and colon must match exactly.
    for (size_t i = 0; i < shape.size(); ++i)
        EXPECT_TRUE(shape[i] == '0' ? std::isdigit(static_cast<unsigned char>(stamp[i])) != 0
                                    : stamp[i] == shape[i])
            << stamp;
    // The month comes first. A stamp with the day in front would exceed 12 from the 13th of a
    // month on.
    EXPECT_LE(std::stoi(stamp.substr(0, 2)), 12);
    EXPECT_EQ(game.state().saveDate, "");
}

TEST_F(SaveHandlerTest, SavingTwiceIntoOneSlotKeepsTheLaterText) {
    game.state().location = "First";
    game.saves()->OverwriteLastValidSave();
    game.saves()->SaveToSlot(3);
    game.state().location = "Second";
    game.saves()->OverwriteLastValidSave();
    game.saves()->SaveToSlot(3);
    EXPECT_EQ(game.saves()->GetDataFromSlot(3)->location, "Second");
    // The second save replaced the value under the same key, so the store still has a single
    // entry.
    EXPECT_EQ(game.prefs().Size(), 1u);
    EXPECT_TRUE(game.prefs().HasKey("Save 3"));
}

TEST_F(SaveHandlerTest, SlotsOutliveTheSceneAndTheStore) {
    game.state().currentNode = "Stairs";
    game.saves()->OverwriteLastValidSave();
    game.saves()->SaveToSlot(7);
    std::string text = game.prefs().GetText("Save 7");
    {
        // A second store reads the same file while the game is still running, so the slot has to
        // be on disk already and not wait for a shutdown.
        PreferenceStore reopened(dir / "prefs.json");
        EXPECT_EQ(reopened.GetText("Save 7"), text);
    }
    game.Restart();
    EXPECT_EQ(game.saves()->GetDataFromSlot(7)->currentNode, "Stairs");
}

// Until OverwriteLastValidSave has run once there is nothing to store, so saving reports false and
// creates no key.
TEST_F(SaveHandlerTest, NothingIsSavedBeforeTheFirstSafePoint) {
    EXPECT_FALSE(game.saves()->SaveToSlot(2));
    EXPECT_FALSE(game.prefs().HasKey("Save 2"));
}

TEST_F(SaveHandlerTest, DeletingASlotEmptiesIt) {
    game.saves()->OverwriteLastValidSave();
    game.saves()->SaveToSlot(0);
    game.saves()->DeleteDataAtSlot(0);
    EXPECT_FALSE(game.saves()->GetDataFromSlot(0));
    EXPECT_FALSE(game.prefs().HasKey("Save 0"));
}

// Covers text that isn't JSON, an unclosed object, a list in place of an object, and fields of the
// wrong type. A wrong field is named in the warning, while the others get the general message with
// the slot's key.
TEST_F(SaveHandlerTest, AnUnreadableSlotGivesNoneAndStaysAsItWas) {
    struct Case {
        const char* text;
        const char* reason;
    } cases[] = {
        {"not json at all", "Save 1: unreadable save"},
        {"{\"currentNode\":5}", "currentNode"},
        {"{\"currentProgram\":\"one\"}", "currentProgram"},
        {"{\"unlockedClues\":\"Lamp\"}", "unlockedClues"},
        {"[1,2]", "Save 1: unreadable save"},
        {"{\"currentNode\":\"Hall\"", "Save 1: unreadable save"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        game.prefs().SetText("Save 1", c.text);
        EXPECT_FALSE(game.saves()->GetDataFromSlot(1));
        EXPECT_TRUE(log.Contains(c.reason, Log::Level::Warn));
        // Reading must not delete or rewrite a slot it can't use, so the player's data stays in
        // the store.
        EXPECT_EQ(game.prefs().GetText("Save 1"), c.text);
    }
    // Here the key holds a number instead of text. That counts as unreadable too, the number is
    // kept, and loading the slot names it in the error.
    game.prefs().SetInt("Save 2", 4);
    EXPECT_FALSE(game.saves()->GetDataFromSlot(2));
    EXPECT_EQ(game.prefs().GetInt("Save 2"), 4);
    std::string error;
    EXPECT_FALSE(game.saves()->LoadSlotAndResume(2, &error));
    EXPECT_NE(error.find("Save 2"), std::string::npos);
}

TEST_F(SaveHandlerTest, TheStageGoesIntoTheRecordAtASafePoint) {
    game.state().loadedChar = "Stale";
    game.state().courtState.defenseEmotion = "Kept";
    // With no stage functions set, the portrait is cleared, so "Stale" disappears, but the
    // courtroom state is kept as it was.
    game.saves()->OverwriteLastValidSave();
    EXPECT_EQ(game.saves()->lastValid->loadedChar, "");
    EXPECT_EQ(game.saves()->lastValid->courtState.defenseEmotion, "Kept");

    // Once set, these functions are asked at the safe point, and their answers replace the
    // portrait and the courtroom state in the record.
    SaveHandler::portraitOnStage = [] {
        return std::optional<std::pair<std::string, std::string>>({"Aster", "Happy"});
    };
    SaveHandler::courtroomState = [] {
        CourtroomState court;
        court.view = CourtroomView::Judge;
        return std::optional<CourtroomState>(court);
    };
    game.saves()->OverwriteLastValidSave();
    // The functions belong to the class and not to this game, so they would stay set for later
    // tests if they weren't reset here.
    SaveHandler::portraitOnStage = nullptr;
    SaveHandler::courtroomState = nullptr;
    EXPECT_EQ(game.saves()->lastValid->loadedChar, "Aster");
    EXPECT_EQ(game.saves()->lastValid->charEmotion, "Happy");
    EXPECT_EQ(game.saves()->lastValid->courtState.view, CourtroomView::Judge);
}

TEST_F(SaveHandlerTest, EveryLineTakesASafePointAtItsOwnPosition) {
    std::vector<std::string> positions;
    // Set before the episode starts so that the first line is caught as well. Each line notes the
    // node, the program position and the number of pushes from the save, for example "Hall:1:0".
    game.transcript.atLine = [&](int) {
        const GameState& saved = *game.saves()->lastValid;
        positions.push_back(saved.currentNode + ":" + std::to_string(saved.currentProgram) + ":" +
                            std::to_string(saved.pushes));
    };
    ASSERT_TRUE(game.library()->StartEpisode(1));
    game.Play(FirstAvailable);
    // Stops the test when there are too few lines, because the checks below index into the list.
    ASSERT_GE(positions.size(), 6u);
    // The first line of "Hall" is its first own instruction (declarations compile to none); the
    // line inside the first option's body has the chosen option's label on the stack.
    EXPECT_EQ(positions[0], "Hall:1:0");
    EXPECT_EQ(positions[2].substr(0, 5), "Hall:");
    // The last character is the number of pushes, here 1 for the chosen option's label.
    EXPECT_EQ(positions[2].back(), '1');
    EXPECT_EQ(positions.back().substr(0, 7), "Cellar:");
}

} // namespace
} // namespace corvane::game::testing
