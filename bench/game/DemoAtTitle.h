#pragma once
// The demo's whole scene, started as a game would be and left at its title's menu: the intro
// ends by fading in, which clears the stage's thoughts, so measured frames begin after it.

#include "engine/runtime/Engine.h"
#include "engine/services/Log.h"
#include "game/frontend/TitleScreen.h"
#include "game/gui/GUILoader.h"
#include "support/GameScene.h"

#include <filesystem>
#include <memory>
#include <string>

namespace corvane::bench {

struct DemoAtTitle {
    std::filesystem::path prefs;
    std::unique_ptr<Engine> engine;
    game::GUILoader* loader = nullptr;

    /// `name` tells this benchmark's preference file from the others'.
    explicit DemoAtTitle(const std::string& name)
        : prefs(std::filesystem::temp_directory_path() /
                ("corvane-bench-" + name + "-prefs.json")) {
        Log::SetSink([](Log::Level, std::string_view) {});
        EngineOptions options;
        options.content = std::string(CORVANE_CONTENT_DIR) + "/demo";
        options.prefs = prefs;
        engine = std::make_unique<Engine>(options);
        corvane::testing::InstantiateGameScene(*engine);
        loader = game::GUILoader::instance.Get();
        for (int i = 0; i < 600; ++i) {
            Step();
            if (game::TitleScreen* title = game::TitleScreen::instance.Get();
                title && title->MenuShown())
                break;
        }
        Step(40);
    }
    ~DemoAtTitle() {
        engine.reset();
        std::error_code ignored;
        std::filesystem::remove(prefs, ignored);
    }
    DemoAtTitle(const DemoAtTitle&) = delete;
    DemoAtTitle& operator=(const DemoAtTitle&) = delete;

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine->Step(1.0 / 60);
    }
};

} // namespace corvane::bench
