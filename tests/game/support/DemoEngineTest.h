#pragma once
// An engine on the demo's content with a headless backend and a preference file of its own;
// each test builds the parts of the scene it needs.

#include "engine/backend/HeadlessBackend.h"
#include "engine/runtime/Engine.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace corvane::game::testing {

class DemoEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineOptions options;
        options.content = std::filesystem::path(CORVANE_CONTENT_DIR) / "demo";
        options.prefs = temp / "prefs.json";
        engine = std::make_unique<Engine>(options);
        engine->SetBackend(&backend);
    }
    void TearDown() override { engine.reset(); }

    corvane::testing::TempDir temp; // outlives the engine, which writes its preferences there
    HeadlessBackend backend;
    std::unique_ptr<Engine> engine;
};

} // namespace corvane::game::testing
