#pragma once
// The character fixtures' content root opened by an engine (no backend), its main scene built,
// and what the game reported meanwhile. Frames run at a fixed step of 1/60 s.

#include "engine/core/Scene.h"
#include "engine/gui/Image.h"
#include "engine/runtime/Engine.h"
#include "engine/services/Log.h"
#include "game/GameEvents.h"
#include "game/stage/CharacterLibrary.h"
#include "game/stage/CharacterPortrait.h"
#include "game/stage/PortraitHandler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace corvane::game::stagetest {

constexpr double STEP = 1.0 / 60.0;

struct Reported {
    std::string kind;
    nlohmann::json fields;
};

class StageWorld {
public:
    StageWorld() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvane-stage-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            ADD_FAILURE() << "mkdtemp failed";
        temp_ = pattern;
        Log::ResetOnce();
        listener_ = GameEvents::AddListener([this](std::string_view kind, const nlohmann::json& f) {
            events.push_back({std::string(kind), f});
        });
        EngineOptions options;
        options.content = std::filesystem::path(CORVANE_FIXTURES) / "stage-chars" / "content";
        options.prefs = temp_ / "prefs.json";
        engine_ = std::make_unique<Engine>(options);
        engine_->LoadMainScene();
        Step(); // commands and sequences run inside frames, which have a duration
    }
    ~StageWorld() {
        GameEvents::RemoveListener(listener_);
        engine_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(temp_, ignored);
    }
    StageWorld(const StageWorld&) = delete;
    StageWorld& operator=(const StageWorld&) = delete;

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

    Engine& engine() { return *engine_; }
    Scene& scene() { return engine_->GetScene(); }
    CharacterLibrary& library() { return *CharacterLibrary::instance; }
    PortraitHandler& handler() { return *PortraitHandler::instance; }
    CharacterPortrait* current() { return handler().currentChar.Get(); }

    std::vector<Reported> events;

private:
    std::filesystem::path temp_;
    std::unique_ptr<Engine> engine_;
    int listener_ = 0;
};

inline std::string SpriteOf(const Ref<Image>& image) {
    return image ? image->Sprite().path : std::string("<no image>");
}

} // namespace corvane::game::stagetest
