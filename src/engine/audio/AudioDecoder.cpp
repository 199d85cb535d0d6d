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

#include <filesystem>
#include <memory>
#include <mutex>

namespace corvane {

namespace {

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    FFmpeg().av_strerror(code, text, sizeof text);
    return text;
}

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
    if (const std::string& failure = FFmpegLibraries::Failure(); !failure.empty())
        throw AudioDecodeError(display + ": cannot be decoded: " + failure);
    AVFormatContext* raw = nullptr;
    const int opened = FFmpeg().avformat_open_input(&raw, file.c_str(), nullptr, nullptr);
    if (opened < 0)
        throw AudioDecodeError(display + ": cannot be opened: " + AvError(opened));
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

double ProbeAudioLength(const std::string& file, const std::string& display) {
    if (const std::optional<double> length = OggVorbisLength(file))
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
    pcm.channels = decoder->ch_layout.nb_channels == 1 ? 1 : 2;
    AVChannelLayout outLayout;
    FFmpeg().av_channel_layout_default(&outLayout, pcm.channels);
    SwrContext* rawResampler = nullptr;
    if (FFmpeg().swr_alloc_set_opts2(&rawResampler, &outLayout, AV_SAMPLE_FMT_FLT, rate,
                                     &decoder->ch_layout, decoder->sample_fmt, decoder->sample_rate,
                                     0, nullptr) < 0 ||
        FFmpeg().swr_init(rawResampler) < 0) {
        FFmpeg().swr_free(&rawResampler);
        throw AudioDecodeError(display + ": its sound cannot be resampled");
    }
    std::unique_ptr<SwrContext, ResamplerFreer> resampler(rawResampler);
    std::unique_ptr<AVPacket, PacketFreer> packet(FFmpeg().av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(FFmpeg().av_frame_alloc());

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
        if (read < 0)
            throw AudioDecodeError(display + ": broken off: " + AvError(read));
        if (packet->stream_index == index) {
            const int sent = FFmpeg().avcodec_send_packet(decoder.get(), packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
                FFmpeg().av_packet_unref(packet.get());
                throw AudioDecodeError(display + ": cannot be decoded: " + AvError(sent));
            }
            drain();
        }
        FFmpeg().av_packet_unref(packet.get());
    }
    FFmpeg().avcodec_send_packet(decoder.get(), nullptr);
    drain();
    take(nullptr);
    if (pcm.samples.empty())
        throw AudioDecodeError(display + ": holds no sound");
    return pcm;
}

} // namespace corvane
