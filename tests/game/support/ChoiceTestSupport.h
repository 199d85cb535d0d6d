#pragma once
// The demo's dialogue system and GUI root on a running engine, with a hand-made option set, the
// index a screen reports, and the "choice" events of the run.

#include "engine/runtime/Engine.h"
#include "engine/services/Log.h"
#include "game/GameEvents.h"
#include "game/dialogue/AutomatedTester.h"
#include "game/dialogue/Axiom.h"
#include "game/dialogue/DialogueGUI.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/dialogue/YarnOptionViewGUI.h"
#include "game/gui/GUILoader.h"
#include "game/state/GameStateHandler.h"
#include "script/Compiler.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace corvane::game::testing {

class ChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::ResetOnce();
        EngineOptions options;
        options.content = std::string(CORVANE_CONTENT_DIR) + "/demo";
        options.prefs = prefsDir_ / "prefs.json";
        engine = std::make_unique<Engine>(options);
        engine->GetScene().CreateObject("Axiom")->AddComponent<Axiom>();
        engine->InstantiateTemplate("Scenes/DialogueSystem");
        engine->InstantiateTemplate("GUI/GUI Root");
        loader = GUILoader::instance.Get();
        runner = DialogueRunner::instance.Get();
        handler = OptionHandler::instance.Get();
        ASSERT_TRUE(loader && runner && handler && GameStateHandler::instance);
        state = &GameStateHandler::instance->gameState;
        listener_ = GameEvents::AddListener([this](std::string_view kind, const nlohmann::json& f) {
            if (kind == "choice")
                choices.emplace_back(f.value("view", ""), f.value("index", -1));
        });
    }
    void TearDown() override {
        GameEvents::RemoveListener(listener_);
        AutomatedTester::ForceFlags(false, false);
        engine.reset();
    }

    /// Loads the element, shows it and makes it the active option view, as its command does.
    template <class T> T* Open(const std::string& element) {
        T* view = loader->LoadGUIElement<T>(element);
        EXPECT_NE(view, nullptr) << element;
        if (!view)
            return nullptr;
        view->StartSequence(view->Show());
        handler->activeOptionView = view;
        return view;
    }

    /// Options with these texts and availabilities, as the runtime hands them over.
    static std::vector<script::Option> Options(std::vector<std::pair<std::string, bool>> list) {
        std::vector<script::Option> options;
        for (auto& [text, available] : list) {
            script::Option option;
            option.line.text = text;
            option.available = available;
            option.index = int(options.size());
            options.push_back(option);
        }
        return options;
    }

    /// A callback that records the indices it is given.
    OptionSelected Record() {
        return [this](int index) { reported.push_back(index); };
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine->Step(1.0 / 60);
    }

    /// Compiles a script of tests/fixtures/choices and gives it to the runner (and the line
    /// loader, as when a game starts).
    void UseScript(const std::string& file) {
        std::string path = std::string(CORVANE_FIXTURES) + "/choices/" + file;
        std::ifstream in(path);
        ASSERT_TRUE(in) << path;
        std::stringstream text;
        text << in.rdbuf();
        auto result = script::Compile({{file, text.str()}});
        ASSERT_TRUE(result.Succeeded()) << path;
        runner->SetProject(result.project);
        Step(2); // the line loader takes the project over before the game starts a node
    }

    corvane::testing::TempDir prefsDir_; // before the engine, so it outlives it
    std::unique_ptr<Engine> engine;
    GUILoader* loader = nullptr;
    DialogueRunner* runner = nullptr;
    OptionHandler* handler = nullptr;
    GameState* state = nullptr;
    std::vector<int> reported;
    std::vector<std::pair<std::string, int>> choices;

private:
    int listener_ = 0;
};

} // namespace corvane::game::testing
