/*
 * Finds how long a sound file lasts and decodes whole files into interleaved float samples. A
 * length is sought first from the Ogg Vorbis or WAV headers, which is cheap and gives up on
 * anything unusual, and only then from FFmpeg. Decoding always goes through FFmpeg: packets are
 * read, decoded to frames and resampled to the wanted rate, then the decoder and the resampler are
 * emptied in that order. The header readers report failure as an empty optional, while the FFmpeg
 * paths throw AudioDecodeError with the display name in its text.
 */
#include "engine/audio/AudioDecoder.h"

#include "engine/services/FFmpegFunctions.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

namespace corvane {

namespace {

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    FFmpeg().av_strerror(code, text, sizeof text);
    return text;
}

// FFmpeg's freeing functions take the address of a pointer and null it; here that clears only the
// deleter's own parameter, which is enough as unique_ptr drops its copy.
struct FormatCloser {
    void operator()(AVFormatContext* f) const { FFmpeg().avformat_close_input(&f); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { FFmpeg().avcodec_free_context(&c); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { FFmpeg().av_frame_free(&f); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { FFmpeg().av_packet_free(&p); }
};
struct ResamplerFreer {
    void operator()(SwrContext* s) const { FFmpeg().swr_free(&s); }
};

std::unique_ptr<AVFormatContext, FormatCloser> Open(const std::string& file,
                                                    const std::string& display) {
    // Checked before the first call through FFmpeg(), so that libraries that failed to load end in
    // an error naming the file.
    if (const std::string& failure = FFmpegLibraries::Failure(); !failure.empty())
        throw AudioDecodeError(display + ": cannot be decoded: " + failure);
    AVFormatContext* raw = nullptr;
    const int opened = FFmpeg().avformat_open_input(&raw, file.c_str(), nullptr, nullptr);
    if (opened < 0)
        throw AudioDecodeError(display + ": cannot be opened: " + AvError(opened));
    // Ownership starts only here, because avformat_open_input frees the context itself when it
    // fails; from now on a throw closes the file.
    std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
    const int found = FFmpeg().avformat_find_stream_info(format.get(), nullptr);
    if (found < 0)
        throw AudioDecodeError(display + ": unreadable: " + AvError(found));
    return format;
}

} // namespace

void QuietLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (FFmpegLibraries::Failure().empty())
            FFmpeg().av_log_set_level(AV_LOG_FATAL);
    });
}

std::optional<double> OggVorbisLength(const std::string& file) {
    // Other files would be searched for an Ogg page before being turned away.
    const std::string extension = std::filesystem::path(file).extension().string();
    if (extension != ".ogg" && extension != ".oga")
        return std::nullopt;
    OggVorbis_File vorbis{};
    if (::ov_fopen(file.c_str(), &vorbis) != 0)
        return std::nullopt;
    std::optional<double> length;
    // FFmpeg counts a stream's length from its first sample's time stamp, which is 0 for a
    // stream that begins at its first sample; other streams (and chained ones) are left to it.
    const vorbis_info* info = ::ov_info(&vorbis, -1);
    // In vorbisfile, pcmlengths holds a start and a length for each chained stream, so its first
    // entry is the sample position at which the only stream begins.
    if (::ov_streams(&vorbis) == 1 && ::ov_seekable(&vorbis) && info && info->rate > 0 &&
        vorbis.pcmlengths && vorbis.pcmlengths[0] == 0) {
        const ogg_int64_t samples = ::ov_pcm_total(&vorbis, -1);
        // A duration in the stream's time base (one sample) times that base, as FFmpeg has it.
        if (samples > 0)
            length = double(samples) * (1.0 / double(info->rate));
    }
    ::ov_clear(&vorbis);
    return length;
}

// Reads only chunk headers and the format, never the samples. A file that cannot be opened reports
// size -1 and leaves by the first check.
std::optional<double> WavLength(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0);
    auto little = [](const unsigned char* p, int bytes) {
        std::uint32_t value = 0;
        // Runs from the last byte down, since the lowest comes first in the file: the bytes 44 AC
        // (hex) give 0xAC44, which is 44100.
        for (int i = bytes - 1; i >= 0; --i)
            value = (value << 8) | p[i];
        return value;
    };
    unsigned char riff[12];
    if (size < 12 || !in.read(reinterpret_cast<char*>(riff), 12) ||
        std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return std::nullopt;
    // Plain integer or float samples in a format chunk, then their data, whole in the file;
    // names, lists and any other chunk or coding are left to FFmpeg.
    std::uint32_t tag = 0, channels = 0, rate = 0, align = 0, bits = 0;
    bool format = false;
    std::optional<std::uint64_t> data;
    for (std::streamoff at = 12; at < size;) {
        unsigned char head[8];
        if (size - at < 8 || !in.read(reinterpret_cast<char*>(head), 8))
            return std::nullopt;
        const std::uint64_t length = little(head + 4, 4);
        // The previous check left at least 8 bytes, so the subtraction cannot go negative before
        // it is made unsigned.
        if (length > std::uint64_t(size - at - 8))
            return std::nullopt;
        if (std::memcmp(head, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            // A second format chunk, one after the data, or one with extension bytes (length above
            // 16) is left to the fallback.
            if (format || data || length != 16 || !in.read(reinterpret_cast<char*>(fmt), 16))
                return std::nullopt;
            format = true;
            tag = little(fmt, 2);
            channels = little(fmt + 2, 2);
            rate = little(fmt + 4, 4);
            align = little(fmt + 12, 2);
            bits = little(fmt + 14, 2);
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (!format || data)
                return std::nullopt;
            data = length;
        } else if (std::memcmp(head, "LIST", 4) != 0) {
            return std::nullopt;
        }
        // Chunks are padded to an even length.
        at += 8 + std::streamoff(length + (length & 1));
        // A data chunk of 5 bytes moves on by 8 + 6 = 14. If the last chunk lacks its padding
        // byte, the position lands past the size and the loop simply ends.
        in.seekg(at);
    }
    const bool integer = tag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool real = tag == 3 && (bits == 32 || bits == 64);
    // The block size has to agree with the other fields: stereo at 16 bits needs 2 * 16 / 8 = 4.
    if (!data || *data == 0 || !(integer || real) || channels == 0 || channels > 8 || rate == 0 ||
        align != channels * bits / 8)
        return std::nullopt;
    // FFmpeg's sample count off the data's size, and a duration in the stream's time base (one
    // sample) times that base.
    const std::uint64_t samples = (*data * 8) / (std::uint64_t(channels) * bits);
    if (samples == 0)
        return std::nullopt;
    return double(samples) * (1.0 / double(rate));
}

// The fallback also serves files that are missing or damaged, so it is the one that reports them
// by throwing.
double ProbeAudioLength(const std::string& file, const std::string& display) {
    if (const std::optional<double> length = OggVorbisLength(file))
        return *length;
    if (const std::optional<double> length = WavLength(file))
        return *length;
    return ProbeAudioLengthWithFFmpeg(file, display);
}

double ProbeAudioLengthWithFFmpeg(const std::string& file, const std::string& display) {
    QuietLibraryLog();
    auto format = Open(file, display);
    const int index =
        FFmpeg().av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        throw AudioDecodeError(display + ": holds no sound");
    const AVStream* stream = format->streams[index];
    // The stream's own duration comes first, in units of its time base; the container's is in
    // microseconds, so 2500000 gives 2.5. A result of 0.0 means that neither is known.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        return double(stream->duration) * av_q2d(stream->time_base);
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        return double(format->duration) / AV_TIME_BASE;
    return 0.0;
}

PcmBuffer DecodeAudioFile(const std::string& file, int rate, const std::string& display) {
    QuietLibraryLog();
    auto format = Open(file, display);
    const AVCodec* codec = nullptr;
    // Passing the codec makes the search settle on a stream that has a decoder, where the length
    // probe accepts one without.
    const int index =
        FFmpeg().av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (index < 0 || !codec)
        throw AudioDecodeError(display + ": holds no sound that can be decoded");
    std::unique_ptr<AVCodecContext, CodecCloser> decoder(FFmpeg().avcodec_alloc_context3(codec));
    if (!decoder ||
        FFmpeg().avcodec_parameters_to_context(decoder.get(), format->streams[index]->codecpar) < 0)
        throw AudioDecodeError(display + ": its sound's decoder cannot be set up");
    if (const int opened = FFmpeg().avcodec_open2(decoder.get(), codec, nullptr); opened < 0)
        throw AudioDecodeError(display + ": its sound cannot be decoded: " + AvError(opened));

    PcmBuffer pcm;
    pcm.rate = rate;
    // Mono stays mono; any other layout, such as six channels, is mixed to stereo by the
    // resampler.
    pcm.channels = decoder->ch_layout.nb_channels == 1 ? 1 : 2;
    AVChannelLayout outLayout;
    FFmpeg().av_channel_layout_default(&outLayout, pcm.channels);
    SwrContext* rawResampler = nullptr;
    if (FFmpeg().swr_alloc_set_opts2(&rawResampler, &outLayout, AV_SAMPLE_FMT_FLT, rate,
                                     &decoder->ch_layout, decoder->sample_fmt, decoder->sample_rate,
                                     0, nullptr) < 0 ||
        FFmpeg().swr_init(rawResampler) < 0) {
        // Reached with a null context or one that failed to initialise; swr_free takes both.
        FFmpeg().swr_free(&rawResampler);
        throw AudioDecodeError(display + ": its sound cannot be resampled");
    }
    std::unique_ptr<SwrContext, ResamplerFreer> resampler(rawResampler);
    std::unique_ptr<AVPacket, PacketFreer> packet(FFmpeg().av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(FFmpeg().av_frame_alloc());

    // Appends one frame's resampled sound. The room asked for is an upper bound, so the buffer
    // grows to it and is then cut back to what was made; for stereo, 1000 samples per channel take
    // 2000 floats. A null frame fetches what the resampler still holds.
    auto take = [&](const AVFrame* in) {
        const int room = FFmpeg().swr_get_out_samples(resampler.get(), in ? in->nb_samples : 0);
        if (room <= 0)
            return;
        const size_t at = pcm.samples.size();
        pcm.samples.resize(at + size_t(room) * size_t(pcm.channels));
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(pcm.samples.data() + at)};
        const int made = FFmpeg().swr_convert(
            resampler.get(), out, room,
            in ? const_cast<const uint8_t**>(in->extended_data) : nullptr, in ? in->nb_samples : 0);
        pcm.samples.resize(at + size_t(std::max(made, 0)) * size_t(pcm.channels));
    };
    // One packet may yield several frames or none, so frames are taken until the decoder has no
    // more to give.
    auto drain = [&] {
        while (FFmpeg().avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            take(frame.get());
            FFmpeg().av_frame_unref(frame.get());
        }
    };
    for (;;) {
        const int read = FFmpeg().av_read_frame(format.get(), packet.get());
        if (read == AVERROR_EOF)
            break;
        // Only the end of the file ends the loop normally; any other read error throws, so a
        // shortened sound is not returned as if whole.
        if (read < 0)
            throw AudioDecodeError(display + ": broken off: " + AvError(read));
        // Packets of other streams, such as cover pictures, are skipped but still released below.
        if (packet->stream_index == index) {
            const int sent = FFmpeg().avcodec_send_packet(decoder.get(), packet.get());
            // Invalid data in a packet is tolerated: that packet's sound is lost and decoding goes
            // on with the next.
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
                FFmpeg().av_packet_unref(packet.get());
                throw AudioDecodeError(display + ": cannot be decoded: " + AvError(sent));
            }
            drain();
        }
        FFmpeg().av_packet_unref(packet.get());
    }
    // The null packet tells the decoder that no more input comes, so drain gets the frames it held
    // back. The resampler is flushed last, since those frames still pass through it; the other way
    // round the sound's end would be cut.
    FFmpeg().avcodec_send_packet(decoder.get(), nullptr);
    drain();
    take(nullptr);
    if (pcm.samples.empty())
        throw AudioDecodeError(display + ": holds no sound");
    return pcm;
}

} // namespace corvane
