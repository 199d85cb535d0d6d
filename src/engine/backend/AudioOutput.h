#pragma once
// Plain clip playback, the lowest level the audio features build on: a clip file (WAV or OGG)
// plays on a channel with a loop flag and a volume and is stopped or asked about through the
// voice number Play returns. Clips are loaded on first use and kept until released.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace corvane {

/// A source of samples that the output pulls on its mixing thread, beside the clips: the music
/// engine, a video clip's sound. Streams mix in 32-bit float stereo at the output's rate.
class AudioStream {
public:
    virtual ~AudioStream() = default;
    /// Adds `frames` stereo frames (interleaved left, right) into `out`, which already holds
    /// what was mixed before. Called on the mixing thread, never on the main thread.
    virtual void MixInto(float* out, int frames) = 0;
};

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

    /// Starts pulling `stream` on the mixing thread (an output without one never pulls it).
    virtual void AttachStream(std::shared_ptr<AudioStream> stream) = 0;
    /// Stops pulling `stream`; once this returns the mixing thread no longer touches it.
    virtual void DetachStream(const AudioStream* stream) = 0;
    /// Scales every clip started with Play (the sound effect bus under the master bus), 0..1.
    virtual void SetClipGain(float gain) = 0;
    virtual float ClipGain() const = 0;
    /// Samples per second of the streams.
    virtual int SampleRate() const = 0;
    /// True when a mixing thread pulls the streams in real time; false for a sink that only
    /// records, whose time is the virtual clock.
    virtual bool RealTime() const = 0;
};

} // namespace corvane
