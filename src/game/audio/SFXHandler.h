#pragma once
// The sound effect handler: plays short clips and loops by name through plain audio playback.
// It maps sound names to clips, keeps a pool of players (SFXInstance) so that one-shot sounds
// reuse idle players, and keeps the players of loops in a list so that they can be stopped by
// name. One lives in the scene, as long as the scene; its pool and loops go with it. Loops are
// not saved: whoever owns a loop starts it again when it is made again.
//
// The names come from the sound library, a JSON file under Resources (its resource path is the
// authored `soundLibrary`, e.g. "Libraries/Sounds"):
//
//     { "sounds": [ { "key": "Button Click", "value": "Sounds/Button Click", "volume": 0.8 } ] }
//
// `key` is the sound's name (matched exactly, letter case counts), `value` the asset path of its
// clip (made a resource path, so "Assets/Resources/Sounds/Button Click.wav" works too) and the
// optional `volume` (0..1, default 1) the sound's own gain under the settings' volume. Entries
// authored on the handler itself (`sfxList`) come first; the first entry of a name wins. A library
// that is malformed, or names a path that would leave the content root, is a content error naming
// the file and the entry; a clip whose file is missing is reported on the log once, by name, when
// it is first played, and plays nothing.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "game/audio/AudioSource.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane {
class FieldVisitor;
class Object;
} // namespace corvane

namespace corvane::game {

class SFXInstance;

/// One entry of the sound list: a name and the asset path of its clip.
struct SoundEntry {
    std::string key;
    std::string value;
    float volume = 1.0f;
    void Fields(FieldVisitor& f);
};

class SFXHandler : public Component {
public:
    static inline Ref<SFXHandler> instance;

    /// Authored: resource path of the player template (an object with an AudioSource and an
    /// SFXInstance). Empty: players are made in code with the same two components.
    std::string sfxTemplate;
    /// The players now playing a loop, in the order they were started.
    std::vector<Ref<SFXInstance>> allLoopingSFX;
    /// Authored: the sound list; the library's entries are appended when the handler is created.
    std::vector<SoundEntry> sfxList;
    /// Authored: resource path of the sound library; empty for none.
    std::string soundLibrary;
    /// The listener among the handler's descendants, found when the handler first runs; new
    /// players are made as its children (under the handler's object when there is none).
    Ref<Object> listener;
    /// Every player the handler has made, in creation order; entries are never removed.
    std::vector<Ref<SFXInstance>> sfxPool;

    void Fields(FieldVisitor& f) override;

    /// The clip of the first entry named `sfx_name`, or none when the list has no such name or
    /// its file is missing (said once on the log).
    std::optional<AudioClip> GetSFX(const std::string& sfx_name);
    /// Plays `clip` on an idle player (a loop always on a new one); nothing for none.
    void PlaySFX(const std::optional<AudioClip>& clip, bool looping = false);
    void PlaySFX(const std::string& sfx_name, bool looping = false);
    /// Stops and destroys the first started loop that plays `clip`; only that one.
    void StopLoopingSFX(const std::optional<AudioClip>& clip);
    void StopLoopingSFX(const std::string& sfx_name);
    /// Stops and destroys every loop.
    void StopAllLoopingSFX();
    /// True when a player of the pool that still exists holds the clip of `sfx_name`, looping
    /// or not, finished or not; false for a name the list lacks.
    bool IsPlaying(const std::string& sfx_name);

    // Script commands and function; each does nothing without a handler in the scene.
    static void YarnPlaySFX(std::string sfx_name, bool loop);
    static void YarnStopSFX(std::string sfx_name);
    static void YarnStopAllSFX();
    static bool IsPlayingSFX(std::string sfx_name);

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    void ReadLibrary();
    SFXInstance* MakePlayer();
    static bool Holds(const SFXInstance* player, const AudioClip& clip);
};

} // namespace corvane::game
