#pragma once
// One sound player of the sound effect handler's pool: an object made from the player template,
// with an audio source and this component. A one-shot player counts as busy for one and a half
// times its clip's length and then becomes free for reuse (it is not destroyed); a looping
// player stays busy until the handler destroys it. Every player is listed in `all` while it
// exists, so that a change of the volume settings reaches sounds already playing.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "game/audio/AudioSource.h"

#include <vector>

namespace corvane::game {

class SFXInstance : public Component {
public:
    /// Every player that exists, in creation order.
    static inline std::vector<SFXInstance*> all;

    Ref<AudioSource> audioSource;
    /// Authored on the template: a one-shot player is never marked idle again, so never reused.
    bool disableAutoDestory = false;
    /// True from the start of a clip until the player is marked idle; a looping player stays true.
    bool playing = false;

    void Fields(FieldVisitor& f) override;

    /// Plays `clip` from its start at the settings' volume; a one-shot (unless
    /// disableAutoDestory) becomes idle after its length × 1.5 seconds.
    void LoadClip(const AudioClip& clip, bool looping = false);

    /// The volume of sound effects now: the settings' sound volume × master volume.
    static float SettingsVolume();
    /// Gives every existing player the settings' volume anew.
    static void UpdateVolumes();

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    Sequence IdleAfter(double seconds);

    SequenceHandle idleTimer_;
};

} // namespace corvane::game
