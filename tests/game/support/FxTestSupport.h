#pragma once
// A throwaway content root with an engine and a headless backend, for the sound and screen
// effect tests: WAV clips of exact lengths are written on the spot, so the tests say how long
// each sound is.

#include "engine/backend/HeadlessBackend.h"
#include "engine/core/Scene.h"
#include "engine/runtime/Engine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace corvane::fxtest {

inline void WriteText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

/// A mono 8-bit WAV of `seconds` at the mixer's own rate, so that its length reads back exactly.
inline void WriteWav(const std::filesystem::path& file, double seconds) {
    const std::uint32_t rate = 48000;
    const std::uint32_t samples = static_cast<std::uint32_t>(seconds * rate + 0.5);
    std::string bytes;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(char((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](std::uint16_t v) {
        bytes.push_back(char(v & 0xff));
        bytes.push_back(char(v >> 8));
    };
    bytes += "RIFF";
    u32(36 + samples);
    bytes += "WAVEfmt ";
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    u32(rate); // bytes per second
    u16(1);    // block size
    u16(8);    // bits per sample
    bytes += "data";
    u32(samples);
    bytes.append(samples, char(0x80));
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

/// A content root in a fresh directory; the main scene is given by each test.
class FxWorld {
public:
    explicit FxWorld(const std::string& mainScene) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvane-fx-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            ADD_FAILURE() << "mkdtemp failed";
        root_ = pattern;
        WriteText(root_ / "game.json", R"({"id": "fx-test", "mainScene": "Scenes/Main"})");
        WriteText(root_ / "Resources/Scenes/Main.json", mainScene);
    }
    ~FxWorld() {
        engine_.reset();
        backend_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    FxWorld(const FxWorld&) = delete;
    FxWorld& operator=(const FxWorld&) = delete;

    /// Writes a file under Resources/.
    void Resource(const std::string& path, const std::string& text) {
        WriteText(root_ / "Resources" / path, text);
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
    Scene& scene() { return engine_->GetScene(); }
    NullAudio& audio() { return backend_->Sink(); }
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
    std::unique_ptr<HeadlessBackend> backend_;
    std::unique_ptr<Engine> engine_;
};

} // namespace corvane::fxtest
