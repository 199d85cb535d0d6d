#pragma once
// The trial tests' game on the story fixture content (the dialogue system, the GUI loader with its
// registry, the save handler) with its script, Story.yarn.

#include "game/input/InputController.h"
#include "game/state/SaveHandler.h"
#include "game/support/TrialTestSupport.h"

#include <filesystem>
#include <string>

namespace corvane::game::testing {

inline std::filesystem::path StoryContent() {
    return std::filesystem::path(CORVANE_FIXTURES) / "story";
}

class StoryTest : public TrialTest {
protected:
    std::filesystem::path Content() const override { return StoryContent(); }
    std::string ScriptName() const override { return "Story.yarn"; }

    /// Frames at 1/60 s; `progress` holds the "Progress" key (space) down in them, and a frame
    /// without it lets the key go.
    void Step(int frames = 1, bool progress = false) {
        for (int i = 0; i < frames; ++i) {
            devices.BeginFrame();
            devices.SetKey(Key::Space, progress);
            engine->Step(1.0 / 60);
        }
    }
    void PressProgress() {
        Step(1, true);
        Step(1, false);
    }

    SaveHandler* saves() { return SaveHandler::instance.Get(); }
};

} // namespace corvane::game::testing
