#pragma once
// The courtroom fixtures' content root opened by an engine (no backend): a courtroom whose
// 7680 x 1080 panorama sits in a loader rectangle 3840 units wide, its judge's and assistant's
// views, a wide shot with a seven-frame gallery, close-ups, an emotion display, the dialogue box
// and the two screen covers. Frames run at a fixed step of 1/60 s.

#include "engine/core/Scene.h"
#include "engine/gui/Image.h"
#include "engine/runtime/Engine.h"
#include "engine/services/Log.h"
#include "game/GameEvents.h"
#include "game/audio/SFXHandler.h"
#include "game/audio/SFXInstance.h"
#include "game/stage/CharacterPortrait.h"
#include "game/stage/CourtroomHandler.h"
#include "game/stage/CourtroomLoader.h"
#include "game/stage/PortraitHandler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace corvane::game::courttest {

constexpr double STEP = 1.0 / 60.0;

struct Reported {
    std::string kind;
    nlohmann::json fields;
};

class CourtWorld {
public:
    CourtWorld() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvane-court-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            ADD_FAILURE() << "mkdtemp failed";
        temp_ = pattern;
        Log::ResetOnce();
        listener_ = GameEvents::AddListener([this](std::string_view kind, const nlohmann::json& f) {
            events.push_back({std::string(kind), f});
        });
        EngineOptions options;
        options.content = std::filesystem::path(CORVANE_FIXTURES) / "court" / "content";
        options.prefs = temp_ / "prefs.json";
        engine_ = std::make_unique<Engine>(options);
        engine_->LoadMainScene();
        Step();
    }
    ~CourtWorld() {
        GameEvents::RemoveListener(listener_);
        engine_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(temp_, ignored);
    }
    CourtWorld(const CourtWorld&) = delete;
    CourtWorld& operator=(const CourtWorld&) = delete;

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

    /// Loads the fixture's courtroom 0 and lets the layout settle.
    CourtroomHandler& LoadCourt() {
        Run(CourtroomLoader::YarnLoadCourtroom());
        EXPECT_NE(CourtroomHandler::instance.Get(), nullptr);
        return *CourtroomHandler::instance;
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

    /// How many loops of the sound `name` play now.
    int Loops(const std::string& name) {
        SFXHandler& sounds = *SFXHandler::instance;
        std::optional<AudioClip> clip = sounds.GetSFX(name);
        int n = 0;
        for (const Ref<SFXInstance>& player : sounds.allLoopingSFX)
            if (player && !player->GetObject()->IsDestroyed() && clip && player->audioSource &&
                player->audioSource->clip && player->audioSource->clip->SameClip(*clip))
                ++n;
        return n;
    }

    Engine& engine() { return *engine_; }
    Scene& scene() { return engine_->GetScene(); }
    CourtroomLoader& loader() { return *CourtroomLoader::instance; }
    PortraitHandler& portraits() { return *PortraitHandler::instance; }
    Object* Find(const char* path) { return scene().Find(path); }

    std::vector<Reported> events;

private:
    std::filesystem::path temp_;
    std::unique_ptr<Engine> engine_;
    int listener_ = 0;
};

inline std::string SpriteOf(const Image* image) {
    return image ? image->Sprite().path : std::string("<no image>");
}

inline bool Near(Vec3 a, Vec3 b, float tolerance = 0.01f) {
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance &&
           std::abs(a.z - b.z) <= tolerance;
}

} // namespace corvane::game::courttest
