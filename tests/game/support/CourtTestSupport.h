#pragma once
// The courtroom fixtures' content root opened by an engine (no backend): a courtroom whose
// 7680 x 1080 panorama sits in a loader rectangle 3840 units wide, its judge's and assistant's
// views, a wide shot with a seven-frame gallery, close-ups, an emotion display, the dialogue box
// and the two screen covers.

#include "engine/gui/Image.h"
#include "game/audio/SFXHandler.h"
#include "game/audio/SFXInstance.h"
#include "game/stage/CharacterPortrait.h"
#include "game/stage/CourtroomHandler.h"
#include "game/stage/CourtroomLoader.h"
#include "game/stage/PortraitHandler.h"
#include "game/support/FixtureWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace corvane::game::courttest {

constexpr double STEP = testing::FixtureWorld::STEP;
using Reported = testing::FixtureWorld::Reported;

class CourtWorld : public testing::FixtureWorld {
public:
    CourtWorld() : FixtureWorld(std::filesystem::path(CORVANE_FIXTURES) / "court" / "content") {}

    /// Loads the fixture's courtroom 0 and lets the layout settle.
    CourtroomHandler& LoadCourt() {
        Run(CourtroomLoader::YarnLoadCourtroom());
        EXPECT_NE(CourtroomHandler::instance.Get(), nullptr);
        return *CourtroomHandler::instance;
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

    CourtroomLoader& loader() { return *CourtroomLoader::instance; }
    PortraitHandler& portraits() { return *PortraitHandler::instance; }
};

inline std::string SpriteOf(const Image* image) {
    return image ? image->Sprite().path : std::string("<no image>");
}

inline bool Near(Vec3 a, Vec3 b, float tolerance = 0.01f) {
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance &&
           std::abs(a.z - b.z) <= tolerance;
}

} // namespace corvane::game::courttest
