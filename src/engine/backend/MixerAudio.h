#pragma once
// Audio output through SDL2_mixer: clips are decoded once into mixer chunks and played on the
// mixer's channels. When no audio device can be opened the object still works but plays
// nothing (Play returns 0), and says so once on the log.

#include "engine/backend/AudioOutput.h"
#include "engine/backend/FrameClock.h"

#include <SDL_mixer.h>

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

private:
    Mix_Chunk* Load(const std::string& path);
    int ChannelOf(int voice) const;

    bool open_ = false;
    bool subsystem_ = false;
    int nextSerial_ = 1;
    std::vector<int> channelVoice_;
    std::unordered_map<std::string, Mix_Chunk*> clips_;
};

/// The headless backend's audio: plays nothing, records every clip it was asked to play with
/// the frame and time, and answers IsPlaying from the clip's length on the virtual clock.
class NullAudio : public AudioOutput {
public:
    /// `clock` gives the current frame and time; it must outlive this object.
    explicit NullAudio(const FrameClock& clock);

    int Play(const std::string& path, const PlayOptions& options = {}) override;
    void Stop(int voice) override;
    void StopAll() override;
    bool IsPlaying(int voice) const override;
    void SetVolume(int voice, float volume) override;
    double ClipLength(const std::string& path) override;
    void Release(const std::string& path) override;

    /// Everything played so far, in order.
    const std::vector<PlayedClip>& Played() const { return played_; }

private:
    struct Voice {
        int id;
        double start;
        double length; // seconds; ignored when looping
        bool loop;
        float volume;
    };

    const FrameClock& clock_;
    MixerAudio lengths_{true};
    int nextVoice_ = 1;
    std::vector<Voice> voices_;
    std::vector<PlayedClip> played_;
};

} // namespace corvane
