/*
 * Answers, through static functions, whether the game is playing itself, whether it does so fast
 * and which option it picks. The forced flags are static and so outlast any one tester; ForceFlags
 * applies them to a living tester at once and OnCreate to a later one, so either may come first.
 */
#include "game/dialogue/AutomatedTester.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/services/Log.h"
#include "engine/services/Random.h"

namespace corvane::game {

void AutoTestOrder::Fields(FieldVisitor& f) {
    f("locationOrder", locationOrder);
}

void AutomatedTester::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("autoTestEnabled", autoTestEnabled);
    f("goFast", goFast);
    f("episodeTesters", episodeTesters);
}

void AutomatedTester::LoadEpisodeOrder(int episode_num) {
    // An index out of range gives an empty order, so the walk of the previous episode does not
    // linger.
    if (episode_num >= 0 && episode_num < int(episodeTesters.size()))
        loaded = episodeTesters[size_t(episode_num)];
    else
        loaded = AutoTestOrder();
}

void AutomatedTester::ForceFlags(bool autoTest, bool fast) {
    forceAuto_ = autoTest;
    forceFast_ = fast;
    if (AutomatedTester* tester = instance.Get())
        tester->ApplyForcedFlags();
}

bool AutomatedTester::AutoTestOn() {
    const AutomatedTester* tester = instance.Get();
    // The forced flag counts even when the scene has no tester.
    return forceAuto_ || (tester && tester->autoTestEnabled);
}

bool AutomatedTester::FastModeOn() {
    const AutomatedTester* tester = instance.Get();
    return forceFast_ || (tester && tester->goFast);
}

void AutomatedTester::OnCreate() {
    instance = this;
    ApplyForcedFlags();
}

void AutomatedTester::ApplyForcedFlags() {
    // Flags are only ever raised here, so an authored true survives a forced false.
    if (forceAuto_)
        autoTestEnabled = true;
    if (forceFast_)
        goFast = true;
}

CORVANE_COMPONENT(AutomatedTester);

std::optional<int> AutomatedTester::PolicyChoice(const std::vector<script::Option>& options) {
    // Holds positions in the full option list: with options 0 and 2 available, Last returns 2, not
    // 1.
    std::vector<int> available;
    for (size_t i = 0; i < options.size(); ++i)
        if (options[i].available)
            available.push_back(static_cast<int>(i));
    if (available.empty())
        return std::nullopt;
    switch (choosePolicy) {
    case ChoosePolicy::Cycle:
        return std::nullopt;
    case ChoosePolicy::First:
        return available.front();
    case ChoosePolicy::Last:
        return available.back();
    case ChoosePolicy::Random:
        return available[static_cast<size_t>(Random::Range(0, static_cast<int>(available.size())))];
    }
    return std::nullopt;
}

AutomatedTester::ChoosePolicy AutomatedTester::ParseChoosePolicy(const std::string& name) {
    if (name == "first")
        return ChoosePolicy::First;
    if (name == "last")
        return ChoosePolicy::Last;
    if (name == "random")
        return ChoosePolicy::Random;
    return ChoosePolicy::Cycle;
}

} // namespace corvane::game
