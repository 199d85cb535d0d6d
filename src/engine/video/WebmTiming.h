#pragma once
// When a WebM clip's pictures are due, read straight off its container (Matroska's EBML
// elements and each VP8 frame's header), for a run that only times its clips: opening FFmpeg's
// libraries for that costs tens of milliseconds of a processor, and FFmpeg's demuxer a few
// more for each clip.
//
// The reader answers only for a file whose every element it understands and for which its
// answer is the one FFmpeg's demuxer and VP8 decoder give: one VP8 video track whose size the
// container states, clusters of known size with their time codes, blocks without lacing, the
// first picture a shown key frame of the stated size, later key frames of that size too, no
// block cut short. For anything else - another codec, lacing, elements of unknown size inside
// the segment, a change of picture size, a damaged or truncated block, an element it does not
// know where it matters - it gives no answer, and the caller decodes the file with FFmpeg,
// which then gives the pictures and the faults it always gave. Every size read from the file
// is checked against what is left of its parent before anything is read from inside it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvane {

/// What the container says of a clip's pictures.
struct WebmTiming {
    int width = 0, height = 0; ///< the pictures' size
    double declared = 0;       ///< the length the container declares, in seconds (0: none)
    double frameLength = 0;    ///< how long a picture is shown when nothing follows it, seconds
    /// When each picture the decoder would show is due, in seconds from the first, in the order
    /// of the file.
    std::vector<double> times;
};

/// The timing of the clip in `file` (its whole contents); empty when the reader cannot be sure
/// of it.
std::optional<WebmTiming> ReadWebmTiming(std::span<const std::uint8_t> file);

/// ReadWebmTiming of the file at `path`; empty when it cannot be read, is larger than the
/// reader takes on, or is not a file the reader is sure of.
std::optional<WebmTiming> ReadWebmTimingFile(const std::string& path);

} // namespace corvane
