#pragma once
// A throwaway content root with an engine and a headless backend, for the sound and screen
// effect tests: WAV clips of exact lengths are written on the spot, so the tests say how long
// each sound is.

#include "engine/backend/HeadlessBackend.h"
#include "engine/core/Scene.h"
#include "engine/runtime/Engine.h"
#include "support/TempDir.h"
#include "support/WavFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace corvane::fxtest {

using corvane::testing::WriteWav;

/// A content root in a fresh directory; the main scene is given by each test.
class FxWorld {
public:
    explicit FxWorld(const std::string& mainScene) {
        corvane::testing::WriteFile(root_ / "game.json",
                                    R"({"id": "fx-test", "mainScene": "Scenes/Main"})");
        corvane::testing::WriteFile(root_ / "Resources/Scenes/Main.json", mainScene);
    }
    ~FxWorld() {
        engine_.reset();
        backend_.reset();
    }
    FxWorld(const FxWorld&) = delete;
    FxWorld& operator=(const FxWorld&) = delete;

    /// Writes a file under Resources/.
    void Resource(const std::string& path, const std::string& text) {
        corvane::testing::WriteFile(root_ / "Resources" / path, text);
    }
    void Clip(const std::string& path, double seconds) {
        WriteWav(root_ / "Resources" / path, seconds);
    }

    /// Opens the engine over the content written so far and builds the main scene.
    Engine& Start() {
        backend_ = std::make_unique<HeadlessBackend>();
        EngineOptions options;
        options.content = root_;
        options.prefs = root_ / "prefs.json";
        engine_ = std::make_unique<Engine>(options);
        engine_->SetBackend(backend_.get());
        engine_->LoadMainScene();
        return *engine_;
    }

    /// One frame at the backend's fixed step.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            backend_->BeginFrame();
            engine_->Step(backend_->Clock().deltaTime);
        }
    }

    Engine& engine() { return *engine_; }
    HeadlessBackend& backend() { return *backend_; }
    Scene& scene() { return engine_->GetScene(); }
    NullAudio& audio() { return backend_->Sink(); }
    const std::filesystem::path& root() const { return root_; }

private:
    corvane::testing::TempDir dir_; // outlives the engine, which writes its preferences there
    std::filesystem::path root_ = dir_.Path();
    std::unique_ptr<HeadlessBackend> backend_;
    std::unique_ptr<Engine> engine_;
};

} // namespace corvane::fxtest
