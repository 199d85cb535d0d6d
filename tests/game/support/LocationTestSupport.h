#pragma once
// A running engine on the locations fixture (a location library, a location display with its
// background, a screen fader, a GUI loader with the move menu and the painting, a dialogue runner
// with its option handler), stepped at 1/60 s, with the events it reports and the lines it runs.

#include "engine/core/Scene.h"
#include "engine/runtime/Engine.h"
#include "engine/services/Log.h"
#include "game/GameEvents.h"
#include "game/dialogue/AutomatedTester.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/stage/LocationDisplay.h"
#include "game/stage/LocationLibrary.h"
#include "game/state/GameStateHandler.h"
#include "script/Compiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace corvane::game::testing {

class LocationWorld : public ::testing::Test, public DialogueObserver {
protected:
    void SetUp() override {
        Log::ResetOnce();
        listener_ = GameEvents::AddListener([this](std::string_view kind, const nlohmann::json& f) {
            std::string entry(kind);
            for (const char* key : {"name", "tag", "to", "path"})
                if (f.contains(key) && f[key].is_string())
                    entry += ":" + f[key].get<std::string>();
            events.push_back(entry);
            eventFrames.push_back(Frame());
        });
        EngineOptions options;
        options.content = std::filesystem::path(CORVANE_FIXTURES) / "stage-locs";
        options.prefs = std::filesystem::temp_directory_path() /
                        ("corvane-stage-locs-prefs-" + std::to_string(::getpid()) + ".json");
        engine = std::make_unique<Engine>(options);
        engine->LoadMainScene();
        runner()->AddObserver(this);
        state().episodeNum = 1;
        Step(); // the screen fader turns transparent in its first frame
    }
    void TearDown() override {
        if (runner())
            runner()->RemoveObserver(this);
        engine.reset();
        GameEvents::RemoveListener(listener_);
        AutomatedTester::ForceFlags(false, false);
    }

    /// Compiles `body` as the node "Start" (with the game's functions) and starts it.
    void Play(const std::string& body) {
        script::Library library;
        ScriptBindings::AddFunctions(library);
        script::CompileOptions compile;
        compile.library = &library;
        auto result =
            script::Compile({{"test.yarn", "title: Start\n---\n" + body + "\n===\n"}}, compile);
        ASSERT_TRUE(result.Succeeded())
            << (result.errors.empty() ? "" : result.errors[0].ToString());
        runner()->SetProject(result.project);
        runner()->StartDialogue("Start");
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine->Step(1.0 / 60);
    }
    /// Steps until `line` has started (at most `limit` frames); returns the frames stepped.
    int StepUntilLine(const std::string& line, int limit = 600) {
        int frames = 0;
        while (!Saw(line) && frames < limit) {
            Step();
            ++frames;
        }
        return frames;
    }
    bool Saw(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    int64_t Frame() { return engine ? engine->GetScene().FrameCount() : 0; }

    /// The frame of the first event `entry`, or -1.
    int64_t FrameOf(const std::string& entry) const {
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i] == entry)
                return eventFrames[i];
        return -1;
    }

    void LineStarted(const script::Line& line) override { lines.push_back(line.text); }
    void OptionChosen(const script::Option& option) override { chosen.push_back(option.index); }

    DialogueRunner* runner() { return DialogueRunner::instance.Get(); }
    GameState& state() { return GameStateHandler::instance->gameState; }
    LocationDisplay& display() { return *LocationDisplay::instance.Get(); }
    LocationLibrary& library() { return *LocationLibrary::instance.Get(); }
    Scene& scene() { return engine->GetScene(); }

    std::unique_ptr<Engine> engine;
    std::vector<std::string> events;
    std::vector<int64_t> eventFrames;
    std::vector<std::string> lines;
    std::vector<int> chosen;

private:
    int listener_ = 0;
};

} // namespace corvane::game::testing
