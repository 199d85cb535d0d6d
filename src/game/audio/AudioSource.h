#pragma once
// Plain clip playback for the game's sound effects: a clip (a named sound file), an audio source
// that plays one clip at a time with a loop flag and a volume through the backend's audio
// output, and the listener marker under which sound players are placed. A source stops its
// sound when it stops running or is destroyed. Without an engine or a backend a source plays
// nothing and every clip has length 0.

#include "engine/core/Component.h"

#include <optional>
#include <string>

namespace corvane {
class AudioOutput;
class FieldVisitor;
} // namespace corvane

namespace corvane::game {

/// A sound file as the sound library names it.
struct AudioClip {
    std::string name;         ///< the sound's name in the library ("Button Click")
    std::string resourcePath; ///< "Sounds/Button Click"
    std::string file;         ///< the file it resolves to
    float volume = 1.0f;      ///< the library's gain for this sound, 0..1

    /// Two clips are the same when they play the same file.
    bool SameClip(const AudioClip& other) const { return file == other.file; }
};

class AudioSource : public Component {
public:
    std::optional<AudioClip> clip;
    /// Authored.
    bool loop = false;
    /// Authored: 0..1, before the clip's own gain.
    float volume = 1.0f;

    void Fields(FieldVisitor& f) override;

    /// Plays the clip from its start (ending what this source played before). Nothing happens
    /// without a clip or an audio output, or when the output cannot play the file.
    void Play();
    void Stop();
    /// True while the output says the sound is sounding.
    bool IsPlaying() const;
    /// Sets the volume and applies it to the sound now playing.
    void SetVolume(float value);
    /// The clip's length in seconds; 0 without a clip or an audio output.
    double ClipLength() const;

    /// The backend's audio output, or nullptr without an engine or a backend.
    static AudioOutput* Output();

protected:
    void OnDisable() override;
    void OnDestroy() override;

private:
    float EffectiveVolume() const;

    int voice_ = 0;
};

/// Marks the object that hears the game's sounds; sound players are placed under it.
class AudioListener : public Component {};

} // namespace corvane::game
