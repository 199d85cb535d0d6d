#pragma once
// A game on the reasoning fixture content: the trial game of TrialTestSupport.h with the
// prompts, the deduction, the meters, the battle map, two locations and an emotion display.

#include "game/support/TrialTestSupport.h"

#include "engine/core/Object.h"
#include "engine/services/Log.h"
#include "game/gui/GUIElementInstance.h"
#include "game/stage/LocationDisplay.h"
#include "game/stage/LocationLibrary.h"

namespace corvane::game::testing {

class ReasoningTest : public TrialTest {
protected:
    void SetUp() override {
        // Faults are reported once per run; each test is a run of its own.
        Log::ResetOnce();
        TrialTest::SetUp();
    }
    std::filesystem::path Content() const override {
        return std::filesystem::path(CORVANE_FIXTURES) / "reasoning";
    }
    std::string ScriptName() const override { return "Reasoning.yarn"; }

    /// Runs `node` from its start for `frames` frames.
    void Run(const char* node, int frames) {
        runner->StartDialogue(node);
        Step(frames);
    }
    /// Shows a location of the fixture's list as entering it would.
    void Enter(const std::string& name) {
        const Location* loc = LocationLibrary::instance->GetLocation(name, state().episodeNum);
        ASSERT_NE(loc, nullptr) << name;
        LocationDisplay::instance->LoadLocation(*loc, false);
    }
    /// The "error" events' messages.
    Names Errors() const {
        Names messages;
        for (const std::string& fields : EventsOf("error"))
            messages.push_back(nlohmann::json::parse(fields).value("message", ""));
        return messages;
    }
};

} // namespace corvane::game::testing
