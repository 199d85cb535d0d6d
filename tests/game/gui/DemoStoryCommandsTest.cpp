// The presentation commands on the demo game: character introductions between wipes, title
// cards and paintings, under the automated playthrough.

#include "engine/core/Object.h"
#include "engine/core/Template.h"
#include "engine/gui/Image.h"
#include "engine/runtime/Engine.h"
#include "game/GameEvents.h"
#include "game/dialogue/AutomatedTester.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/effects/FadeModule.h"
#include "game/gui/GUILoader.h"
#include "game/stage/PaintingDisplay.h"
#include "game/state/GameStateHandler.h"
#include "script/Compiler.h"
#include "support/GameScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace corvane::game::testing {
namespace {

using Names = std::vector<std::string>;

class DemoStoryCommandsTest : public ::testing::Test {
protected:
    // Writes the lines into the same list as the GUI events, so that a test can compare the order
    // of the two kinds with a single expectation.
    struct Lines : DialogueObserver {
        Names* out = nullptr;
        void LineStarted(const script::Line& line) override { out->push_back("line " + line.text); }
    };

    // Builds the demo game with a compiled story fixture in place of its own script. The listener
    // is added before the engine exists, and whatever the start-up reports is thrown away at the
    // end, so each test begins with an empty list.
    void SetUp() override {
        // The flags outlive the engine, so TearDown has to switch them off again for the tests
        // that follow in this process.
        AutomatedTester::ForceFlags(true, true);
        listener_ = GameEvents::AddListener([this](std::string_view kind, const nlohmann::json& f) {
            if (kind == "gui-open" || kind == "gui-close")
                order.push_back(std::string(kind) + " " + f.value("name", ""));
            if (kind == "painting")
                order.push_back(std::string(kind));
        });
        EngineOptions options;
        options.content = std::filesystem::path(CORVANE_CONTENT_DIR) / "demo";
        // The process id in the name keeps test processes that run at the same time from sharing
        // one preferences file.
        options.prefs = std::filesystem::temp_directory_path() /
                        ("corvane-story-demo-" + std::to_string(::getpid()) + ".json");
        prefsFile_ = *options.prefs;
        engine = std::make_unique<Engine>(options);
        corvane::testing::InstantiateGameScene(*engine);
        runner = DialogueRunner::instance.Get();
        ASSERT_NE(runner, nullptr);
        lines.out = &order;
        runner->AddObserver(&lines);

        std::ifstream file(std::filesystem::path(CORVANE_FIXTURES) /
                           "story/Resources/Scripts/DemoStory.yarn");
        std::stringstream text;
        text << file.rdbuf();
        script::CompileResult compiled = script::Compile({{"DemoStory.yarn", text.str()}});
        // The message after << is evaluated just on failure, so front() is not called on an empty
        // error list.
        ASSERT_TRUE(compiled.Succeeded()) << compiled.errors.front().ToString();
        runner->SetProject(compiled.project);
        // Two frames let the scene start up before its events are cleared.
        Step(2);
        order.clear();
    }
    void TearDown() override {
        // The runner is looked up afresh because a test may have ended without one. The observer
        // is a member of the fixture and is detached while the engine still lives.
        if (DialogueRunner* live = DialogueRunner::instance.Get())
            live->RemoveObserver(&lines);
        // The engine goes before the listener, so events sent during its destruction still find a
        // valid list to write to.
        engine.reset();
        GameEvents::RemoveListener(listener_);
        AutomatedTester::ForceFlags(false, false);
        std::filesystem::remove(prefsFile_);
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine->Step(1.0 / 60);
    }
    /// Steps until `done` holds; false when it does not within `limit` frames.
    bool RunUntil(const std::function<bool()>& done, int limit = 1200) {
        // The condition is tested before each frame, so one that already holds costs no frames.
        // The default limit of 1200 frames is 20 seconds of game time at 60 frames a second.
        for (int i = 0; i < limit && !done(); ++i)
            Step();
        // Asks once more, because the last frame of the loop may be the one that fulfils the
        // condition.
        return done();
    }
    bool Saw(const std::string& entry) const {
        return std::find(order.begin(), order.end(), entry) != order.end();
    }
    GameState& state() { return GameStateHandler::Live(); }

    std::unique_ptr<Engine> engine;
    DialogueRunner* runner = nullptr;
    Lines lines;
    Names order;

private:
    int listener_ = 0;
    std::filesystem::path prefsFile_;
};

TEST_F(DemoStoryCommandsTest, ACharacterIsIntroducedBetweenTwoWipesAndItsProfileUnlockedOnce) {
    // The profile is already held before the introduction, so a second entry would show up as a
    // list of two.
    state().unlockedProfiles = {"Alder Penwick"};
    runner->StartDialogue("Intro");
    EXPECT_EQ(state().unlockedProfiles, Names{"Alder Penwick"});
    // The command's own place is the script position a save resumes at.
    EXPECT_EQ(state().currentNode, "Intro");
    EXPECT_GE(state().currentProgram, 1);
    ASSERT_TRUE(RunUntil([&] { return Saw("line Met Alder."); }));
    // The second wipe opens before the introduction closes, so the change happens behind the wipe.
    // The line comes last, which shows that the script waited for the whole sequence.
    EXPECT_EQ(order, (Names{"gui-open Screen Wipe", "gui-open Char Intro", "gui-close Screen Wipe",
                            "gui-open Screen Wipe", "gui-close Char Intro", "gui-close Screen Wipe",
                            "line Met Alder."}));
}

TEST_F(DemoStoryCommandsTest, MeetingACharacterUnlocksItsProfile) {
    runner->StartDialogue("Intro");
    // Here the list is not filled beforehand, so the entry can come from the introduction itself.
    // No frame is run: the profile is recorded within StartDialogue.
    EXPECT_EQ(state().unlockedProfiles, Names{"Alder Penwick"});
}

TEST_F(DemoStoryCommandsTest, ATitleCardHoldsItsCommandUntilTheCardHasGone) {
    SequenceHandle card = runner->StartSequence(GUILoader::YarnTitleCard("Act Two/nThe Garden"));
    // Thirty frames are half a second, which the card must outlast.
    Step(30);
    EXPECT_TRUE(card.IsRunning());
    // The sequence ends by itself. By then the close event has to be in the list, which the
    // comparison below confirms.
    ASSERT_TRUE(RunUntil([&] { return !card.IsRunning(); }));
    EXPECT_EQ(order, (Names{"gui-open Title Card", "gui-close Title Card"}));
}

TEST_F(DemoStoryCommandsTest, APaintingIsShownAndTakenAwayThroughBlack) {
    runner->StartDialogue("Paint");
    Step(1);
    ASSERT_NE(ScreenFader::instance.Get(), nullptr);
    // After one frame the fade to black has begun but the painting is not there yet, so the player
    // does not see it pop in.
    EXPECT_GT(ScreenFader::instance->GetAlpha(), 0);
    EXPECT_EQ(GUILoader::instance->GetGUIElement(GUILoader::PAINTING), nullptr);
    // The event marks the moment the picture is set, so the element and its sprite can be read
    // from here on.
    ASSERT_TRUE(RunUntil([&] { return Saw("painting"); }));
    Object* painting = GUILoader::instance->GetGUIElement(GUILoader::PAINTING);
    ASSERT_NE(painting, nullptr);
    EXPECT_EQ(painting->GetComponentInChildren<PaintingDisplay>()->paintImage->Sprite().path,
              "Art/Scenes/Moonlit Garden");
    ASSERT_TRUE(RunUntil([&] { return Saw("line Done looking."); }));
    // The painting stays open while its line is spoken. The next line waits until it has closed.
    EXPECT_EQ(order, (Names{"gui-open Painting", "painting", "line Looking.", "gui-close Painting",
                            "line Done looking."}));
    // The screen has to be fully clear again when the script goes on, or the next line would be
    // spoken in the dark.
    EXPECT_FLOAT_EQ(ScreenFader::instance->GetAlpha(), 0);
}

} // namespace
} // namespace corvane::game::testing
