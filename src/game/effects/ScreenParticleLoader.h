#pragma once
// Plays named full-screen particle effects (dust, wisps and the like), at most one instance per
// name. Each effect is a template from the authored particle list, built under the loader's own
// object when it is played and destroyed at once when it is stopped, its particles with it.
// One loader lives in the scene, as long as the scene. Running effects are not saved: the
// restore stops them all, and the location being entered plays its own.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/effects/ParticleData.h"

#include <map>
#include <string>
#include <vector>

namespace corvane::game {

class ScreenParticleLoader : public Component {
public:
    static inline Ref<ScreenParticleLoader> instance;

    /// Authored: the effects that can be played, looked up by name (the first match wins).
    std::vector<ParticleData> particleList;
    /// The object effects are placed under: the loader's own, taken when it is created.
    Ref<Object> trans;
    /// The running effect of each name.
    std::map<std::string, Ref<Object>> particleInst;

    void Fields(FieldVisitor& f) override;

    /// Builds and starts the effect named `p_name` unless one of that name is running. A name
    /// the list lacks plays nothing and is said once on the log.
    /// \throws ContentError naming the file when the effect's template is missing or malformed.
    void Play(const std::string& p_name);
    /// Destroys the running effect named `p_name` at once; nothing when none runs.
    void Stop(const std::string& p_name);
    /// Stops every running effect.
    void StopAll();
    /// True while an effect named `p_name` runs.
    bool IsPlaying(const std::string& p_name) const;

    // Script commands; each does nothing without a loader in the scene.
    static void YarnPlayParticle(std::string p_name);
    static void YarnStopParticle(std::string p_name);
    static void YarnStopAllParticles();

protected:
    void OnCreate() override;
};

} // namespace corvane::game
