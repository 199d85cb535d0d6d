#pragma once
// Decodes one video clip with FFmpeg's libraries on a thread of its own: it opens the file,
// decodes a few frames ahead into ARGB pictures of the clip's own size, and hands them out by
// clip time. A clip's sound is decoded beside its pictures and mixed through the audio
// output once the clip plays. The main thread only picks the picture due and never decodes.
//
// Faults - a file FFmpeg cannot open, a frame size beyond MAX_WIDTH x MAX_HEIGHT (refused
// before anything of that size is allocated), a stream that breaks off - end the clip with one
// message naming the file and the reason (Error()); the decoding thread always ends and is
// joined when the decoder is destroyed, and every FFmpeg resource is freed on that thread.
//
// `wait` arguments are for runs on a virtual clock: the caller then blocks until the decoder
// can answer for the asked time, so that the same run always sees the same frames.
//
// A run that never draws (headless, no screenshot to take) needs only when pictures are due
// and when the clip ends, not their pixels. With Output::Timing pictures come with no pixels
// (width and height 0). A VP8 clip is then decoded up to its first picture only (so a clip
// that cannot be decoded fails as it would otherwise); the later pictures are read off the
// packets: a VP8 packet's frame tag says whether the decoder would show it, and its time stamp
// is the picture's. Damage inside a later picture's data then goes unnoticed; a damaged frame
// tag, a change of size or a container that breaks off are reported as when decoding. Other
// codecs are decoded as ever, only not converted into pixels. A WebM clip without sound to
// decode is first offered to WebmTiming, which reads the same times off the container without
// FFmpeg; a file it is not sure of goes the FFmpeg way above.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvane {

class AudioOutput;
struct WebmTiming;

/// One decoded picture: ARGB8888 pixels, rows without padding, and when it is due.
struct VideoImage {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    double time = 0;          ///< seconds from the clip's start
    std::uint64_t serial = 0; ///< grows with every picture of every clip
};

class VideoDecoder {
public:
    static constexpr int MAX_WIDTH = 4096;
    static constexpr int MAX_HEIGHT = 4096;
    /// Pictures decoded ahead of the one shown, unless told otherwise.
    static constexpr size_t AHEAD = 4;
    /// Pictures a clip that is only timed may have waiting: they hold no pixels, and a caller
    /// that waits for each picture then finds it there instead of waiting for the decoding
    /// thread to be woken for it.
    static constexpr size_t TIMED_AHEAD = 512;

    enum class State { Opening, Ready, Failed };
    /// What the pictures carry: their pixels, or (where the codec allows) only their times.
    /// TimingThroughFFmpeg times a clip as Timing does but never by the container reader: the
    /// answer the reader is held to.
    enum class Output { Pictures, Timing, TimingThroughFFmpeg };

    /// Starts the decoding thread on `file`; `display` names it in messages. `audio`, when it
    /// mixes in real time, receives the clip's sound once Play() is called. `ahead` (at least 1)
    /// is how many pictures are decoded ahead of the one shown: a caller that waits for each
    /// picture gains nothing from more than one, and each is a whole picture of memory. Timed
    /// pictures (Output::Timing) are read up to TIMED_AHEAD ahead whatever `ahead` says.
    VideoDecoder(std::string file, std::string display, AudioOutput* audio,
                 Output output = Output::Pictures, size_t ahead = AHEAD);
    /// Stops the thread, joins it and detaches the sound.
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    /// Ready once the file is open and its first picture decoded; Failed when it never will be.
    State GetState(bool wait) const;
    /// The first fault met (empty when none): the file and the reason.
    std::string Error() const;
    /// The length the container declares, in seconds (0 when unknown or not open yet).
    double DeclaredLength() const { return declared_.load(); }

    /// Starts the clip's sound.
    void Play();
    /// The latest picture due at clip time `t` (null before the first); older ones are dropped.
    std::shared_ptr<const VideoImage> FrameAt(double t, bool wait);
    /// True when no picture comes after time `t` any more: the clip has ended by then.
    bool EndedBy(double t, bool wait);

    /// How many picture buffers the decoder has made. A picture that nobody holds any more once
    /// a later one is due is decoded into again, so a clip of any length needs only a few: a
    /// picture a frame freed on one thread and made on another would leave the allocator's
    /// memory fragmented, and a long session's resident memory growing.
    std::uint64_t PicturesMade() const { return made_.load(); }

private:
    class Sound;
    void Run();
    void Decode();
    void DecodeWithFFmpeg();
    // Hands out the pictures the container alone times.
    void TimeOffContainer(const WebmTiming& timing);
    // Hands a picture out, due at `time` and shown for `frameLength` when nothing follows it;
    // false when the decoder stops.
    bool Show(std::shared_ptr<VideoImage> image, double time, double frameLength);
    // Once the last picture is out: a clip that ends well before its declared length says so.
    void CheckDeclaredLength();
    void Fail(const std::string& why);
    void Push(std::shared_ptr<VideoImage> image);
    // A picture to decode into: a spare one, or a new one.
    std::shared_ptr<VideoImage> TakeSpare();
    // Keeps a picture that is no longer current; once nobody else holds it, it is decoded into
    // again. Runs on the thread that takes the pictures, as their holders do.
    void Retire(std::shared_ptr<const VideoImage> image);
    // Moves the pictures due at `t` off the queue (the last becomes the current one).
    void TakeDue(std::unique_lock<std::mutex>& lock, double t);
    // TakeDue, then (when `wait`) until a picture after `t` is decoded or none will come.
    void WaitPast(std::unique_lock<std::mutex>& lock, double t, bool wait);

    std::string file_, display_;
    AudioOutput* audio_ = nullptr;
    Output output_ = Output::Pictures;
    size_t ahead_ = AHEAD;
    size_t room_ = AHEAD; // pictures the queue holds before the decoder waits
    std::shared_ptr<Sound> sound_;
    bool attached_ = false;
    std::atomic<double> declared_{0};

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<std::shared_ptr<VideoImage>> queue_;
    std::shared_ptr<const VideoImage> current_;
    std::vector<std::shared_ptr<const VideoImage>> retired_;
    std::vector<std::shared_ptr<VideoImage>> spare_;
    std::atomic<std::uint64_t> made_{0};
    State state_ = State::Opening;
    bool finished_ = false; // the thread has decoded all it will
    bool stop_ = false;
    double lastEnd_ = 0; // when the last picture decoded stops being shown
    std::string error_;
    std::thread thread_;
};

} // namespace corvane
