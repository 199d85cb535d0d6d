#pragma once
// The music handler: keeps one music event playing at a time, chosen by a track name from the
// authored track list. It starts, replaces, fades out and stops the music, passes named
// parameters from scripts to the playing event, sets the master bus's volume for the settings,
// and records the track playing in GameState.currentMusic so that a restored game plays it
// again. One lives in the scene, as long as the scene; destroying it stops its music.
//
// Tracks are authored on the handler:
//
//     { "type": "MusicHandler", "fadeOutSpeed": 0.5,
//       "musicList": [ { "name": "Investigation", "musicEvent": "event:/Investigation" } ] }
//
// `name` is matched exactly (letter case counts), the first entry of a name winning;
// `musicEvent` names an event of a bank the music engine loads (AudioBankLoader).

#include "engine/audio/AudioEngine.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane {
class FieldVisitor;
} // namespace corvane

namespace corvane::game {

/// One authored track: the name scripts and code use, and the event it plays.
struct MusicTrack {
    std::string name;
    std::string musicEvent;
    void Fields(FieldVisitor& f);
};

class MusicHandler : public Component {
public:
    static inline Ref<MusicHandler> instance;

    /// Authored: volume lost per second in a fade-out (a fade-out lasts 1 / fadeOutSpeed s).
    float fadeOutSpeed = 0.5f;
    /// Authored: the tracks.
    std::vector<MusicTrack> musicList;
    /// True once the music engine has loaded all its banks and the master bus was fetched.
    bool busLoaded = false;
    Bus masterBus;
    /// The instance playing now or played last.
    EventInstance eventInstance;
    /// True from the start of a track until it is stopped and released.
    bool musicPlaying = false;
    /// The fade-out running, if any.
    SequenceHandle fadeRoutine;

    void Fields(FieldVisitor& f) override;

    /// Starts the track `music_name`, unless it already plays and `force_play` is false. The
    /// music playing before is stopped first, also when no track has that name (then nothing
    /// new plays).
    void PlayMusic(const std::string& music_name, bool force_play = false);
    /// Clears GameState.currentMusic at once; then fades the music out over 1 / fadeOutSpeed s
    /// (`fade`) or stops it with the event's own authored fade-out and releases it.
    void StopMusic(bool fade = false);
    /// The event of the first track named `music_name`, or none.
    std::optional<std::string> GetMusic(const std::string& music_name) const;
    /// Sets the master bus's volume (0..1): it scales the music and the sound effects.
    void SetMusicVolume(float vol);

    /// The music engine of this run; null without an engine.
    static AudioEngine* Audio();
    /// Waits, a frame at a time, until the handler's master bus is loaded; at once when the scene
    /// has no music handler (or it goes away). The caller checks `busLoaded` afterwards.
    static Sequence WaitForBus();

    // Script commands; none holds the script and each does nothing without a handler.
    static void YarnPlayMusic(std::string music_name);
    static void YarnStopMusic(bool fade);
    /// Sets the named parameter of the current music instance (its seek speed applies).
    static void SetOsmerParam(std::string param, int value);
    /// Stops the current instance with its authored fade-out; keeps it, musicPlaying and
    /// GameState.currentMusic, so a save taken afterwards still names the track.
    static void OsmerStop();

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    Sequence BusInitialisation();
    Sequence FadeOutMusic();

    std::string playingName_; // the track of eventInstance, for the transcript
};

} // namespace corvane::game
