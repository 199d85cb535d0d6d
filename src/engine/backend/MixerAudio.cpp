/*
 * Turns clip and stream requests into sound through SDL2_mixer, or into a record on a virtual
 * clock when nothing is to be heard. On the audible path a clip is loaded through a cache and
 * started on a channel, and the caller gets a voice number that later calls turn back into the
 * channel. Attached streams go another way: the mixer's audio thread pulls them, so their list is
 * shared under a mutex. The silent path works from clip lengths and the clock alone.
 */
#include "engine/backend/MixerAudio.h"

#include "engine/backend/Backend.h"
#include "engine/services/Log.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace corvane {

MixerAudio::MixerAudio(bool silent) : channelVoice_(CHANNELS, 0) {
    // The dummy driver is chosen for this subsystem start only; a later real window keeps
    // whatever driver the environment asks for.
    if (silent)
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    const int started = SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (silent)
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (started != 0) {
        SDL_LogWarn(SDL_LOG_CATEGORY_AUDIO, "No audio: %s", SDL_GetError());
        return;
    }
    subsystem_ = true;
    Mix_Init(MIX_INIT_OGG);
    // A silent device only converts clips; its short buffer keeps the dummy driver's mixing
    // thread, which closing the device waits for, from sleeping long.
    if (Mix_OpenAudio(RATE, AUDIO_S16SYS, 2, silent ? 128 : 1024) != 0) {
        SDL_LogWarn(SDL_LOG_CATEGORY_AUDIO, "No audio device: %s", Mix_GetError());
        return;
    }
    Mix_AllocateChannels(CHANNELS);
    open_ = true;
    // From here on the audio thread may call MixStreams at any moment, so the members it uses must
    // already be built.
    Mix_HookMusic(&MixerAudio::Hook, this);
}

// Sound stops before memory goes: the hook is taken out so that the audio thread no longer reaches
// this object, the channels are halted, and only then are the chunks they were reading freed.
MixerAudio::~MixerAudio() {
    if (open_) {
        Mix_HookMusic(nullptr, nullptr);
        Mix_HaltChannel(-1);
        for (auto& [path, chunk] : clips_) {
            if (chunk)
                Mix_FreeChunk(chunk);
        }
        Mix_CloseAudio();
        Mix_Quit();
    }
    if (subsystem_)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* MixerAudio::Load(const std::string& path) {
    if (!open_)
        return nullptr;
    const auto it = clips_.find(path);
    if (it != clips_.end())
        return it->second;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    // SDL keeps its audio warnings to itself by default; a clip that cannot be decoded would
    // just be silent, in a window and headless alike.
    if (!chunk)
        Log::Once("audio clip: " + path,
                  "the audio clip " + path + " cannot be loaded: " + Mix_GetError(),
                  Log::Level::Error);
    // A failed load is kept as null, so the file is not tried again on every Play; Release forgets
    // it and the next call tries anew.
    clips_.emplace(path, chunk);
    return chunk;
}

// A voice number is serial * CHANNELS + channel, so the remainder gives the channel back: 37 is
// serial 1 on channel 5. If serial 4 later starts there, the slot holds 133 and 37 yields -1,
// which keeps an old voice from stopping or changing the newer sound.
int MixerAudio::ChannelOf(int voice) const {
    if (voice <= 0)
        return -1;
    const int channel = voice % CHANNELS;
    return channelVoice_[static_cast<size_t>(channel)] == voice ? channel : -1;
}

int MixerAudio::Play(const std::string& path, const PlayOptions& options) {
    Mix_Chunk* chunk = Load(path);
    if (!chunk)
        return 0;
    const int requested = options.channel >= 0 && options.channel < CHANNELS ? options.channel : -1;
    // With -1 the mixer picks a free channel and fails when all are busy; a channel asked for by
    // number is taken over from whatever it was playing.
    const int channel = Mix_PlayChannel(requested, chunk, options.loop ? -1 : 0);
    if (channel < 0)
        return 0;
    // A channel keeps the volume its last clip was given, so each start sets it anew: 0.5 becomes
    // 64 of the mixer's 128.
    Mix_Volume(channel, static_cast<int>(
                            std::lround(std::clamp(options.volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    const int voice = nextSerial_++ * CHANNELS + channel;
    channelVoice_[static_cast<size_t>(channel)] = voice;
    return voice;
}

void MixerAudio::Stop(int voice) {
    const int channel = ChannelOf(voice);
    if (channel >= 0)
        Mix_HaltChannel(channel);
}

void MixerAudio::StopAll() {
    if (open_)
        Mix_HaltChannel(-1);
}

bool MixerAudio::IsPlaying(int voice) const {
    const int channel = ChannelOf(voice);
    return channel >= 0 && Mix_Playing(channel) != 0;
}

void MixerAudio::SetVolume(int voice, float volume) {
    const int channel = ChannelOf(voice);
    if (channel >= 0)
        Mix_Volume(channel,
                   static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
}

double MixerAudio::ClipLength(const std::string& path) {
    Mix_Chunk* chunk = Load(path);
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (!chunk || Mix_QuerySpec(&frequency, &format, &channels) == 0 || frequency <= 0)
        return 0.0;
    // Loading has converted the samples to the device's format, so the length follows from that
    // format and not from the file's: at 48000 Hz in 16-bit stereo a frame is 4 bytes, and 192000
    // bytes last one second.
    const double bytesPerFrame = static_cast<double>(SDL_AUDIO_BITSIZE(format) / 8 * channels);
    return static_cast<double>(chunk->alen) / bytesPerFrame / frequency;
}

void MixerAudio::Release(const std::string& path) {
    const auto it = clips_.find(path);
    if (it == clips_.end())
        return;
    if (it->second) {
        for (int ch = 0; ch < CHANNELS; ++ch) {
            if (Mix_GetChunk(ch) == it->second)
                Mix_HaltChannel(ch);
        }
        Mix_FreeChunk(it->second);
    }
    clips_.erase(it);
}

void MixerAudio::AttachStream(std::shared_ptr<AudioStream> stream) {
    if (!stream)
        return;
    std::lock_guard lock(streamsMutex_);
    streams_.push_back(std::move(stream));
}

void MixerAudio::DetachStream(const AudioStream* stream) {
    std::shared_ptr<AudioStream> last;
    {
        // MixStreams holds this mutex for its whole pass, so taking it waits until the audio
        // thread is done with the stream.
        std::lock_guard lock(streamsMutex_);
        for (auto it = streams_.begin(); it != streams_.end(); ++it) {
            if (it->get() == stream) {
                last = std::move(*it);
                streams_.erase(it);
                break;
            }
        }
    }
    // `last` may be the final owner: it is freed here, outside the lock the hook takes.
}

void MixerAudio::SetClipGain(float gain) {
    clipGain_ = std::clamp(gain, 0.0f, 1.0f);
    // The master volume scales the channels on top of their own volumes; streams come in through
    // the music hook and are not affected.
    if (open_)
        Mix_MasterVolume(static_cast<int>(std::lround(clipGain_ * MIX_MAX_VOLUME)));
}

void SDLCALL MixerAudio::Hook(void* self, Uint8* stream, int len) {
    // The mixer fills the buffer with silence before calling the hook.
    static_cast<MixerAudio*>(self)->MixStreams(reinterpret_cast<Sint16*>(stream),
                                               len / static_cast<int>(2 * sizeof(Sint16)));
}

// Sums the streams in float, so that nothing is clipped before the end. They run with the mutex
// held, so MixInto must not attach or detach a stream here, which would lock it twice.
void MixerAudio::MixStreams(Sint16* out, int frames) {
    std::lock_guard lock(streamsMutex_);
    if (streams_.empty() || frames <= 0)
        return;
    scratch_.assign(static_cast<size_t>(frames) * 2, 0.0f);
    for (const std::shared_ptr<AudioStream>& stream : streams_)
        stream->MixInto(scratch_.data(), frames);
    for (size_t i = 0; i < scratch_.size(); ++i) {
        // With 20000 already in the buffer, a stream sample of 0.5 adds 16383.5; the sum 36383.5
        // is held at 32767 instead of wrapping round to a negative value.
        const float sum = static_cast<float>(out[i]) + scratch_[i] * 32767.0f;
        out[i] = static_cast<Sint16>(std::clamp(sum, -32768.0f, 32767.0f));
    }
}

NullAudio::NullAudio(const FrameClock& clock) : clock_(clock) {}

void NullAudio::AttachStream(std::shared_ptr<AudioStream> stream) {
    if (stream)
        streams_.push_back(std::move(stream));
}

void NullAudio::DetachStream(const AudioStream* stream) {
    std::erase_if(streams_, [stream](const auto& s) { return s.get() == stream; });
}

float NullAudio::AudibleVolume(int voice) const {
    if (!IsPlaying(voice))
        return 0.0f;
    for (const Voice& v : voices_)
        if (v.id == voice)
            return v.volume * clipGain_;
    return 0.0f;
}

NullAudio::~NullAudio() = default;

namespace {

bool IsWav(const std::string& path) {
    if (path.size() < 4)
        return false;
    std::string ext = path.substr(path.size() - 4);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".wav";
}

// The length of a WAV file in seconds from its own sample rate, without converting it to an
// output format; 0 when it cannot be read.
double WavLength(const std::string& path) {
    SDL_AudioSpec spec;
    Uint8* samples = nullptr;
    Uint32 bytes = 0;
    if (!SDL_LoadWAV(path.c_str(), &spec, &samples, &bytes))
        return 0.0;
    SDL_FreeWAV(samples);
    const int frameBytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
    if (frameBytes <= 0 || spec.freq <= 0)
        return 0.0;
    // The integer division drops a trailing partial frame. At 44100 Hz in 16-bit stereo, 176400
    // bytes make 44100 frames, one second.
    return static_cast<double>(bytes / static_cast<Uint32>(frameBytes)) / spec.freq;
}

} // namespace

double NullAudio::ClipLength(const std::string& path) {
    if (const auto it = lengths_.find(path); it != lengths_.end())
        return it->second;
    double length = 0.0;
    if (IsWav(path)) {
        length = WavLength(path);
        if (length <= 0.0)
            Log::Once("audio clip: " + path,
                      "the audio clip " + path + " cannot be loaded: " + SDL_GetError(),
                      Log::Level::Error);
    } else {
        if (!decoder_)
            decoder_ = std::make_unique<MixerAudio>(true);
        length = decoder_->ClipLength(path);
    }
    lengths_.emplace(path, length);
    return length;
}

int NullAudio::Play(const std::string& path, const PlayOptions& options) {
    const double length = ClipLength(path);
    if (length <= 0.0)
        return 0;
    const int id = nextVoice_++;
    // Sounds that ended on their own are never stopped; without this every voice of a long run
    // would be kept.
    std::erase_if(voices_,
                  [this](const Voice& v) { return !v.loop && clock_.time >= v.start + v.length; });
    // The end is worked out from start and length when asked for: a clip of 1.5 s started at 2.0
    // without looping is over once the clock reads 3.5.
    voices_.push_back({id, clock_.time, length, options.loop, options.volume});
    if (played_.size() == PLAYED_KEPT)
        played_.pop_front();
    played_.push_back({path, options.loop, options.volume, id, clock_.frame, clock_.time});
    return id;
}

void NullAudio::Stop(int voice) {
    std::erase_if(voices_, [voice](const Voice& v) { return v.id == voice; });
}

void NullAudio::StopAll() {
    voices_.clear();
}

bool NullAudio::IsPlaying(int voice) const {
    for (const Voice& v : voices_) {
        if (v.id == voice)
            return v.loop || clock_.time < v.start + v.length;
    }
    return false;
}

void NullAudio::SetVolume(int voice, float volume) {
    for (Voice& v : voices_) {
        if (v.id == voice)
            v.volume = volume;
    }
}

// Both caches must forget the clip, or the decoder would answer the next question from its old
// chunk. Voices already playing carry their own copy of the length and go on.
void NullAudio::Release(const std::string& path) {
    lengths_.erase(path);
    if (decoder_)
        decoder_->Release(path);
}

} // namespace corvane
