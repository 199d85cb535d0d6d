#pragma once
// The switches of the automated playthrough, the mode in which the game plays an episode by
// itself to check that its scripts hold together: every line goes on by itself, option screens
// choose by themselves, and (in fast mode) nothing waits. The flags are developer settings,
// authored on the one AutomatedTester of the scene; a harness can force them on for a whole run
// (the command line's --auto and --fast), which then holds across scene reloads. Where the walk
// through a menu stands is kept in the live game state, not here, so that a save taken during
// an automated run goes on with the same walk.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "script/Dialogue.h"

#include <optional>

#include <string>
#include <vector>

namespace corvane {
class FieldVisitor;
}

namespace corvane::game {

/// One episode's walk: the location names in the order the move menu is to choose them.
struct AutoTestOrder {
    std::vector<std::string> locationOrder;
    void Fields(FieldVisitor& f);
};

class AutomatedTester : public Component {
public:
    static inline Ref<AutomatedTester> instance;

    /// Authored: the automated playthrough is on.
    bool autoTestEnabled = false;
    /// Authored: fast mode, no reveal delays and no waiting for the end of a line.
    bool goFast = false;
    /// Authored: one walk per episode, by episode index.
    std::vector<AutoTestOrder> episodeTesters;
    /// The walk of the episode being played; the restore sets it.
    AutoTestOrder loaded;

    void Fields(FieldVisitor& f) override;

    /// Makes the walk of episode `episode_num` the loaded one: its entry of episodeTesters, or
    /// an empty order when none is authored for it (the move menu then takes its first option).
    void LoadEpisodeOrder(int episode_num);

    /// Forces the flags on for every AutomatedTester created from now on (and the one that
    /// exists): `autoTest` sets autoTestEnabled, `fast` sets goFast. False leaves the authored
    /// value alone.
    static void ForceFlags(bool autoTest, bool fast);

    /// How the default option screen chooses in the automated playthrough. `Cycle` is the
    /// authored walk (the last option first, then one less each time); the others let an author
    /// reach other paths of the same script: the first or last available option, or a random
    /// available one drawn from the run's seeded generator.
    enum class ChoosePolicy { Cycle, First, Last, Random };
    static inline ChoosePolicy choosePolicy = ChoosePolicy::Cycle;
    /// "cycle", "first", "last" or "random"; anything else is Cycle.
    static ChoosePolicy ParseChoosePolicy(const std::string& name);
    /// The index `choosePolicy` picks among the available `options`; nothing under Cycle (each
    /// screen then walks as authored) or when no option is available.
    static std::optional<int> PolicyChoice(const std::vector<script::Option>& options);

    /// The automated playthrough is on: forced, or the scene's AutomatedTester has
    /// autoTestEnabled set.
    static bool AutoTestOn();
    /// Fast mode is on: forced, or the scene's AutomatedTester has goFast set.
    static bool FastModeOn();

protected:
    void OnCreate() override;

private:
    void ApplyForcedFlags();

    static inline bool forceAuto_ = false;
    static inline bool forceFast_ = false;
};

} // namespace corvane::game
