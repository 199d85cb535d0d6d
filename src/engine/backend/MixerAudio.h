#pragma once
// Audio output through SDL2_mixer: clips are decoded once into mixer chunks and played on the
// mixer's channels; streams (music, a clip's sound) are mixed in float through the mixer's
// music hook, under the channels. When no audio device can be opened the object still works but
// plays nothing (Play returns 0), and says so once on the log.

#include "engine/backend/AudioOutput.h"
#include "engine/backend/FrameClock.h"

#include <SDL_mixer.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvane {

class MixerAudio : public AudioOutput {
public:
    static constexpr int CHANNELS = 32;

    /// Opens the default audio device, or the dummy driver's when `silent`.
    explicit MixerAudio(bool silent = false);
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    bool Open() const { return open_; }

    int Play(const std::string& path, const PlayOptions& options = {}) override;
    void Stop(int voice) override;
    void StopAll() override;
    bool IsPlaying(int voice) const override;
    void SetVolume(int voice, float volume) override;
    double ClipLength(const std::string& path) override;
    void Release(const std::string& path) override;
    void AttachStream(std::shared_ptr<AudioStream> stream) override;
    void DetachStream(const AudioStream* stream) override;
    void SetClipGain(float gain) override;
    float ClipGain() const override { return clipGain_; }
    int SampleRate() const override { return RATE; }
    bool RealTime() const override { return open_; }

    static constexpr int RATE = 48000;

    /// Mixes the attached streams into `out` as the mixer's hook does (signed 16-bit stereo,
    /// added to what `out` holds, saturating). For measuring the mixing cost.
    void MixStreams(Sint16* out, int frames);

private:
    Mix_Chunk* Load(const std::string& path);
    int ChannelOf(int voice) const;
    static void SDLCALL Hook(void* self, Uint8* stream, int len);

    std::mutex streamsMutex_;
    std::vector<std::shared_ptr<AudioStream>> streams_;
    std::vector<float> scratch_;
    float clipGain_ = 1.0f;
    bool open_ = false;
    bool subsystem_ = false;
    int nextSerial_ = 1;
    std::vector<int> channelVoice_;
    std::unordered_map<std::string, Mix_Chunk*> clips_;
};

/// The headless backend's audio: plays nothing, records every clip it was asked to play with
/// the frame and time, and answers IsPlaying from the clip's length on the virtual clock.
/// Streams are kept but never pulled: their owners keep their own record on the virtual clock.
class NullAudio : public AudioOutput {
public:
    /// `clock` gives the current frame and time; it must outlive this object.
    explicit NullAudio(const FrameClock& clock);
    ~NullAudio() override;

    int Play(const std::string& path, const PlayOptions& options = {}) override;
    void Stop(int voice) override;
    void StopAll() override;
    bool IsPlaying(int voice) const override;
    void SetVolume(int voice, float volume) override;
    double ClipLength(const std::string& path) override;
    void Release(const std::string& path) override;
    void AttachStream(std::shared_ptr<AudioStream> stream) override;
    void DetachStream(const AudioStream* stream) override;
    void SetClipGain(float gain) override { clipGain_ = gain; }
    float ClipGain() const override { return clipGain_; }
    int SampleRate() const override { return MixerAudio::RATE; }
    bool RealTime() const override { return false; }

    /// How many of the latest clips `Played` keeps: enough for any check of what a stretch of
    /// play sounded like, while a run of any length holds a bounded record.
    static constexpr size_t PLAYED_KEPT = 4096;

    /// What was played, in order: everything, or the latest PLAYED_KEPT clips.
    const std::deque<PlayedClip>& Played() const { return played_; }
    /// The volume a voice would sound at now: its own volume times the clip gain; 0 once it
    /// has ended or was stopped.
    float AudibleVolume(int voice) const;
    /// How many streams are attached.
    size_t Streams() const { return streams_.size(); }
    /// How many voices the sink still follows: the looping ones and those not yet over (a voice
    /// that has ended is let go when the next one starts).
    size_t VoicesHeld() const { return voices_.size(); }

private:
    struct Voice {
        int id;
        double start;
        double length; // seconds; ignored when looping
        bool loop;
        float volume;
    };

    const FrameClock& clock_;
    // Clip lengths by path. A WAV file's length is read from the file itself; other clips are
    // decoded by a silent mixer, made on first need (its device costs a thread).
    std::unordered_map<std::string, double> lengths_;
    std::unique_ptr<MixerAudio> decoder_;
    int nextVoice_ = 1;
    float clipGain_ = 1.0f;
    std::vector<Voice> voices_;
    std::deque<PlayedClip> played_;
    std::vector<std::shared_ptr<AudioStream>> streams_;
};

} // namespace corvane
