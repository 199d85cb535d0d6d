// Episodes authored in a library file: compiled scripts, initial records brought in line, clear
// errors for bad content, and starting a new game.

#include "game/support/BridgeTestSupport.h"

#include "engine/services/ContentError.h"
#include "engine/services/ContentRoot.h"
#include "engine/services/Log.h"

#include <gtest/gtest.h>

#include <fstream>

namespace corvane::game::testing {
namespace {

// Loads the fixture's library straight from a content root, without a scene, and checks the
// records as they are after correction. The library is named without its file extension.
TEST(EpisodeLibrary, EpisodesAreNumberedByTheirPlaceAndStartAsANewGameNeeds) {
    LogCapture log;
    std::vector<EpisodeData> episodes =
        EpisodeLibrary::Load(ContentRoot(FixtureContent()), "Libraries/Episodes");
    ASSERT_EQ(episodes.size(), 3u);
    // Covers episodes 0 and 1. The third is merely counted here, and is played through in the test
    // about finishing an episode.
    for (int i = 0; i < 2; ++i) {
        const GameState& init = episodes[static_cast<size_t>(i)].initState;
        EXPECT_EQ(init.episodeNum, i);
        EXPECT_EQ(init.currentProgram, 1);
        EXPECT_EQ(init.courtroom, -1);
        EXPECT_EQ(init.GetFloat("$epSection"), 1.0f);
        // Just $epSection may be among the floats, so a correction that added a second variable
        // would show here.
        EXPECT_EQ(init.floatVars.size(), 1u);
        EXPECT_EQ(init.currentNode, "Hall");
    }
    EXPECT_EQ(episodes[1].episodeName, "Resume");
    EXPECT_EQ(episodes[1].initState.unlockedClues, std::vector<std::string>{"Lamp"});
    // Finding a node in the compiled project shows that loading has already compiled the episode's
    // scripts.
    EXPECT_NE(episodes[1].project.Compiled().GetNode("Cellar"), nullptr);
    // Episode 0 authored a courtroom and a program counter; both were corrected, out loud.
    EXPECT_TRUE(
        log.Contains("/episodes/0/initState: courtroom was 2, set to -1", Log::Level::Warn));
    EXPECT_TRUE(
        log.Contains("/episodes/0/initState: currentProgram was 7, set to 1", Log::Level::Warn));
    EXPECT_TRUE(log.Contains("/episodes/0/initState: $epSection was missing, set to 1"));
    // A record that needs no correction must not be reported, or the warnings would lose their
    // meaning.
    EXPECT_FALSE(log.Contains("/episodes/1/initState: courtroom"));
}

// Validate corrects the records in place and returns what it changed. Episodes 0, 1 and 4 keep
// their default values, while 2 and 3 are prepared so that some fields are wrong and others
// already right.
TEST(EpisodeLibrary, ValidationReportsEveryCorrection) {
    std::vector<EpisodeData> episodes(5);
    episodes[2].initState.courtroom = 2;
    episodes[3].initState.SetValue("$epSection", 3.0f);
    // The program counter and number of episode 3 are already right, so its section is the field
    // left to correct there.
    episodes[3].initState.currentProgram = 1;
    episodes[3].initState.episodeNum = 3;
    std::vector<EpisodeLibrary::Correction> corrections = EpisodeLibrary::Validate(episodes);
    for (int i = 0; i < 5; ++i) {
        const GameState& init = episodes[static_cast<size_t>(i)].initState;
        EXPECT_EQ(init.episodeNum, i);
        EXPECT_EQ(init.courtroom, -1);
        EXPECT_EQ(init.currentProgram, 1);
        EXPECT_EQ(init.GetFloat("$epSection"), 1.0f);
    }
    // Looks for a correction by episode, field and the value it replaced. That old value is kept
    // as text, so a section of 3.0 appears as "3".
    auto has = [&](int episode, const std::string& field, const std::string& was) {
        for (const auto& c : corrections)
            if (c.episode == episode && c.field == field && c.was == was)
                return true;
        return false;
    };
    EXPECT_TRUE(has(2, "courtroom", "2"));
    EXPECT_TRUE(has(3, "$epSection", "3"));
    // The counter of episode 3 was set to 1 beforehand, so no change from the default 0 may be
    // listed.
    EXPECT_FALSE(has(3, "currentProgram", "0"));
    // The number defaults to 0. For episode 4 that is wrong and becomes 4, with "0" reported as
    // the old value; for episode 0 it is right, and nothing is reported.
    EXPECT_TRUE(has(4, "episodeNum", "0"));
    EXPECT_FALSE(has(0, "episodeNum", "0"));
    EXPECT_TRUE(EpisodeLibrary::Validate(episodes).empty())
        << "a second validation changes nothing";
}

// Builds a small content root in a temporary directory with one script that compiles and one that
// does not. The library file itself is left to the test, which writes a different one for each
// case.
class BadLibrary : public ::testing::Test {
protected:
    TempDir dir;
    // The folders are created first because an ofstream does not make them. The stream is a
    // temporary that closes at the end of the statement, so the text is on disk before anything
    // loads it. Writing to the same path again replaces the old text.
    void Write(const std::string& path, const std::string& text) {
        std::filesystem::path file = dir / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    void SetUp() override {
        Write("game.json", R"({"mainScene": "Scenes/System"})");
        Write("Resources/Scripts/Good.yarn", "title: Start\n---\nA: hi\n===\n");
        // The if command has no matching endif, so the script fails to compile. Its error must
        // name the script and not the library that lists it.
        Write("Resources/Scripts/Bad.yarn", "title: Start\n---\n<<if $x>>\nA: hi\n===\n");
    }
};

TEST_F(BadLibrary, ContentErrorsNameTheFileAndThePlace) {
    // One broken library and the error expected for it. A missing key is reported at the object
    // that lacks it, such as /episodes/0 for a missing startNode, while an unknown key is reported
    // at its own path, such as /episodes/0/extra.
    struct Case {
        const char* library;
        const char* file;
        // Compared as a prefix, so the malformed JSON case can ask for "1:" and leave the rest of
        // the position open.
        const char* place;
        // Text that must occur somewhere in the message, usually the offending name.
        const char* says;
    } cases[] = {
        {R"({"episodes": [{"scripts": ["Scripts/Good"], "startNode": "Start"}]})",
         "Resources/Libraries/Episodes.json", "/episodes/0", "episodeName"},
        {R"({"episodes": [{"episodeName": "E", "startNode": "Start"}]})",
         "Resources/Libraries/Episodes.json", "/episodes/0/scripts", "script"},
        {R"({"episodes": [{"episodeName": "E", "scripts": ["Scripts/Missing"], "startNode": "Start"}]})",
         "Resources/Libraries/Episodes.json", "/episodes/0/scripts/0", "Missing.yarn"},
        {R"({"episodes": [{"episodeName": "E", "scripts": ["../game"], "startNode": "Start"}]})",
         "Resources/Libraries/Episodes.json", "/episodes/0/scripts/0", ".."},
        {R"({"episodes": [{"episodeName": "E", "scripts": ["Scripts/Good"], "startNode": "Nowhere"}]})",
         "Resources/Libraries/Episodes.json", "/episodes/0/startNode", "Nowhere"},
        {R"({"episodes": [{"episodeName": "E", "scripts": ["Scripts/Good"]}]})",
         "Resources/Libraries/Episodes.json", "/episodes/0", "startNode"},
        {R"({"episodes": [{"episodeName": "E", "scripts": ["Scripts/Good"], "startNode": "Start",
             "initState": {"courtRoom": 1}}]})",
         "Resources/Libraries/Episodes.json", "/episodes/0/initState/courtRoom", "courtRoom"},
        {R"({"episodes": [{"episodeName": "E", "scripts": ["Scripts/Good"], "startNode": "Start",
             "initState": {"unlockedClues": "Lamp"}}]})",
         "Resources/Libraries/Episodes.json", "/episodes/0/initState", "unlockedClues"},
        {R"({"episodes": [{"episodeName": "E", "scripts": ["Scripts/Good"], "startNode": "Start",
             "extra": 1}]})",
         "Resources/Libraries/Episodes.json", "/episodes/0/extra", "extra"},
        {R"({"episodes": [{"episodeName": "E", "scripts": ["Scripts/Bad"], "startNode": "Start"}]})",
         "Resources/Scripts/Bad.yarn", "", ""},
        {R"({"episodes": [}]})", "Resources/Libraries/Episodes.json", "1:", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        Write("Resources/Libraries/Episodes.json", c.library);
        LogCapture quiet;
        try {
            EpisodeLibrary::Load(ContentRoot(dir / ""), "Libraries/Episodes");
            // Reached only when Load returns without throwing. The failure is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const ContentError& e) {
            EXPECT_EQ(e.file, c.file) << e.what();
            EXPECT_EQ(e.place.rfind(c.place, 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

// StartEpisode alone must install the record and run the start node up to its first lines, as the
// transcript is read without any call to Play.
TEST(EpisodeLibraryInScene, StartingAnEpisodeInstallsItsRecordAndRunsItsStartNode) {
    TempDir dir;
    LogCapture quiet;
    Game game(FixtureContent(), dir / "prefs.json", "Scenes/System");
    ASSERT_EQ(game.library()->episodes.size(), 3u);
    ASSERT_TRUE(game.library()->StartEpisode(1));
    EXPECT_EQ(game.state().episodeNum, 1);
    EXPECT_EQ(game.state().location, "Hall");
    EXPECT_EQ(game.runner()->CurrentNodeName(), "Hall");
    ASSERT_FALSE(game.transcript.entries.empty());
    EXPECT_EQ(game.transcript.entries.front(), "Keeper: Welcome. You carry 2 coins.");
    EXPECT_EQ(game.transcript.entries[1], "Keeper: A lamp! Good.");
    // The authored record stays as authored.
    EXPECT_FALSE(game.library()->episodes[1].initState.GetBool("$lit"));
    // The script set $lit in the live state alone. If the state shared the library's record,
    // starting the episode again would begin with $lit already true.
    EXPECT_TRUE(game.state().GetBool("$lit"));
}

// Tries four ways to start or resume something impossible while an episode is running. Each must
// be refused with a message, before it touches the state or the dialogue.
TEST(EpisodeLibraryInScene, ABadEpisodeOrSaveLeavesTheGameAsItWas) {
    TempDir dir;
    LogCapture quiet;
    Game game(FixtureContent(), dir / "prefs.json", "Scenes/System");
    ASSERT_TRUE(game.library()->StartEpisode(1));
    std::vector<std::string> before = game.transcript.entries;
    // Comparing the JSON checks all the fields it contains at once, so a partly installed record
    // would show.
    std::string live = game.state().ToJson();

    std::string error;
    EXPECT_FALSE(game.library()->StartEpisode(7, &error));
    EXPECT_NE(error.find("no episode 7"), std::string::npos) << error;

    // Works on a copy of the live state. Each fault is put right before the next is made, so every
    // refusal has a single cause: first the node, then the instruction, then the episode.
    GameState edited = game.state();
    edited.currentNode = "Removed";
    EXPECT_FALSE(SaveHandler::InstallAndResume(edited, &error));
    EXPECT_NE(error.find("no node \"Removed\""), std::string::npos) << error;
    edited.currentNode = "Hall";
    edited.currentProgram = 5000;
    EXPECT_FALSE(SaveHandler::InstallAndResume(edited, &error));
    EXPECT_NE(error.find("no instruction 5000"), std::string::npos) << error;
    edited.currentProgram = 1;
    edited.episodeNum = 9;
    EXPECT_FALSE(SaveHandler::InstallAndResume(edited, &error));
    EXPECT_NE(error.find("episode 9"), std::string::npos) << error;

    EXPECT_EQ(game.state().ToJson(), live);
    EXPECT_EQ(game.transcript.entries, before);
    EXPECT_TRUE(game.runner()->IsDialogueRunning());
    // The running flag alone would not show that the dialogue can still go on, so it is played to
    // its end.
    game.Play(FirstAvailable);
    EXPECT_TRUE(game.transcript.completed);
}

TEST(EpisodeLibraryInScene, TheDemoLibraryCompilesWithTheGamesFunctions) {
    TempDir dir;
    // Made before the game, so that what is logged while the library loads is captured too.
    LogCapture log;
    Game game(DemoContent(), dir / "prefs.json", "Scenes/DialogueSystem");
    ASSERT_GE(game.library()->episodes.size(), 2u);
    // Corrections of authored values are worded like "courtroom was 2, set to -1", so the word
    // "was" in a warning gives one away.
    EXPECT_FALSE(log.Contains("was", Log::Level::Warn)) << "the demo's records need no correction";
    EXPECT_TRUE(game.library()->StartEpisode(1));
}

// Episode 2 is the last of the fixture's three, counted from 0. Finishing it still sets the key
// for 2 + 1 = 3, so unlocking does not depend on a next episode being there.
TEST(EpisodeLibraryInScene, FinishingAnEpisodeOpensTheNext) {
    TempDir dir;
    LogCapture log;
    Game game(FixtureContent(), dir / "prefs.json", "Scenes/System");
    ASSERT_TRUE(game.library()->StartEpisode(2));
    game.Play(FirstAvailable);
    EXPECT_TRUE(game.transcript.completed);
    EXPECT_TRUE(game.transcript.failures.empty());
    EXPECT_EQ(game.prefs().GetInt("EP #3"), 1) << "finishing episode 2 opens episode 3";
    EXPECT_EQ(game.state().protagonist, "");
    EXPECT_TRUE(game.state().detectMagicUnlocked);
}

} // namespace
} // namespace corvane::game::testing
