#pragma once
// A game on the story fixture content: the dialogue system, the GUI loader with its registry,
// named input read from devices the test controls, the automated playthrough's switches, and
// the fixture script compiled for the runner. Records the transcript events the game reports
// and the lines the dialogue reaches.

#include "engine/input/InputDevices.h"
#include "engine/runtime/Engine.h"
#include "game/GameEvents.h"
#include "game/dialogue/AutomatedTester.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/gui/GUILoader.h"
#include "game/input/InputController.h"
#include "game/state/GameStateHandler.h"
#include "game/state/SaveHandler.h"
#include "script/Compiler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace corvane::game::testing {

inline std::filesystem::path StoryContent() {
    return std::filesystem::path(CORVANE_FIXTURES) / "story";
}

class StoryTest : public ::testing::Test {
protected:
    struct Lines : DialogueObserver {
        std::vector<std::string> texts;
        void LineStarted(const script::Line& line) override { texts.push_back(line.text); }
    };

    void SetUp() override {
        listener_ = GameEvents::AddListener([this](std::string_view kind, const nlohmann::json& f) {
            events.push_back(std::string(kind) + " " + f.dump());
        });
        InputDevices::SetCurrent(&devices);
        EngineOptions options;
        options.content = StoryContent();
        options.prefs = std::filesystem::temp_directory_path() /
                        ("corvane-story-" + std::to_string(::getpid()) + ".json");
        std::filesystem::remove(*options.prefs);
        prefsFile_ = *options.prefs;
        engine = std::make_unique<Engine>(options);
        engine->LoadMainScene();
        loader = GUILoader::instance.Get();
        runner = DialogueRunner::instance.Get();
        ASSERT_NE(loader, nullptr);
        ASSERT_NE(runner, nullptr);
        runner->AddObserver(&lines);

        std::ifstream file(StoryContent() / "Resources/Scripts/Story.yarn");
        std::stringstream text;
        text << file.rdbuf();
        script::CompileResult compiled = script::Compile({{"Story.yarn", text.str()}});
        ASSERT_TRUE(compiled.Succeeded()) << compiled.errors.front().ToString();
        runner->SetProject(compiled.project);
        // The line loader takes up the project in a frame; commands then run inside frames, as
        // in play.
        Step(1);
    }
    void TearDown() override {
        if (DialogueRunner* live = DialogueRunner::instance.Get())
            live->RemoveObserver(&lines);
        engine.reset();
        InputDevices::SetCurrent(nullptr);
        GameEvents::RemoveListener(listener_);
        AutomatedTester::ForceFlags(false, false);
        std::filesystem::remove(prefsFile_);
    }

    /// One frame at 1/60 s; `progress` holds the "Progress" key (space) down in it.
    void Step(int frames = 1, bool progress = false) {
        for (int i = 0; i < frames; ++i) {
            devices.BeginFrame();
            devices.SetKey(Key::Space, progress);
            engine->Step(1.0 / 60);
        }
    }
    void PressProgress() {
        Step(1, true);
        Step(1, false);
    }

    GameState& state() { return GameStateHandler::Live(); }
    SaveHandler* saves() { return SaveHandler::instance.Get(); }

    /// The recorded events of one kind, each as its fields' JSON text.
    std::vector<std::string> EventsOf(const std::string& kind) const {
        std::vector<std::string> found;
        for (const auto& e : events)
            if (e.rfind(kind + " ", 0) == 0)
                found.push_back(e.substr(kind.size() + 1));
        return found;
    }

    InputDevices devices;
    std::unique_ptr<Engine> engine;
    GUILoader* loader = nullptr;
    DialogueRunner* runner = nullptr;
    Lines lines;
    std::vector<std::string> events;

private:
    int listener_ = 0;
    std::filesystem::path prefsFile_;
};

} // namespace corvane::game::testing
