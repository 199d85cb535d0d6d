#pragma once
// A game on the trial fixture content (or another content root a subclass names): the dialogue
// runner with its line loader and option handler, the GUI loader with the trial's elements, a sound
// list whose sounds all play one short clip, a screen shaker and the character focus fade. The
// fixture script is compiled for the runner. Records the transcript events and the lines the
// dialogue reaches (with their inline values filled in).

#include "engine/input/InputDevices.h"
#include "engine/runtime/Engine.h"
#include "game/GameEvents.h"
#include "game/dialogue/AutomatedTester.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/gui/GUILoader.h"
#include "game/state/GameStateHandler.h"
#include "script/Compiler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace corvane::game::testing {

inline std::filesystem::path TrialContent() {
    return std::filesystem::path(CORVANE_FIXTURES) / "trial";
}

class TrialTest : public ::testing::Test {
protected:
    /// `scene`: the template the game runs, the fixture's main scene when empty.
    explicit TrialTest(std::string scene = "") : scene_(std::move(scene)) {}

    using Names = std::vector<std::string>;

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
        options.content = Content();
        options.prefs = std::filesystem::temp_directory_path() /
                        ("corvane-trial-" + std::to_string(::getpid()) + "-" +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json");
        std::filesystem::remove(*options.prefs);
        prefsFile_ = *options.prefs;
        engine = std::make_unique<Engine>(options);
        if (scene_.empty())
            engine->LoadMainScene();
        else
            engine->InstantiateTemplate(scene_);
        loader = GUILoader::instance.Get();
        runner = DialogueRunner::instance.Get();
        ASSERT_NE(loader, nullptr);
        ASSERT_NE(runner, nullptr);
        runner->AddObserver(&lines);

        std::ifstream file(Content() / "Resources/Scripts" / ScriptName());
        std::stringstream text;
        text << file.rdbuf();
        script::CompileResult compiled = script::Compile({{ScriptName(), text.str()}});
        ASSERT_TRUE(compiled.Succeeded()) << compiled.errors.front().ToString();
        runner->SetProject(compiled.project);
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

    /// The content root and the script in its Resources/Scripts that the runner gets.
    virtual std::filesystem::path Content() const { return TrialContent(); }
    virtual std::string ScriptName() const { return "Trial.yarn"; }

    /// Frames at 1/60 s.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            devices.BeginFrame();
            engine->Step(1.0 / 60);
        }
    }
    /// One frame with the key down, then one with it up.
    void PressKey(KeyCode key) {
        devices.BeginFrame();
        devices.SetKey(key, true);
        engine->Step(1.0 / 60);
        devices.BeginFrame();
        devices.SetKey(key, false);
        engine->Step(1.0 / 60);
    }
    /// The "Progress" key (space) pressed.
    void PressProgress() { PressKey(Key::Space); }

    GameState& state() { return GameStateHandler::Live(); }

    /// The recorded events of one kind, each as its fields' JSON text.
    std::vector<std::string> EventsOf(const std::string& kind) const {
        std::vector<std::string> found;
        for (const auto& e : events)
            if (e.rfind(kind + " ", 0) == 0)
                found.push_back(e.substr(kind.size() + 1));
        return found;
    }
    /// How many sounds of this name were started.
    int Sounds(const std::string& name) const {
        int n = 0;
        for (const std::string& fields : EventsOf("sound"))
            n += nlohmann::json::parse(fields).value("name", "") == name;
        return n;
    }
    /// The T of the live element `guiname`, or nullptr.
    template <class T> T* Live(const char* guiname) {
        Object* element = loader->GetGUIElement(guiname);
        return element ? element->GetComponentInChildren<T>() : nullptr;
    }

    InputDevices devices;
    std::unique_ptr<Engine> engine;
    GUILoader* loader = nullptr;
    DialogueRunner* runner = nullptr;
    Lines lines;
    std::vector<std::string> events;

private:
    std::string scene_;
    int listener_ = 0;
    std::filesystem::path prefsFile_;
};

} // namespace corvane::game::testing
