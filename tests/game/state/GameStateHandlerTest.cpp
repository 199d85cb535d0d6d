// The state handler as the dialogue's variable storage, and the state commands and functions that
// scripts use, both called directly and from a compiled script.

#include "game/support/BridgeTestSupport.h"

#include "engine/core/Scene.h"
#include "engine/services/Log.h"
#include "game/dialogue/ScriptBindings.h"
#include "script/Compiler.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::game::testing {
namespace {

// Gives each test its own scene with one handler in it. The scene owns the handler, so the plain
// pointer is good for as long as the fixture lives, and state() reaches the record that the static
// commands change.
class GameStateHandlerTest : public ::testing::Test {
protected:
    Scene scene;
    GameStateHandler* handler = nullptr;

    void SetUp() override {
        handler = scene.CreateObject("State")->AddComponent<GameStateHandler>();
    }
    GameState& state() { return handler->gameState; }
};

TEST_F(GameStateHandlerTest, TheHandlerIsTheInstanceOnceCreated) {
    // No step has run yet: adding the component is enough to make it the instance that the static
    // functions work on.
    EXPECT_EQ(GameStateHandler::instance.Get(), handler);
    EXPECT_EQ(&GameStateHandler::Live(), &handler->gameState);
}

TEST_F(GameStateHandlerTest, TheStorageFollowsTheRecordWhenARestoreReplacesIt) {
    handler->SetValue("$before", 1.0f);
    GameState loaded;
    loaded.SetValue("$loaded", "yes");
    // Assigning the record replaces all variables at once. The handler must therefore look them up
    // in gameState on each call; a cached copy would still find $before and miss $loaded.
    handler->gameState = loaded;
    std::string text;
    EXPECT_TRUE(handler->TryGetValue("$loaded", text));
    EXPECT_EQ(text, "yes");
    float number = 0;
    EXPECT_FALSE(handler->TryGetValue("$before", number));
    handler->SetValue("$after", true);
    EXPECT_TRUE(handler->gameState.GetBool("$after"));
    EXPECT_TRUE(handler->Contains("$loaded"));
    // Contains finds the string $loaded but answers false for the bool $after, which GetBool has
    // just found. A false answer therefore doesn't prove that a variable is absent.
    EXPECT_FALSE(handler->Contains("$after"));
}

TEST_F(GameStateHandlerTest, AVariableOfAnotherKindFailsWithTheCastMessage) {
    state().SetValue("$count", 3.0f);
    state().SetValue("$name", "Wren");
    std::string text;
    bool flag = false;
    float number = 0;
    // Each case asks for a stored variable through an output of another type. That has to throw
    // and not return false, since false already means that there is no such variable.
    struct Case {
        std::function<void()> ask;
        const char* message;
    } cases[] = {
        {[&] { handler->TryGetValue("$count", text); },
         "Variable $count exists, but is the wrong type (expected string, got number"},
        {[&] { handler->TryGetValue("$count", flag); },
         "Variable $count exists, but is the wrong type (expected bool, got number"},
        {[&] { handler->TryGetValue("$name", number); },
         "Variable $name exists, but is the wrong type (expected number, got string"},
    };
    for (const Case& c : cases) {
        try {
            c.ask();
            // Reached only when the request returns normally, so a case that doesn't throw can't
            // pass unnoticed.
            ADD_FAILURE() << "no failure for: " << c.message;
        } catch (const VariableCastException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(GameStateHandlerTest, StateCommandsChangeTheLiveRecord) {
    state().testimonyIndex = 4;
    GameStateHandler::ResetTestimony();
    EXPECT_EQ(state().testimonyIndex, 0);
    GameStateHandler::SetDetectMagic(true);
    EXPECT_TRUE(state().detectMagicUnlocked);

    GameStateHandler::OverrideOccupation("Victor", "Suspect");
    GameStateHandler::OverrideOccupation("Victor", "Culprit");
    EXPECT_EQ(state().occupationOverrides.size(), 2u);
    // This lookup ignores case, as "victor" finds "Victor". Both pairs are stored, yet the first
    // one, Suspect, stays in effect.
    EXPECT_EQ(state().GetOccupationOverride("victor"), "Suspect");

    GameStateHandler::OverrideLocBack("Garden", "Art/Scenes/Moonlit Garden");
    GameStateHandler::OverrideLocBack("Garden", "Art/Locations/Garden");
    EXPECT_EQ(state().locationBackOverrides.size(), 2u);
    EXPECT_EQ(state().GetOverriddenLocationBack("Garden"), "Art/Scenes/Moonlit Garden");

    GameStateHandler::DiscreteUnlockProfile("Aster");
    GameStateHandler::DiscreteUnlockProfile("Aster");
    EXPECT_EQ(state().unlockedProfiles, std::vector<std::string>{"Aster"});
}

TEST_F(GameStateHandlerTest, SetProtagKeepsTheGivenNameAndShowsTheDefaultForABlankOne) {
    std::vector<std::string> shown;
    // The listener is static and holds a reference to the local list, so it is cleared before the
    // test ends; otherwise a later SetProtag would write to a list that no longer exists.
    GameStateHandler::protagonistListener = [&](const std::string& name) { shown.push_back(name); };
    GameStateHandler::SetProtag("Wren");
    GameStateHandler::SetProtag("  \t");
    GameStateHandler::SetProtag("");
    GameStateHandler::protagonistListener = nullptr;
    // The record holds the last name as given, here empty, while the listener was told the default
    // for both blank names.
    EXPECT_EQ(state().protagonist, "");
    EXPECT_EQ(shown, (std::vector<std::string>{"Wren", "Alder Penwick", "Alder Penwick"}));
}

// Uses no fixture, so that no handler exists. The instance left by earlier tests must have gone
// with their scenes, or GetLocation would succeed and reach FAIL.
TEST(GameStateHandlerWithoutScene, StaticOperationsFailClearlyWithoutAHandler) {
    try {
        GameStateHandler::GetLocation();
        FAIL();
    } catch (const DoesntExistException& e) {
        EXPECT_STREQ(e.what(), "The COMPONENT \"GameStateHandler\" does not exist but an attempt "
                               "was made to access it.");
    }
}

TEST(EpisodeUnlocks, FinishingAnEpisodeOpensTheNextOnTheEpisodeSelect) {
    // Declared before the game so that it is destroyed after it, which keeps the folder of the
    // preferences file in place for the game's whole life.
    TempDir dir;
    LogCapture quiet;
    Game game(FixtureContent(), dir / "prefs.json", "Scenes/System");
    game.state().episodeNum = 2;
    EXPECT_FALSE(GameStateHandler::IsEpisodeUnlocked(game.prefs(), 3));
    GameStateHandler::UnlockNextEp();
    // The running episode is 2, so the key written is the one for 3, and 4 stays locked. Episodes
    // 0 and 1 count as unlocked although this test doesn't unlock them.
    EXPECT_EQ(game.prefs().GetInt("EP #3"), 1);
    EXPECT_TRUE(GameStateHandler::IsEpisodeUnlocked(game.prefs(), 3));
    EXPECT_FALSE(GameStateHandler::IsEpisodeUnlocked(game.prefs(), 4));
    EXPECT_TRUE(GameStateHandler::IsEpisodeUnlocked(game.prefs(), 0));
    EXPECT_TRUE(GameStateHandler::IsEpisodeUnlocked(game.prefs(), 1));
}

TEST(EpisodeUnlocks, ForceDebugOpensEveryEpisodeAtStart) {
    TempDir dir;
    LogCapture quiet;
    Game game(FixtureContent(), dir / "prefs.json", "Scenes/System");
    // Set between construction and the first step, because the keys are written when the game
    // takes that step. Episodes 0 to 2 get one and 3 does not.
    GameStateHandler::instance->forceDebug = true;
    game.Step();
    EXPECT_TRUE(game.prefs().HasKey("EP #0"));
    EXPECT_TRUE(game.prefs().HasKey("EP #1"));
    EXPECT_TRUE(game.prefs().HasKey("EP #2"));
    EXPECT_FALSE(game.prefs().HasKey("EP #3"));
}

// The script sees the record through the bound functions and changes it through the commands.
TEST(StateScript, AScriptReadsAndChangesTheRecordThroughTheBoundNames) {
    // The script reads the record, changes it, and reads it again, so its last line shows that a
    // command takes effect before the next line is built. isPsychFilled is true because the gauge
    // is untouched, 0 of 0. hasEvidence("letter") is false, as the check is case-sensitive.
    const char* source = R"(title: Start
---
<<declare $mood = "calm">>
Wren: At {GetLocation()}, testimony {testimonyIndex()}.
<<if hasEvidence("Letter") and not hasEvidence("letter")>>
    Wren: I have the letter.
<<endif>>
<<if isPsychFilled()>>
    Wren: Read.
<<endif>>
<<set $mood to "tense">>
<<SetDetectMagic true>>
<<OverrideLocBack Garden "Art/Scenes/Moonlit Garden">>
<<DiscreteRemoveEvidence Letter>>
<<DiscreteUnlockProfile "Victor">>
<<ResetTestimony>>
<<SetProtag "Wren">>
<<OverrideOccupation Victor Suspect>>
Wren: Mood {$mood}, evidence {hasEvidence("Letter")}.
===
)";
    script::Library functions;
    ScriptBindings::AddFunctions(functions);
    script::CompileOptions options;
    options.library = &functions;
    // With this set, a function name missing from the library fails the compile, so the assertion
    // below also proves that the names used in the script are bound.
    options.requireKnownFunctions = true;
    script::CompileResult compiled = script::Compile({{"Start.yarn", source}}, options);
    ASSERT_TRUE(compiled.Succeeded()) << compiled.errors.front().ToString();

    Scene scene;
    Object* root = scene.CreateObject("System");
    // Nothing here links the handler to the runner, yet $mood ends up in the handler's record, so
    // the runner finds its variable storage by itself.
    auto* handler = root->AddComponent<GameStateHandler>();
    auto* runner = root->AddComponent<DialogueRunner>();
    Transcript transcript;
    runner->AddObserver(&transcript);
    // The record has to be filled before the dialogue starts, since the first line already reads
    // the location and the testimony index.
    handler->gameState.location = "Study";
    handler->gameState.testimonyIndex = 3;
    handler->gameState.unlockedClues = {"Letter"};
    runner->SetProject(compiled.project);
    runner->StartDialogue("Start");

    ASSERT_TRUE(transcript.failures.empty()) << transcript.failures.front();
    // No step is taken in between: by the time StartDialogue returns, the node has run to its end.
    EXPECT_EQ(transcript.entries,
              (std::vector<std::string>{"Wren: At Study, testimony 3.", "Wren: I have the letter.",
                                        "Wren: Read.", "Wren: Mood tense, evidence False."}));
    const GameState& s = handler->gameState;
    EXPECT_EQ(s.GetString("$mood").value_or(""), "tense");
    EXPECT_TRUE(s.detectMagicUnlocked);
    EXPECT_EQ(s.GetOverriddenLocationBack("Garden"), "Art/Scenes/Moonlit Garden");
    EXPECT_TRUE(s.unlockedClues.empty());
    EXPECT_EQ(s.unlockedProfiles, std::vector<std::string>{"Victor"});
    EXPECT_EQ(s.testimonyIndex, 0);
    EXPECT_EQ(s.protagonist, "Wren");
    EXPECT_EQ(s.GetOccupationOverride("Victor"), "Suspect");
}

TEST(StateScript, EveryStateCommandAndFunctionIsDeclared) {
    // Checks by name alone, which also covers what the script above doesn't use: UnlockNextEp,
    // getUserName and isInsightFilled.
    for (const char* name :
         {"UnlockNextEp", "ResetTestimony", "SetDetectMagic", "OverrideOccupation",
          "DiscreteRemoveEvidence", "DiscreteUnlockProfile", "SetProtag", "OverrideLocBack"})
        EXPECT_TRUE(ScriptBindings::HasCommand(name)) << name;
    std::vector<std::string> functions = ScriptBindings::FunctionNames();
    for (const char* name : {"getUserName", "GetLocation", "testimonyIndex", "hasEvidence",
                             "isPsychFilled", "isInsightFilled"})
        EXPECT_NE(std::find(functions.begin(), functions.end(), name), functions.end()) << name;
}

} // namespace
} // namespace corvane::game::testing
