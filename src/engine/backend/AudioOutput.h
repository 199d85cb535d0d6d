#pragma once
// Plain clip playback, the lowest level the audio features build on: a clip file (WAV or OGG)
// plays on a channel with a loop flag and a volume and is stopped or asked about through the
// voice number Play returns. Clips are loaded on first use and kept until released.

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

struct PlayOptions {
    bool loop = false;
    float volume = 1.0f; // 0..1
    int channel = -1;    // -1: any free channel
};

/// What a null audio sink was asked to play, and when.
struct PlayedClip {
    std::string path;
    bool loop = false;
    float volume = 1.0f;
    int voice = 0;
    std::int64_t frame = 0;
    double time = 0.0;
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    /// Starts `path` and returns its voice (above 0), or 0 when the clip cannot be loaded or
    /// no channel is free (the reason goes to the log, once per clip).
    virtual int Play(const std::string& path, const PlayOptions& options = {}) = 0;
    /// Stops a voice; a voice that has already ended is ignored.
    virtual void Stop(int voice) = 0;
    virtual void StopAll() = 0;
    /// True while the voice is sounding (a looping voice until it is stopped).
    virtual bool IsPlaying(int voice) const = 0;
    virtual void SetVolume(int voice, float volume) = 0;
    /// Length of a clip in seconds, 0 when it cannot be loaded.
    virtual double ClipLength(const std::string& path) = 0;
    /// Frees a loaded clip; voices playing it stop.
    virtual void Release(const std::string& path) = 0;
};

} // namespace corvane
