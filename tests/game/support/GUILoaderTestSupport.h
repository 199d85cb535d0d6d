/*
 * Builds an Engine on a content root before each test and destroys it afterwards, keeping a
 * borrowed pointer to the live GUILoader and a growing list of "gui-open" and "gui-close" entries.
 * The listener is added before the engine exists and removed after it is gone, so events raised
 * while the main scene loads or is torn down are caught as well. Frames advance only through Step.
 */
#pragma once
// A running engine on the loader's fixture content, with the GUI events it reports.

#include "engine/runtime/Engine.h"
#include "game/GameEvents.h"
#include "game/gui/GUILoader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace corvane::game::testing {

inline EngineOptions ContentOptions(const std::filesystem::path& content) {
    EngineOptions options;
    options.content = content;
    // The process id keeps test processes that run side by side from sharing one preferences file.
    options.prefs = std::filesystem::temp_directory_path() /
                    ("corvane-guiloader-test-prefs-" + std::to_string(::getpid()) + ".json");
    return options;
}

class LoaderTest : public ::testing::Test {
protected:
    explicit LoaderTest(std::filesystem::path content = std::string(CORVANE_FIXTURES) +
                                                        "/guiloader")
        : content_(std::move(content)) {}

    void SetUp() override {
        listener_ = GameEvents::AddListener([this](std::string_view kind, const nlohmann::json& f) {
            if (kind == "gui-open" || kind == "gui-close")
                events.push_back(std::string(kind) + ":" + f.value("name", ""));
        });
        engine = std::make_unique<Engine>(ContentOptions(content_));
        engine->LoadMainScene();
        loader = GUILoader::instance.Get();
        // A fatal failure in SetUp skips the test body, so tests may use loader without checking
        // it.
        ASSERT_NE(loader, nullptr);
    }
    void TearDown() override {
        engine.reset();
        GameEvents::RemoveListener(listener_);
    }

    void Step(int frames = 1, double dt = 1.0 / 60) {
        for (int i = 0; i < frames; ++i)
            engine->Step(dt);
    }
    /// The container's children, in drawing order.
    std::vector<Object*> Stack() const {
        std::vector<Object*> children;
        for (auto& child : loader->Container()->Children())
            children.push_back(child.get());
        return children;
    }

    std::unique_ptr<Engine> engine;
    GUILoader* loader = nullptr;
    std::vector<std::string> events;

private:
    std::filesystem::path content_;
    int listener_ = 0;
};

} // namespace corvane::game::testing
