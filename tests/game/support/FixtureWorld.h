#pragma once
// An engine (no backend) opened on a content root with its main scene built, a preference file
// of its own in a fresh temporary folder, and what the game reported meanwhile. Frames run at a
// fixed step of 1/60 s; the first has run when the constructor returns, since commands and
// sequences run inside frames, which have a duration.

#include "engine/core/Scene.h"
#include "engine/runtime/Engine.h"
#include "engine/services/Log.h"
#include "game/GameEvents.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace corvane::game::testing {

class FixtureWorld {
public:
    static constexpr double STEP = 1.0 / 60.0;

    struct Reported {
        std::string kind;
        nlohmann::json fields;
    };

    explicit FixtureWorld(const std::filesystem::path& content) {
        Log::ResetOnce();
        listener_ = GameEvents::AddListener([this](std::string_view kind, const nlohmann::json& f) {
            events.push_back({std::string(kind), f});
        });
        EngineOptions options;
        options.content = content;
        options.prefs = temp_ / "prefs.json";
        engine_ = std::make_unique<Engine>(options);
        engine_->LoadMainScene();
        Step();
    }
    ~FixtureWorld() {
        GameEvents::RemoveListener(listener_);
        engine_.reset();
    }
    FixtureWorld(const FixtureWorld&) = delete;
    FixtureWorld& operator=(const FixtureWorld&) = delete;

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine_->Step(STEP);
    }
    /// Steps until `sequence` ends; returns how many frames that took (-1 past `limit`).
    int FramesUntilDone(const SequenceHandle& sequence, int limit = 2000) {
        int frames = 0;
        while (sequence.IsRunning()) {
            if (frames >= limit)
                return -1;
            Step();
            ++frames;
        }
        return frames;
    }
    SequenceHandle Start(Sequence sequence) { return scene().StartSequence(std::move(sequence)); }
    /// Runs `sequence` to its end; returns the frames it took.
    int Run(Sequence sequence) { return FramesUntilDone(Start(std::move(sequence))); }

    /// The kinds of the events reported so far, in order.
    std::vector<std::string> Kinds() const {
        std::vector<std::string> kinds;
        for (const Reported& e : events)
            kinds.push_back(e.kind);
        return kinds;
    }
    int Count(const std::string& kind) const {
        int n = 0;
        for (const Reported& e : events)
            n += e.kind == kind;
        return n;
    }
    std::vector<nlohmann::json> Fields(const std::string& kind) const {
        std::vector<nlohmann::json> out;
        for (const Reported& e : events)
            if (e.kind == kind)
                out.push_back(e.fields);
        return out;
    }

    Engine& engine() { return *engine_; }
    Scene& scene() { return engine_->GetScene(); }
    Object* Find(const char* path) { return scene().Find(path); }

    std::vector<Reported> events;

private:
    corvane::testing::TempDir temp_; // outlives the engine, which writes its preferences there
    std::unique_ptr<Engine> engine_;
    int listener_ = 0;
};

} // namespace corvane::game::testing
