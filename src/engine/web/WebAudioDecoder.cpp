// Sound files in the web player, without FFmpeg: WAV through SDL, Ogg Vorbis through libvorbisfile,
// both resampled by SDL's audio streams. Mono stays mono; more than two channels fold to stereo.
#include "engine/audio/AudioDecoder.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace corvane {

namespace {

// Gives the text after the last dot, in lower case and without the dot, so "Song.OGG" gives "ogg".
// A name with no dot gives an empty string, which DecodeAudioFile refuses.
std::string Extension(const std::string& file) {
    const size_t dot = file.find_last_of('.');
    std::string extension = dot == std::string::npos ? "" : file.substr(dot + 1);
    // The cast matters: tolower is undefined for negative values, and a plain char above 127 may
    // be negative.
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// Folds interleaved float frames of `channels` channels to one or two.
std::vector<float> Fold(const std::vector<float>& in, int channels, int* outChannels) {
    if (channels <= 2) {
        *outChannels = channels;
        return in;
    }
    *outChannels = 2;
    // Whole frames only: a partial frame at the end is dropped, so the loop never reads past the
    // input.
    const size_t frames = in.size() / size_t(channels);
    std::vector<float> out(frames * 2);
    for (size_t f = 0; f < frames; ++f) {
        float left = 0, right = 0;
        for (int c = 0; c < channels; ++c) {
            const float v = in[f * size_t(channels) + size_t(c)];
            // Even channels lean left, odd ones right; a centre (third) channel goes to both.
            if (c == 2) {
                // With six channels all at 0.2, left gets channels 0 and 4 plus half of 2, which
                // is 0.5; right gets 1, 3 and 5 plus the same half, 0.7.
                left += v * 0.5f;
                right += v * 0.5f;
            } else if (c % 2 == 0) {
                left += v;
            } else {
                right += v;
            }
        }
        // The sums can pass full scale when several channels are loud together, so they are cut to
        // the float range. Mono and stereo return earlier and are not clamped.
        out[f * 2] = std::clamp(left, -1.0f, 1.0f);
        out[f * 2 + 1] = std::clamp(right, -1.0f, 1.0f);
    }
    return out;
}

// Converts `format` samples at `fromRate` into floats at `toRate`.
PcmBuffer Convert(const Uint8* data, size_t bytes, SDL_AudioFormat format, int channels,
                  int fromRate, int toRate, const std::string& display) {
    struct StreamFreer {
        void operator()(SDL_AudioStream* s) const { SDL_FreeAudioStream(s); }
    };
    // Only the sample format and the rate change here. The channel count is the same on both
    // sides, because Fold mixes the channels down afterwards.
    std::unique_ptr<SDL_AudioStream, StreamFreer> stream(SDL_NewAudioStream(
        format, Uint8(channels), fromRate, AUDIO_F32SYS, Uint8(channels), toRate));
    if (!stream)
        throw AudioDecodeError(display + ": cannot be converted: " + SDL_GetError());
    // The flush makes the stream hand over the tail it holds back for resampling; without it the
    // last samples would be missing from the count below.
    if (SDL_AudioStreamPut(stream.get(), data, int(bytes)) != 0 ||
        SDL_AudioStreamFlush(stream.get()) != 0)
        throw AudioDecodeError(display + ": cannot be converted: " + SDL_GetError());
    // SDL counts in bytes here, hence the division by the size of a float.
    std::vector<float> samples(size_t(SDL_AudioStreamAvailable(stream.get())) / sizeof(float));
    const int got =
        SDL_AudioStreamGet(stream.get(), samples.data(), int(samples.size() * sizeof(float)));
    if (got < 0)
        throw AudioDecodeError(display + ": cannot be converted: " + SDL_GetError());
    samples.resize(size_t(got) / sizeof(float));
    PcmBuffer pcm;
    pcm.rate = toRate;
    pcm.samples = Fold(samples, channels, &pcm.channels);
    if (pcm.samples.empty())
        throw AudioDecodeError(display + ": holds no sound");
    return pcm;
}

// Owns an open Vorbis handle, so every throw in the code using it still closes the file. If the
// constructor itself throws, the destructor does not run.
struct VorbisFile {
    OggVorbis_File file{};
    bool open = false;
    VorbisFile(const std::string& path, const std::string& display) {
        const int result = ov_fopen(path.c_str(), &file);
        if (result != 0)
            throw AudioDecodeError(display + ": cannot be opened as Ogg Vorbis (code " +
                                   std::to_string(result) + ")");
        open = true;
    }
    ~VorbisFile() {
        if (open)
            ov_clear(&file);
    }
    // A copy would clear the same handle twice.
    VorbisFile(const VorbisFile&) = delete;
    VorbisFile& operator=(const VorbisFile&) = delete;
};

// Gathers the whole file as interleaved floats, then lets Convert resample and fold it in one go.
PcmBuffer DecodeVorbis(const std::string& path, int rate, const std::string& display) {
    VorbisFile vorbis(path, display);
    const vorbis_info* info = ov_info(&vorbis.file, -1);
    if (!info || info->channels < 1)
        throw AudioDecodeError(display + ": has no sound stream");
    const int channels = info->channels;
    std::vector<float> samples;
    int section = 0;
    for (;;) {
        float** planes = nullptr;
        // Returns frames per channel, at most 4096, with zero at the end and a negative code for
        // bad data. The planes belong to the library and last only until the next read, so they
        // are copied at once.
        const long frames = ov_read_float(&vorbis.file, &planes, 4096, &section);
        if (frames == 0)
            break;
        if (frames < 0)
            throw AudioDecodeError(display + ": broken Ogg Vorbis data (code " +
                                   std::to_string(frames) + ")");
        // A chained file may switch format between sections, but all samples go into one buffer
        // converted with a single rate and channel count.
        const vorbis_info* now = ov_info(&vorbis.file, section);
        if (!now || now->channels != channels || now->rate != info->rate)
            throw AudioDecodeError(display + ": its sections change the channels or the rate");
        // Planes L0 L1 and R0 R1 become L0 R0 L1 R1.
        for (long f = 0; f < frames; ++f)
            for (int c = 0; c < channels; ++c)
                samples.push_back(planes[c][f]);
    }
    return Convert(reinterpret_cast<const Uint8*>(samples.data()), samples.size() * sizeof(float),
                   AUDIO_F32SYS, channels, int(info->rate), rate, display);
}

PcmBuffer DecodeWav(const std::string& path, int rate, const std::string& display) {
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &spec, &data, &length))
        throw AudioDecodeError(display + ": cannot be opened: " + SDL_GetError());
    // Frees SDL's buffer even when Convert throws.
    std::unique_ptr<Uint8, void (*)(Uint8*)> owned(data, SDL_FreeWAV);
    return Convert(data, length, spec.format, spec.channels, spec.freq, rate, display);
}

} // namespace

void QuietLibraryLog() {}

double ProbeAudioLength(const std::string& file, const std::string& display) {
    if (Extension(file) == "ogg") {
        VorbisFile vorbis(file, display);
        // The library reports failure as a negative number, which becomes a length of zero.
        const double seconds = ov_time_total(&vorbis.file, -1);
        return seconds > 0 ? seconds : 0.0;
    }
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(file.c_str(), &spec, &data, &length))
        throw AudioDecodeError(display + ": cannot be opened: " + SDL_GetError());
    SDL_FreeWAV(data);
    // Sixteen-bit stereo takes 16 / 8 * 2 = 4 bytes a frame, so 176400 bytes are 44100 frames, or
    // one second at 44100 Hz.
    const int frameBytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
    return frameBytes > 0 && spec.freq > 0 ? double(length / Uint32(frameBytes)) / spec.freq : 0.0;
}

// The extension alone picks the decoder; the contents are not examined first.
PcmBuffer DecodeAudioFile(const std::string& file, int rate, const std::string& display) {
    const std::string extension = Extension(file);
    if (extension == "ogg" || extension == "oga")
        return DecodeVorbis(file, rate, display);
    if (extension == "wav")
        return DecodeWav(file, rate, display);
    throw AudioDecodeError(display + ": the web player decodes WAV and Ogg Vorbis only, not ." +
                           extension);
}

} // namespace corvane
