#include "engine/video/WebmTiming.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numeric>

namespace corvane {

namespace {

// Element ids, with their length markers, as the file writes them.
enum : std::uint32_t {
    EBML = 0x1A45DFA3,
    EBML_VERSION = 0x4286,
    EBML_READ_VERSION = 0x42F7,
    EBML_MAX_ID_LENGTH = 0x42F2,
    EBML_MAX_SIZE_LENGTH = 0x42F3,
    DOC_TYPE = 0x4282,
    DOC_TYPE_VERSION = 0x4287,
    DOC_TYPE_READ_VERSION = 0x4285,
    VOID = 0xEC,
    CRC32 = 0xBF,

    SEGMENT = 0x18538067,
    SEEK_HEAD = 0x114D9B74,
    INFO = 0x1549A966,
    TRACKS = 0x1654AE6B,
    CLUSTER = 0x1F43B675,
    CUES = 0x1C53BB6B,
    TAGS = 0x1254C367,

    TIMECODE_SCALE = 0x2AD7B1,
    DURATION = 0x4489,
    MUXING_APP = 0x4D80,
    WRITING_APP = 0x5741,
    SEGMENT_UID = 0x73A4,
    DATE_UTC = 0x4461,
    TITLE = 0x7BA9,

    TRACK_ENTRY = 0xAE,
    TRACK_NUMBER = 0xD7,
    TRACK_UID = 0x73C5,
    TRACK_TYPE = 0x83,
    FLAG_ENABLED = 0xB9,
    FLAG_DEFAULT = 0x88,
    FLAG_FORCED = 0x55AA,
    FLAG_LACING = 0x9C,
    MIN_CACHE = 0x6DE7,
    MAX_BLOCK_ADDITION_ID = 0x55EE,
    DEFAULT_DURATION = 0x23E383,
    TRACK_TIMECODE_SCALE = 0x23314F,
    NAME = 0x536E,
    LANGUAGE = 0x22B59C,
    LANGUAGE_IETF = 0x22B59D,
    CODEC_ID = 0x86,
    CODEC_PRIVATE = 0x63A2,
    CODEC_NAME = 0x258688,
    CODEC_DELAY = 0x56AA,
    SEEK_PRE_ROLL = 0x56BB,
    VIDEO = 0xE0,
    AUDIO = 0xE1,

    PIXEL_WIDTH = 0xB0,
    PIXEL_HEIGHT = 0xBA,
    DISPLAY_WIDTH = 0x54B0,
    DISPLAY_HEIGHT = 0x54BA,
    DISPLAY_UNIT = 0x54B2,
    FLAG_INTERLACED = 0x9A,
    FIELD_ORDER = 0x9D,
    STEREO_MODE = 0x53B8,
    ALPHA_MODE = 0x53C0,
    ASPECT_RATIO_TYPE = 0x54B3,
    COLOUR = 0x55B0,

    SAMPLING_FREQUENCY = 0xB5,
    OUTPUT_SAMPLING_FREQUENCY = 0x78B5,
    CHANNELS = 0x9F,
    BIT_DEPTH = 0x6264,

    CLUSTER_TIMECODE = 0xE7,
    POSITION = 0xA7,
    PREV_SIZE = 0xAB,
    SIMPLE_BLOCK = 0xA3,
    BLOCK_GROUP = 0xA0,
    BLOCK = 0xA1,
    BLOCK_DURATION = 0x9B,
    REFERENCE_BLOCK = 0xFB,
};

constexpr std::uint64_t NANOSECONDS = 1'000'000'000;
// Larger files are left to FFmpeg rather than read whole into memory.
constexpr std::uintmax_t MOST_BYTES = 64u << 20;

// A run of bytes being read: never read at or past `end`.
struct Bytes {
    const std::uint8_t* at = nullptr;
    const std::uint8_t* end = nullptr;
    size_t Left() const { return size_t(end - at); }
};

struct Element {
    std::uint32_t id = 0;
    Bytes body;
    bool unknownSize = false; // the body then runs to the end of the parent
};

// An EBML variable-length number of at most `longest` bytes; `marker` keeps the length marker
// (element ids are written with it). False when it is not one or does not fit.
bool ReadNumber(Bytes& in, int longest, bool marker, std::uint64_t& value, int& length) {
    if (in.Left() == 0 || in.at[0] == 0)
        return false;
    length = std::countl_zero(in.at[0]) + 1;
    if (length > longest || size_t(length) > in.Left())
        return false;
    value = marker ? in.at[0] : in.at[0] & (0xFFu >> length);
    for (int i = 1; i < length; ++i)
        value = (value << 8) | in.at[i];
    in.at += length;
    return true;
}

// The next element of `in` and its body, which must fit in what is left.
bool Next(Bytes& in, Element& element) {
    std::uint64_t id = 0, size = 0;
    int idLength = 0, sizeLength = 0;
    if (!ReadNumber(in, 4, true, id, idLength) || !ReadNumber(in, 8, false, size, sizeLength))
        return false;
    element.id = std::uint32_t(id);
    element.unknownSize = size == (std::uint64_t(1) << (7 * sizeLength)) - 1;
    if (element.unknownSize)
        size = in.Left();
    if (size > in.Left())
        return false;
    element.body = {in.at, in.at + size};
    in.at += size;
    return true;
}

// Each child of a master element in turn, until one cannot be read, has no size of its own, or
// `read` turns it down.
template <typename Read> bool EachChild(Bytes in, Read read) {
    for (Element e; in.Left() > 0;)
        if (!Next(in, e) || e.unknownSize || !read(e))
            return false;
    return true;
}

bool ReadUnsigned(const Bytes& body, std::uint64_t& value) {
    if (body.Left() > 8)
        return false;
    value = 0;
    for (const std::uint8_t* p = body.at; p != body.end; ++p)
        value = (value << 8) | *p;
    return true;
}

// The web build's library has no std::bit_cast yet.
template <typename Real, typename Bits> Real FromBits(Bits bits) {
    static_assert(sizeof(Real) == sizeof(Bits));
    Real real;
    std::memcpy(&real, &bits, sizeof real);
    return real;
}

bool ReadFloat(const Bytes& body, double& value) {
    std::uint64_t bits = 0;
    if (!ReadUnsigned(body, bits))
        return false;
    if (body.Left() == 0)
        value = 0;
    else if (body.Left() == 4)
        value = FromBits<float>(std::uint32_t(bits));
    else if (body.Left() == 8)
        value = FromBits<double>(bits);
    else
        return false;
    return true;
}

std::string ReadString(const Bytes& body) {
    std::string text(reinterpret_cast<const char*>(body.at), body.Left());
    // Strings may be padded with zero bytes.
    text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
    return text;
}

// Elements whose contents do not change when pictures are due, only their form is checked:
// FFmpeg refuses a number longer than eight bytes or a float of another size.
enum class Kind { Unsigned, Float, Other };

bool Skippable(const Element& element, Kind kind) {
    std::uint64_t number = 0;
    double real = 0;
    switch (kind) {
    case Kind::Unsigned:
        return ReadUnsigned(element.body, number);
    case Kind::Float:
        return ReadFloat(element.body, real);
    case Kind::Other:
        return true;
    }
    return false;
}

bool Filler(const Element& element) {
    return element.id == VOID || element.id == CRC32;
}

// The nearest fraction to num/den whose terms are at most `limit` (the frame rate a track's
// picture length gives, as FFmpeg reduces it); empty when two are equally near.
struct Fraction {
    std::uint64_t num = 0, den = 1;
};

// Both terms are at most a few billion and `limit` a few ten thousand, so no product below
// leaves 64 bits.
std::optional<Fraction> Nearest(std::uint64_t num, std::uint64_t den, std::uint64_t limit) {
    const std::uint64_t wholeNum = num, wholeDen = den;
    // |p/q - num/den| scaled by q * den, to compare two candidates exactly.
    auto off = [&](Fraction f) {
        const std::uint64_t a = f.num * wholeDen, b = wholeNum * f.den;
        return a > b ? a - b : b - a;
    };
    Fraction before{0, 1}, last{1, 0};
    while (den != 0) {
        const std::uint64_t whole = num / den;
        const std::uint64_t nextNum = whole * last.num + before.num;
        const std::uint64_t nextDen = whole * last.den + before.den;
        if (nextNum > limit || nextDen > limit) {
            std::uint64_t most = whole;
            if (last.num)
                most = std::min(most, (limit - before.num) / last.num);
            if (last.den)
                most = std::min(most, (limit - before.den) / last.den);
            if (most == 0 || last.den == 0)
                return last.den == 0 ? std::nullopt : std::optional(last);
            const Fraction between{most * last.num + before.num, most * last.den + before.den};
            // Nearer when its offset, over its denominator, is smaller than the last one's.
            const std::uint64_t a = off(between) * last.den, b = off(last) * between.den;
            if (a == b)
                return std::nullopt;
            return a < b ? between : last;
        }
        before = last;
        last = {nextNum, nextDen};
        const std::uint64_t rest = num - whole * den;
        num = den;
        den = rest;
    }
    return last;
}

struct Track {
    std::uint64_t number = 0, type = 0, defaultDuration = 0, codecDelay = 0;
    std::uint64_t width = 0, height = 0;
    double timeScale = 1.0;
    std::string codec;
};

// One video picture's block: its time code (in the segment's ticks) and the VP8 frame.
struct VideoBlock {
    std::int64_t pts = 0;
    Bytes frame;
};

class Reader {
public:
    bool Read(Bytes file, WebmTiming& timing) {
        Element header, segment;
        if (!Next(file, header) || header.id != EBML || header.unknownSize ||
            !ReadHeader(header.body))
            return false;
        if (!Next(file, segment) || segment.id != SEGMENT || file.Left() != 0)
            return false;
        return ReadSegment(segment.body) && Time(timing);
    }

private:
    bool ReadHeader(Bytes in) {
        std::uint64_t version = 1, readVersion = 1, idLength = 4, sizeLength = 8, docRead = 1;
        std::string docType;
        const bool read = EachChild(in, [&](const Element& e) {
            std::uint64_t ignored = 0;
            bool fine = true;
            switch (e.id) {
            case EBML_VERSION:
                fine = ReadUnsigned(e.body, version);
                break;
            case EBML_READ_VERSION:
                fine = ReadUnsigned(e.body, readVersion);
                break;
            case EBML_MAX_ID_LENGTH:
                fine = ReadUnsigned(e.body, idLength);
                break;
            case EBML_MAX_SIZE_LENGTH:
                fine = ReadUnsigned(e.body, sizeLength);
                break;
            case DOC_TYPE:
                docType = ReadString(e.body);
                break;
            case DOC_TYPE_VERSION:
                fine = ReadUnsigned(e.body, ignored);
                break;
            case DOC_TYPE_READ_VERSION:
                fine = ReadUnsigned(e.body, docRead);
                break;
            default:
                fine = Filler(e);
            }
            return fine;
        });
        return read && version == 1 && readVersion == 1 && idLength == 4 && sizeLength == 8 &&
               docRead <= 2 && (docType == "webm" || docType == "matroska");
    }

    bool ReadSegment(Bytes in) {
        bool info = false, tracks = false, clusters = false;
        const bool read = EachChild(in, [&](const Element& e) {
            bool fine = true;
            switch (e.id) {
            case INFO:
                fine = !info && !clusters && ReadInfo(e.body);
                info = true;
                break;
            case TRACKS:
                fine = !tracks && !clusters && ReadTracks(e.body);
                tracks = true;
                break;
            case CLUSTER:
                fine = info && tracks && ReadCluster(e.body);
                clusters = true;
                break;
            case SEEK_HEAD:
            case CUES:
            case TAGS:
                break;
            default:
                fine = Filler(e);
            }
            return fine;
        });
        return read && clusters;
    }

    bool ReadInfo(Bytes in) {
        const bool read = EachChild(in, [&](const Element& e) {
            bool fine = true;
            switch (e.id) {
            case TIMECODE_SCALE:
                fine = ReadUnsigned(e.body, timeScale_);
                break;
            case DURATION:
                fine = ReadFloat(e.body, duration_);
                break;
            case DATE_UTC:
                fine = e.body.Left() == 8;
                break;
            case MUXING_APP:
            case WRITING_APP:
            case SEGMENT_UID:
            case TITLE:
                break;
            default:
                fine = Filler(e);
            }
            return fine;
        });
        if (!read)
            return false;
        // Time bases past a whole second a tick, or a count of ticks FFmpeg would not turn
        // into a length the same way, are left to it.
        return timeScale_ >= 1 && timeScale_ <= NANOSECONDS && std::isfinite(duration_) &&
               duration_ > 0 && duration_ < 1e15;
    }

    bool ReadTracks(Bytes in) {
        const bool read = EachChild(in, [&](const Element& e) {
            if (e.id != TRACK_ENTRY)
                return Filler(e);
            Track track;
            if (!ReadTrack(e.body, track) || track.number == 0 ||
                std::any_of(tracks_.begin(), tracks_.end(),
                            [&](const Track& t) { return t.number == track.number; }))
                return false;
            tracks_.push_back(track);
            return true;
        });
        if (!read)
            return false;
        // One VP8 video track and sound that FFmpeg only hands on: which track FFmpeg picks,
        // and what it makes of other kinds, is then not in doubt.
        int videos = 0;
        for (const Track& t : tracks_) {
            if (t.type == 1 && t.codec == "V_VP8")
                ++videos;
            else if (t.type != 2 || (t.codec != "A_VORBIS" && t.codec != "A_OPUS"))
                return false;
        }
        if (videos != 1)
            return false;
        const Track& video = Video();
        return video.width > 0 && video.height > 0 && video.width <= 16383 &&
               video.height <= 16383 && video.codecDelay == 0 && video.timeScale == 1.0 &&
               video.defaultDuration >= 1'000'000 && video.defaultDuration <= 200'000'000;
    }

    bool ReadTrack(Bytes in, Track& track) {
        return EachChild(in, [&](const Element& e) {
            bool fine = true;
            switch (e.id) {
            case TRACK_NUMBER:
                fine = ReadUnsigned(e.body, track.number);
                break;
            case TRACK_TYPE:
                fine = ReadUnsigned(e.body, track.type);
                break;
            case DEFAULT_DURATION:
                fine = ReadUnsigned(e.body, track.defaultDuration);
                break;
            case CODEC_DELAY:
                fine = ReadUnsigned(e.body, track.codecDelay);
                break;
            case TRACK_TIMECODE_SCALE:
                fine = ReadFloat(e.body, track.timeScale);
                break;
            case CODEC_ID:
                track.codec = ReadString(e.body);
                break;
            case VIDEO:
                fine = ReadVideo(e.body, track);
                break;
            case AUDIO:
                fine = ReadAudio(e.body);
                break;
            case TRACK_UID:
            case FLAG_ENABLED:
            case FLAG_DEFAULT:
            case FLAG_FORCED:
            case FLAG_LACING:
            case MIN_CACHE:
            case MAX_BLOCK_ADDITION_ID:
            case SEEK_PRE_ROLL:
                fine = Skippable(e, Kind::Unsigned);
                break;
            case NAME:
            case LANGUAGE:
            case LANGUAGE_IETF:
            case CODEC_PRIVATE:
            case CODEC_NAME:
                break;
            default:
                fine = Filler(e);
            }
            return fine;
        });
    }

    bool ReadVideo(Bytes in, Track& track) {
        return EachChild(in, [&](const Element& e) {
            bool fine = true;
            switch (e.id) {
            case PIXEL_WIDTH:
                fine = ReadUnsigned(e.body, track.width);
                break;
            case PIXEL_HEIGHT:
                fine = ReadUnsigned(e.body, track.height);
                break;
            case DISPLAY_WIDTH:
            case DISPLAY_HEIGHT:
            case DISPLAY_UNIT:
            case FLAG_INTERLACED:
            case FIELD_ORDER:
            case STEREO_MODE:
            case ALPHA_MODE:
            case ASPECT_RATIO_TYPE:
                fine = Skippable(e, Kind::Unsigned);
                break;
            case COLOUR:
                break;
            default:
                fine = Filler(e);
            }
            return fine;
        });
    }

    bool ReadAudio(Bytes in) {
        return EachChild(in, [&](const Element& e) {
            bool fine = true;
            switch (e.id) {
            case SAMPLING_FREQUENCY:
            case OUTPUT_SAMPLING_FREQUENCY:
                fine = Skippable(e, Kind::Float);
                break;
            case CHANNELS:
            case BIT_DEPTH:
                fine = Skippable(e, Kind::Unsigned);
                break;
            default:
                fine = Filler(e);
            }
            return fine;
        });
    }

    bool ReadCluster(Bytes in) {
        std::optional<std::uint64_t> time;
        return EachChild(in, [&](const Element& e) {
            bool fine = true;
            switch (e.id) {
            case CLUSTER_TIMECODE: {
                // Blocks before it would be timed off another cluster's.
                std::uint64_t value = 0;
                fine = !time && ReadUnsigned(e.body, value) && value < (std::uint64_t(1) << 48);
                time = value;
                break;
            }
            case SIMPLE_BLOCK:
                fine = time && ReadBlock(e.body, *time, true);
                break;
            case BLOCK_GROUP:
                fine = time && ReadGroup(e.body, *time);
                break;
            case POSITION:
            case PREV_SIZE:
                fine = Skippable(e, Kind::Unsigned);
                break;
            default:
                fine = Filler(e);
            }
            return fine;
        });
    }

    bool ReadGroup(Bytes in, std::uint64_t clusterTime) {
        int blocks = 0;
        const bool read = EachChild(in, [&](const Element& e) {
            bool fine = true;
            switch (e.id) {
            case BLOCK:
                fine = ++blocks == 1 && ReadBlock(e.body, clusterTime, false);
                break;
            case BLOCK_DURATION:
                fine = Skippable(e, Kind::Unsigned);
                break;
            case REFERENCE_BLOCK:
                fine = e.body.Left() >= 1 && e.body.Left() <= 8;
                break;
            default:
                fine = Filler(e);
            }
            return fine;
        });
        if (!read)
            return false;
        return blocks == 1;
    }

    bool ReadBlock(Bytes in, std::uint64_t clusterTime, bool simple) {
        std::uint64_t number = 0;
        int length = 0;
        if (!ReadNumber(in, 8, false, number, length) || in.Left() < 3)
            return false;
        const std::int16_t relative = std::int16_t((in.at[0] << 8) | in.at[1]);
        const std::uint8_t flags = in.at[2];
        in.at += 3;
        const bool laced = (flags & 0x06) != 0;
        // A SimpleBlock's invisible and discardable marks are left to FFmpeg's judgment.
        if (laced || (simple && (flags & 0x09) != 0) || in.Left() == 0)
            return false;
        const auto track = std::find_if(tracks_.begin(), tracks_.end(),
                                        [&](const Track& t) { return t.number == number; });
        if (track == tracks_.end())
            return false;
        if (&*track != &Video())
            return true;
        const std::int64_t pts = std::int64_t(clusterTime) + relative;
        if (pts < 0 || (!blocks_.empty() && pts < blocks_.back().pts))
            return false;
        blocks_.push_back({pts, in});
        return true;
    }

    const Track& Video() const {
        return *std::find_if(tracks_.begin(), tracks_.end(),
                             [](const Track& t) { return t.type == 1; });
    }

    // What each VP8 frame's header says, and the times of the pictures shown, as the FFmpeg
    // path finds them: the first picture decoded, the others read off their frame tags.
    bool Time(WebmTiming& timing) {
        if (blocks_.empty())
            return false;
        const Track& video = Video();
        const std::optional<Fraction> rate = Nearest(NANOSECONDS, video.defaultDuration, 30000);
        // FFmpeg takes a track's stated rate only between 5 and 1000 pictures a second, and
        // otherwise estimates one off the time stamps.
        if (!rate || rate->num >= rate->den * 1000 || rate->num <= rate->den * 5)
            return false;
        const std::uint64_t common = std::gcd(timeScale_, NANOSECONDS);
        const double base = double(timeScale_ / common) / double(NANOSECONDS / common);
        timing.width = int(video.width);
        timing.height = int(video.height);
        timing.frameLength = double(rate->den) / double(rate->num);
        // FFmpeg's length of the segment in its microseconds, cut to a whole number of them.
        timing.declared =
            double(std::int64_t(duration_ * double(timeScale_) * 1000 / 1'000'000)) / 1'000'000;
        const std::int64_t start = blocks_.front().pts;
        for (size_t i = 0; i < blocks_.size(); ++i) {
            const Bytes frame = blocks_[i].frame;
            if (frame.Left() < 3)
                return false;
            const std::uint32_t tag = frame.at[0] | (frame.at[1] << 8) | (frame.at[2] << 16);
            const bool key = (tag & 0x01) == 0, shown = (tag & 0x10) != 0;
            if (key) {
                if (frame.Left() < 10 || frame.at[3] != 0x9d || frame.at[4] != 0x01 ||
                    frame.at[5] != 0x2a)
                    return false;
                const int width = (frame.at[6] | (frame.at[7] << 8)) & 0x3fff;
                const int height = (frame.at[8] | (frame.at[9] << 8)) & 0x3fff;
                if (width != timing.width || height != timing.height)
                    return false;
            }
            // The first picture is decoded: a key frame of a known profile whose first
            // partition lies inside the block.
            const std::uint32_t version = (tag >> 1) & 0x07, firstPartition = tag >> 5;
            if (i == 0 && (!key || !shown || version > 3 || firstPartition > frame.Left() - 10))
                return false;
            if (shown)
                timing.times.push_back(double(blocks_[i].pts - start) * base);
        }
        return true;
    }

    std::uint64_t timeScale_ = 1'000'000;
    double duration_ = 0;
    std::vector<Track> tracks_;
    std::vector<VideoBlock> blocks_;
};

} // namespace

std::optional<WebmTiming> ReadWebmTiming(std::span<const std::uint8_t> file) {
    WebmTiming timing;
    Reader reader;
    if (!reader.Read({file.data(), file.data() + file.size()}, timing))
        return std::nullopt;
    return timing;
}

std::optional<WebmTiming> ReadWebmTimingFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::uint8_t magic[4] = {};
    if (!in.read(reinterpret_cast<char*>(magic), sizeof magic) ||
        std::memcmp(magic, "\x1A\x45\xDF\xA3", 4) != 0)
        return std::nullopt;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size <= 0 || std::uintmax_t(size) > MOST_BYTES)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        return std::nullopt;
    return ReadWebmTiming(bytes);
}

} // namespace corvane
