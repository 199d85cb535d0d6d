#pragma once
// Decoding a whole sound file (WAV, Ogg Vorbis, the sound of a clip) into float samples with
// FFmpeg's libraries, resampled to the mixer's rate. Safe to call from any thread: the music
// engine decodes its banks on a loading thread.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane {

/// A sound file that cannot be opened or decoded; the message names the file and the reason.
class AudioDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Decoded sound: interleaved float samples, one or two channels.
struct PcmBuffer {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;

    /// Frames (samples per channel).
    size_t Frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
    double Seconds() const { return rate > 0 ? double(Frames()) / rate : 0.0; }
};

/// Keeps FFmpeg's own log to its errors: the decoders report faults in their own words, with
/// the file, and FFmpeg's notes on ordinary files would only add noise. Safe to call often.
void QuietLibraryLog();

/// Decodes `file` to `rate` samples per second, keeping mono as mono and folding more than two
/// channels to stereo. `display` names the file in errors. Throws AudioDecodeError.
PcmBuffer DecodeAudioFile(const std::string& file, int rate, const std::string& display);

/// The length of `file` in seconds as its container tells it, without decoding; 0 when the
/// container does not say. Throws AudioDecodeError when the file cannot be opened.
///
/// An Ogg Vorbis file whose first sample is at the start of its stream is read off its pages
/// (OggVorbisLength), a plain WAV file off its header (WavLength), so that a run that plays no
/// sound never opens FFmpeg's libraries for its music; every other file, and every fault, goes
/// through FFmpeg
/// (ProbeAudioLengthWithFFmpeg) and gives its length and its errors.
double ProbeAudioLength(const std::string& file, const std::string& display);

/// The length FFmpeg's demuxer gives `file` (ProbeAudioLength's answer for other files).
double ProbeAudioLengthWithFFmpeg(const std::string& file, const std::string& display);

/// The length of an Ogg Vorbis file of one stream that starts at its first sample, from its
/// last granule position and its sample rate, computed as FFmpeg computes it; empty for any
/// other file, including one that cannot be read.
std::optional<double> OggVorbisLength(const std::string& file);

/// The length of a WAV file of integer or float samples whose data lies whole in the file,
/// from the data's size, its sample size and its rate, computed as FFmpeg computes it; empty
/// for any other file, including one that cannot be read.
std::optional<double> WavLength(const std::string& file);

} // namespace corvane
