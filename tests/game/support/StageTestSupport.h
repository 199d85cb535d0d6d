/*
 * Opens the character fixtures through FixtureWorld and reaches the library, the portrait handler
 * and the current portrait through the components' static instances, looked up anew at each call.
 */
#pragma once
// The character fixtures' content root opened by an engine (no backend).

#include "engine/gui/Image.h"
#include "game/stage/CharacterLibrary.h"
#include "game/stage/CharacterPortrait.h"
#include "game/stage/PortraitHandler.h"
#include "game/support/FixtureWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace corvane::game::stagetest {

constexpr double STEP = testing::FixtureWorld::STEP;
using Reported = testing::FixtureWorld::Reported;

class StageWorld : public testing::FixtureWorld {
public:
    StageWorld()
        : FixtureWorld(std::filesystem::path(CORVANE_FIXTURES) / "stage-chars" / "content") {}

    CharacterLibrary& library() { return *CharacterLibrary::instance; }
    PortraitHandler& handler() { return *PortraitHandler::instance; }
    CharacterPortrait* current() { return handler().currentChar.Get(); }
};

// An unset image gives a fixed text that no real sprite path should equal, so comparisons need no
// null check.
inline std::string SpriteOf(const Ref<Image>& image) {
    return image ? image->Sprite().path : std::string("<no image>");
}

} // namespace corvane::game::stagetest
