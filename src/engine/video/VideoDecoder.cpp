#include "engine/video/VideoDecoder.h"

#include "engine/audio/AudioDecoder.h"
#include "engine/backend/AudioOutput.h"
#include "engine/services/FFmpegFunctions.h"
#include "engine/services/Log.h"
#include "engine/video/WebmTiming.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <utility>

namespace corvane {

namespace {

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    FFmpeg().av_strerror(code, text, sizeof text);
    return text;
}

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", s);
    return text;
}

std::atomic<std::uint64_t> nextSerial{1};

// What a VP8 packet's frame tag says (the first three bytes; a key frame's next seven give
// its size): whether the decoder would put out a picture for it, and of which size.
struct Vp8Tag {
    bool valid = false;
    bool shown = false;
    bool key = false;
    int width = 0, height = 0;
};

Vp8Tag ReadVp8Tag(const AVPacket& packet) {
    Vp8Tag tag;
    const uint8_t* data = packet.data;
    if (!data || packet.size < 3)
        return tag;
    tag.key = (data[0] & 0x01) == 0;
    tag.shown = (data[0] & 0x10) != 0;
    if (tag.key) {
        if (packet.size < 10 || data[3] != 0x9d || data[4] != 0x01 || data[5] != 0x2a)
            return tag;
        tag.width = (data[6] | (data[7] << 8)) & 0x3fff;
        tag.height = (data[8] | (data[9] << 8)) & 0x3fff;
    }
    tag.valid = true;
    return tag;
}

// Everything FFmpeg gives the decoding thread, freed when it ends however it ends.
struct Contexts {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    ~Contexts() {
        FFmpeg().av_frame_free(&frame);
        FFmpeg().av_packet_free(&packet);
        FFmpeg().swr_free(&resampler);
        FFmpeg().sws_freeContext(scaler);
        FFmpeg().avcodec_free_context(&audio);
        FFmpeg().avcodec_free_context(&video);
        FFmpeg().avformat_close_input(&format);
    }
};

} // namespace

// The clip's sound, decoded ahead by the decoding thread and taken by the mixing thread.
class VideoDecoder::Sound : public AudioStream {
public:
    void Append(const float* samples, size_t count) {
        std::lock_guard lock(mutex_);
        samples_.insert(samples_.end(), samples, samples + count);
    }
    void Start() { playing_ = true; }
    void MixInto(float* out, int frames) override {
        if (!playing_)
            return;
        std::lock_guard lock(mutex_);
        const size_t n = std::min(size_t(frames) * 2, samples_.size() - read_);
        for (size_t i = 0; i < n; ++i)
            out[i] += samples_[read_ + i];
        read_ += n;
    }

private:
    std::atomic<bool> playing_{false};
    std::mutex mutex_;
    std::vector<float> samples_;
    size_t read_ = 0;
};

VideoDecoder::VideoDecoder(std::string file, std::string display, AudioOutput* audio, Output output,
                           size_t ahead)
    : file_(std::move(file)), display_(std::move(display)),
      audio_(audio && audio->RealTime() ? audio : nullptr), output_(output),
      ahead_(std::max<size_t>(1, ahead)),
      room_(output != Output::Pictures ? std::max(ahead_, TIMED_AHEAD) : ahead_) {
    if (audio_)
        sound_ = std::make_shared<Sound>();
    thread_ = std::thread([this] { Run(); });
}

VideoDecoder::~VideoDecoder() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
    if (audio_ && sound_)
        audio_->DetachStream(sound_.get());
}

VideoDecoder::State VideoDecoder::GetState(bool wait) const {
    std::unique_lock lock(mutex_);
    if (wait)
        changed_.wait(lock, [&] { return state_ != State::Opening || finished_; });
    return state_;
}

std::string VideoDecoder::Error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void VideoDecoder::Play() {
    if (audio_ && sound_ && !attached_) {
        sound_->Start();
        audio_->AttachStream(sound_);
        attached_ = true;
    }
}

std::shared_ptr<VideoImage> VideoDecoder::TakeSpare() {
    {
        std::lock_guard lock(mutex_);
        if (!spare_.empty()) {
            std::shared_ptr<VideoImage> image = std::move(spare_.back());
            spare_.pop_back();
            return image;
        }
    }
    ++made_;
    return std::make_shared<VideoImage>();
}

void VideoDecoder::Retire(std::shared_ptr<const VideoImage> image) {
    if (image)
        retired_.push_back(std::move(image));
    // Copies are made from current_ alone, under the lock, so a retired picture only loses
    // holders; at one (this list) nobody reads it any more.
    // Every free picture is kept for the decoder: the spares can never outnumber the pictures
    // made, and one let go here would only be made again when the decoder, slower than the
    // player for a moment, comes to want it.
    std::erase_if(retired_, [this](std::shared_ptr<const VideoImage>& held) {
        if (held.use_count() > 1)
            return false;
        spare_.push_back(std::const_pointer_cast<VideoImage>(std::move(held)));
        return true;
    });
    // Pictures someone keeps for good are theirs; the list stays short, with room for the
    // picture the player shows and one it has just let go of.
    if (retired_.size() > ahead_ + 2)
        retired_.erase(retired_.begin());
}

void VideoDecoder::TakeDue(std::unique_lock<std::mutex>& lock, double t) {
    while (!queue_.empty() && queue_.front()->time <= t) {
        while (!queue_.empty() && queue_.front()->time <= t) {
            Retire(std::exchange(current_, std::move(queue_.front())));
            queue_.pop_front();
        }
        // The decoding thread may be waiting for room. While the lock is let go it may put out
        // more pictures due by `t`, and finish: those are taken too, or which picture is
        // current would depend on how far it got meanwhile.
        lock.unlock();
        changed_.notify_all();
        lock.lock();
    }
}

void VideoDecoder::WaitPast(std::unique_lock<std::mutex>& lock, double t, bool wait) {
    TakeDue(lock, t);
    // Pictures due are taken while waiting, so a full queue never stops the decoder from
    // reaching a picture after `t`.
    while (wait && !finished_ && !stop_ && queue_.empty()) {
        changed_.wait(lock);
        TakeDue(lock, t);
    }
}

std::shared_ptr<const VideoImage> VideoDecoder::FrameAt(double t, bool wait) {
    std::unique_lock lock(mutex_);
    WaitPast(lock, t, wait);
    return current_;
}

bool VideoDecoder::EndedBy(double t, bool wait) {
    std::unique_lock lock(mutex_);
    WaitPast(lock, t, wait);
    return finished_ && queue_.empty() && t >= lastEnd_;
}

void VideoDecoder::Fail(const std::string& why) {
    {
        std::lock_guard lock(mutex_);
        if (!error_.empty())
            return;
        error_ = display_ + ": " + why;
        if (state_ == State::Opening)
            state_ = State::Failed;
    }
    Log::Warn("video " + error_);
    changed_.notify_all();
}

void VideoDecoder::Push(std::shared_ptr<VideoImage> image) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stop_ || queue_.size() < room_; });
    if (stop_)
        return;
    queue_.push_back(std::move(image));
    state_ = State::Ready;
    lock.unlock();
    changed_.notify_all();
}

void VideoDecoder::Run() {
    Decode();
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
        if (state_ == State::Opening)
            state_ = State::Failed;
    }
    changed_.notify_all();
}

void VideoDecoder::Decode() {
    // A clip only timed, with no sound to decode, is read off its container when the reader
    // is sure of it, so that the run needs no FFmpeg for it.
    if (output_ == Output::Timing && !sound_)
        if (const std::optional<WebmTiming> timing = ReadWebmTimingFile(file_))
            return TimeOffContainer(*timing);
    DecodeWithFFmpeg();
}

void VideoDecoder::DecodeWithFFmpeg() {
    if (const std::string& failure = FFmpegLibraries::Failure(); !failure.empty())
        return Fail("cannot be decoded: " + failure);
    QuietLibraryLog();
    Contexts c;
    if (const int opened = FFmpeg().avformat_open_input(&c.format, file_.c_str(), nullptr, nullptr);
        opened < 0)
        return Fail("cannot be opened: " + AvError(opened));
    if (const int found = FFmpeg().avformat_find_stream_info(c.format, nullptr); found < 0)
        return Fail("unreadable: " + AvError(found));
    const AVCodec* videoCodec = nullptr;
    const int videoIndex =
        FFmpeg().av_find_best_stream(c.format, AVMEDIA_TYPE_VIDEO, -1, -1, &videoCodec, 0);
    if (videoIndex < 0 || !videoCodec)
        return Fail("holds no video that can be decoded");
    AVStream* videoStream = c.format->streams[videoIndex];
    const int width = videoStream->codecpar->width, height = videoStream->codecpar->height;
    if (width <= 0 || height <= 0 || width > MAX_WIDTH || height > MAX_HEIGHT)
        return Fail("declares a frame of " + std::to_string(width) + "x" + std::to_string(height) +
                    ", beyond the " + std::to_string(MAX_WIDTH) + "x" + std::to_string(MAX_HEIGHT) +
                    " a clip may have");
    if (c.format->duration != AV_NOPTS_VALUE && c.format->duration > 0)
        declared_ = double(c.format->duration) / AV_TIME_BASE;

    c.video = FFmpeg().avcodec_alloc_context3(videoCodec);
    if (!c.video || FFmpeg().avcodec_parameters_to_context(c.video, videoStream->codecpar) < 0)
        return Fail("its video decoder cannot be set up");
    // Past its first picture a timed VP8 clip is read off its packets; one decoding thread
    // puts that picture out for the packet that holds it, so no decoded picture is left
    // waiting inside the decoder when the packets take over. A decoder kept one picture ahead
    // has a caller waiting for it, which a second thread (with its own reference pictures)
    // would not spare much.
    const bool timedPackets = output_ != Output::Pictures && videoCodec->id == AV_CODEC_ID_VP8;
    c.video->thread_count = timedPackets || ahead_ == 1 ? 1 : 2;
    if (const int opened = FFmpeg().avcodec_open2(c.video, videoCodec, nullptr); opened < 0)
        return Fail("its video cannot be decoded: " + AvError(opened));
    const AVRational rate = FFmpeg().av_guess_frame_rate(c.format, videoStream, nullptr);
    const double frameLength = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 30;
    const double videoBase = av_q2d(videoStream->time_base);
    const std::int64_t videoStart =
        videoStream->start_time == AV_NOPTS_VALUE ? 0 : videoStream->start_time;

    int audioIndex = -1;
    if (sound_) {
        const AVCodec* audioCodec = nullptr;
        audioIndex = FFmpeg().av_find_best_stream(c.format, AVMEDIA_TYPE_AUDIO, -1, videoIndex,
                                                  &audioCodec, 0);
        if (audioIndex >= 0 && audioCodec) {
            c.audio = FFmpeg().avcodec_alloc_context3(audioCodec);
            AVChannelLayout stereo;
            FFmpeg().av_channel_layout_default(&stereo, 2);
            if (!c.audio ||
                FFmpeg().avcodec_parameters_to_context(
                    c.audio, c.format->streams[audioIndex]->codecpar) < 0 ||
                FFmpeg().avcodec_open2(c.audio, audioCodec, nullptr) < 0 ||
                FFmpeg().swr_alloc_set_opts2(&c.resampler, &stereo, AV_SAMPLE_FMT_FLT,
                                             audio_->SampleRate(), &c.audio->ch_layout,
                                             c.audio->sample_fmt, c.audio->sample_rate, 0,
                                             nullptr) < 0 ||
                FFmpeg().swr_init(c.resampler) < 0) {
                Log::Warn("video " + display_ + ": its sound cannot be decoded; it plays silent");
                audioIndex = -1;
            }
        } else {
            audioIndex = -1;
        }
    }

    c.packet = FFmpeg().av_packet_alloc();
    c.frame = FFmpeg().av_frame_alloc();
    std::vector<float> pcm;
    // Hands a picture out, due at presentation time stamp `pts`; false when the decoder stops.
    auto due = [&](std::shared_ptr<VideoImage> image, std::int64_t pts) {
        return Show(std::move(image),
                    pts == AV_NOPTS_VALUE ? lastEnd_ : double(pts - videoStart) * videoBase,
                    frameLength);
    };
    bool firstDecoded = false;
    auto takeVideo = [&] {
        while (FFmpeg().avcodec_receive_frame(c.video, c.frame) == 0) {
            if (c.frame->width != width || c.frame->height != height) {
                FFmpeg().av_frame_unref(c.frame);
                Fail("changes its frame size mid-stream");
                return false;
            }
            std::shared_ptr<VideoImage> image = TakeSpare();
            if (output_ == Output::Pictures) {
                c.scaler = FFmpeg().sws_getCachedContext(
                    c.scaler, width, height, AVPixelFormat(c.frame->format), width, height,
                    AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
                if (!c.scaler) {
                    FFmpeg().av_frame_unref(c.frame);
                    Fail("its pictures cannot be converted");
                    return false;
                }
                image->width = width;
                image->height = height;
                image->pixels.resize(size_t(width) * size_t(height));
                uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(image->pixels.data())};
                const int pitch[1] = {width * 4};
                FFmpeg().sws_scale(c.scaler, c.frame->data, c.frame->linesize, 0, height, dst,
                                   pitch);
            }
            const std::int64_t pts = c.frame->best_effort_timestamp;
            FFmpeg().av_frame_unref(c.frame);
            if (!due(std::move(image), pts))
                return false;
            firstDecoded = true;
        }
        return true;
    };
    // A shown packet of a timed VP8 clip: its picture is due at the packet's time stamp.
    auto timeVideo = [&] {
        const Vp8Tag tag = ReadVp8Tag(*c.packet);
        if (!tag.valid) {
            Fail("a picture cannot be decoded after " + Seconds(lastEnd_) +
                 ": its frame header is damaged");
            return true;
        }
        if (tag.key && (tag.width != width || tag.height != height)) {
            Fail("changes its frame size mid-stream");
            return false;
        }
        if (!tag.shown)
            return true;
        return due(TakeSpare(), c.packet->pts != AV_NOPTS_VALUE ? c.packet->pts : c.packet->dts);
    };
    auto takeAudio = [&] {
        while (FFmpeg().avcodec_receive_frame(c.audio, c.frame) == 0) {
            const int room = FFmpeg().swr_get_out_samples(c.resampler, c.frame->nb_samples);
            if (room > 0) {
                pcm.resize(size_t(room) * 2);
                uint8_t* out[1] = {reinterpret_cast<uint8_t*>(pcm.data())};
                const int made = FFmpeg().swr_convert(
                    c.resampler, out, room, const_cast<const uint8_t**>(c.frame->extended_data),
                    c.frame->nb_samples);
                if (made > 0)
                    sound_->Append(pcm.data(), size_t(made) * 2);
            }
            FFmpeg().av_frame_unref(c.frame);
        }
    };

    for (;;) {
        const int read = FFmpeg().av_read_frame(c.format, c.packet);
        if (read == AVERROR_EOF)
            break;
        if (read < 0) {
            Fail("breaks off after " + Seconds(lastEnd_) + ": " + AvError(read));
            break;
        }
        bool going = true;
        if (c.packet->stream_index == videoIndex && timedPackets && firstDecoded) {
            going = timeVideo();
        } else if (c.packet->stream_index == videoIndex) {
            const int sent = FFmpeg().avcodec_send_packet(c.video, c.packet);
            if (sent < 0 && sent != AVERROR(EAGAIN))
                Fail("a picture cannot be decoded after " + Seconds(lastEnd_) + ": " +
                     AvError(sent));
            going = takeVideo();
        } else if (c.packet->stream_index == audioIndex) {
            if (FFmpeg().avcodec_send_packet(c.audio, c.packet) == 0)
                takeAudio();
        }
        FFmpeg().av_packet_unref(c.packet);
        if (!going)
            return;
    }
    FFmpeg().avcodec_send_packet(c.video, nullptr);
    if (takeVideo())
        CheckDeclaredLength();
}

void VideoDecoder::TimeOffContainer(const WebmTiming& timing) {
    declared_ = timing.declared;
    for (const double time : timing.times)
        if (!Show(TakeSpare(), time, timing.frameLength))
            return;
    CheckDeclaredLength();
}

bool VideoDecoder::Show(std::shared_ptr<VideoImage> image, double time, double frameLength) {
    if (output_ != Output::Pictures) {
        image->width = image->height = 0;
        image->pixels.clear();
    }
    image->time = time;
    image->serial = nextSerial++;
    {
        std::lock_guard lock(mutex_);
        lastEnd_ = std::max(lastEnd_, image->time + frameLength);
    }
    Push(std::move(image));
    std::lock_guard lock(mutex_);
    return !stop_;
}

void VideoDecoder::CheckDeclaredLength() {
    const double declared = declared_.load();
    double shown = 0;
    {
        std::lock_guard lock(mutex_);
        shown = lastEnd_;
    }
    if (declared > 0 && shown + 0.25 < declared)
        Fail("ends after " + Seconds(shown) + " of the " + Seconds(declared) +
             " its header declares");
}

} // namespace corvane
