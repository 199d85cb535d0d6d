// The container reader that times WebM clips without FFmpeg, held to FFmpeg's own timing of the
// same files: the demo's clips whole, cut short, with damaged block headers, wrong sizes and
// other header values.

#include "engine/video/WebmTiming.h"
#include "engine/services/FFmpegLibraries.h"
#include "engine/services/Log.h"
#include "engine/video/VideoDecoder.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace corvane;
using corvane::testing::ReadFile;
using corvane::testing::TempFile;

namespace {

const std::filesystem::path DEMO_VIDEO =
    std::filesystem::path(CORVANE_CONTENT_DIR) / "demo" / "Resources" / "Video";
const char* const DEMO_CLIPS[] = {"Gavel.webm", "Objection.webm", "Ondra Logo.webm"};

// What a run sees of a clip played on 1/60 s frames: each frame's picture time (-1 for none),
// the frame it ends on, the fault, the state and the declared length.
struct Timed {
    VideoDecoder::State state = VideoDecoder::State::Opening;
    std::vector<double> times;
    int endedAt = -1;
    std::string error;
    double declared = 0;
};

// Each frame asks for the picture first and then whether the clip has ended, so the last entry of
// times belongs to the frame stored in endedAt. The loop gives up after 1200 frames, 20 s of clip,
// and endedAt then stays -1. Passing true makes the decoder wait for its answer, which keeps the
// result independent of thread timing.
Timed TimeClip(const std::filesystem::path& file, VideoDecoder::Output output) {
    LogCapture log;
    VideoDecoder decoder(file.string(), "Video/Clip", nullptr, output);
    Timed timed;
    timed.state = decoder.GetState(true);
    for (int frame = 0; frame < 60 * 20; ++frame) {
        auto picture = decoder.FrameAt(frame / 60.0, true);
        timed.times.push_back(picture ? picture->time : -1);
        if (decoder.EndedBy(frame / 60.0, true)) {
            timed.endedAt = frame;
            break;
        }
    }
    timed.error = decoder.Error();
    timed.declared = decoder.DeclaredLength();
    return timed;
}

// Both timing paths on one file, field by field.
void ExpectTimedAsFFmpegTimesIt(const std::filesystem::path& file) {
    const Timed byFFmpeg = TimeClip(file, VideoDecoder::Output::TimingThroughFFmpeg);
    const Timed timed = TimeClip(file, VideoDecoder::Output::Timing);
    // The times and the declared length are doubles compared exactly, with no tolerance, so both
    // paths have to round alike down to the last bit.
    EXPECT_EQ(timed.state, byFFmpeg.state);
    EXPECT_EQ(timed.times, byFFmpeg.times);
    EXPECT_EQ(timed.endedAt, byFFmpeg.endedAt);
    EXPECT_EQ(timed.error, byFFmpeg.error);
    EXPECT_EQ(timed.declared, byFFmpeg.declared);
}

// Where the blocks of a clip's first cluster start, read with a walk of its own.
struct BlockAt {
    size_t size;   // the block's size field
    size_t header; // its track number
    size_t frame;  // its frame's first byte
};

std::vector<BlockAt> VideoBlocks(const std::string& file) {
    // Length in bytes of an EBML number, told by the highest set bit of its first byte: 0x81 gives
    // 1, 0x40 gives 2, 0x1F gives 4. Ids and sizes are both coded this way. The first byte must
    // not be zero, as the loop ends only at a set bit.
    auto length = [&](size_t at) {
        const auto first = static_cast<unsigned char>(file[at]);
        size_t n = 1;
        while (!(first & (0x80 >> (n - 1))))
            ++n;
        return n;
    };
    // The number without its length marker: 0x82 is one byte long and masked with 0x7F gives 2,
    // while 0x40 0x20 is two bytes long and gives 32.
    auto value = [&](size_t at) {
        const size_t n = length(at);
        std::uint64_t v = static_cast<unsigned char>(file[at]) & (0xFF >> n);
        for (size_t i = 1; i < n; ++i)
            v = (v << 8) | static_cast<unsigned char>(file[at + i]);
        return v;
    };
    std::vector<BlockAt> blocks;
    const size_t cluster = file.find("\x1F\x43\xB6\x75");
    if (cluster == std::string::npos)
        return blocks;
    size_t at = cluster + 4;
    // The end is worked out while at still points to the size field; the next line moves it on to
    // the cluster's first child.
    const size_t end = at + length(at) + value(at);
    at += length(at);
    while (at < end) {
        const size_t id = length(at);
        const bool simple = static_cast<unsigned char>(file[at]) == 0xA3;
        const size_t sizeAt = at + id, body = sizeAt + length(sizeAt);
        const size_t next = body + value(sizeAt);
        // 0xA3 is the id of a SimpleBlock and 0x81 is track number 1 coded in one byte. With that
        // one byte, a two-byte time code and a byte of flags, the frame starts at body + 4. Other
        // children and other tracks are stepped over.
        if (simple && static_cast<unsigned char>(file[body]) == 0x81)
            blocks.push_back({sizeAt, body, body + 4});
        at = next;
    }
    return blocks;
}

// Overwrites in place from the start of the pattern, as many bytes as the new text has, so the
// file keeps its length and the sizes around the element still hold. The new text may be longer
// than the pattern: an id and size to search for, followed by the value to write.
std::string Replaced(std::string file, const std::string& pattern, const std::string& with) {
    const size_t at = file.find(pattern);
    EXPECT_NE(at, std::string::npos) << "no element to change";
    if (at != std::string::npos)
        file.replace(at, with.size(), with);
    return file;
}

std::string Xored(std::string file, size_t at, unsigned char bits) {
    file[at] = static_cast<char>(file[at] ^ bits);
    return file;
}

// Adds modulo 256 without a carry into the next byte, so adding 0xFF takes 1 away: 0x05 becomes
// 0x04.
std::string Added(std::string file, size_t at, unsigned char value) {
    file[at] = static_cast<char>(static_cast<unsigned char>(file[at]) + value);
    return file;
}

// The width has to match the size byte that stands before the value in the file: 40000000 in four
// bytes is 02 62 5A 00.
std::string BigEndian(std::uint64_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

std::string Double(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return BigEndian(bits, 8);
}

// Whether the reader is to answer for a variant, or may leave it to FFmpeg.
enum class Reader { Answers, Declines, Either };

// With Either, nothing is asked about who answers; the timing must agree with FFmpeg's all the
// same.
struct Variant {
    std::string name;
    std::string bytes;
    Reader reader;
};

// Builds the variants of one clip, each differing from the whole in a single cut or a single
// changed field, so that a failure points to one cause.
std::vector<Variant> Variants(const std::string& whole) {
    std::vector<Variant> out;
    out.push_back({"whole", whole, Reader::Answers});
    for (const double part : {0.02, 0.2, 1.0 / 3, 0.5, 2.0 / 3, 0.9, 0.999})
        out.push_back({"cut at " + std::to_string(part),
                       whole.substr(0, size_t(double(whole.size()) * part)), Reader::Declines});
    out.push_back({"last byte cut", whole.substr(0, whole.size() - 1), Reader::Declines});
    const std::vector<BlockAt> blocks = VideoBlocks(whole);
    EXPECT_GT(blocks.size(), 20u);
    // EXPECT_GT does not leave the function, so this return is what keeps blocks[10] and
    // blocks[11] in range.
    if (blocks.size() <= 20)
        return out;
    const BlockAt first = blocks.front(), middle = blocks[10], last = blocks.back();
    // The SimpleBlock id is one byte, so size - 1 is where block 11 begins. No block is left half
    // there, yet the cluster's size still promises more.
    out.push_back(
        {"cut after a whole block", whole.substr(0, blocks[11].size - 1), Reader::Declines});
    // The block header: track number, time code, flags.
    out.push_back({"unknown track", Xored(whole, middle.header, 0x02), Reader::Declines});
    // The time code is a 16-bit big-endian number, so one more in its first byte is 256 ticks
    // later, and 0xFF in the next variant is 256 ticks earlier.
    out.push_back({"time code on", Added(whole, middle.header + 1, 0x01), Reader::Declines});
    out.push_back({"time code back", Added(whole, middle.header + 1, 0xFF), Reader::Declines});
    // No later block of track 1 follows in this cluster, so the shift overtakes none of them
    // there.
    out.push_back({"last time code on", Added(whole, last.header + 1, 0x01), Reader::Answers});
    // Flipping 0x40 in the low byte moves the block by 64 ticks, forward if the bit was clear and
    // back if it was set.
    out.push_back({"time code low bits", Xored(whole, middle.header + 2, 0x40), Reader::Either});
    out.push_back({"laced", Xored(whole, middle.header + 3, 0x02), Reader::Declines});
    out.push_back({"invisible", Xored(whole, middle.header + 3, 0x08), Reader::Declines});
    out.push_back({"key flag", Xored(whole, middle.header + 3, 0x80), Reader::Answers});
    // The VP8 frame's header.
    out.push_back({"a picture hidden", Xored(whole, middle.frame, 0x10), Reader::Answers});
    // In VP8 a key frame has the lowest bit of its first byte clear, so the flip makes an inter
    // frame claim to be a key frame without a key frame's start code.
    out.push_back({"an inter frame said key", Xored(whole, middle.frame, 0x01), Reader::Declines});
    out.push_back({"first picture hidden", Xored(whole, first.frame, 0x10), Reader::Declines});
    // A VP8 key frame has a three-byte tag, then a three-byte start code, then its width: offset 4
    // is inside the start code and offset 6 is the low byte of the width.
    out.push_back(
        {"first key frame's start code", Xored(whole, first.frame + 4, 0x01), Reader::Declines});
    out.push_back(
        {"first key frame's width", Xored(whole, first.frame + 6, 0x01), Reader::Declines});
    // Sizes: a block's, the cluster's, the segment's, the tracks'.
    const size_t sizeEnd = middle.header - 1; // the last byte of the block's size field
    // An XOR adds where the bit was clear and takes away where it was set, so the effect differs
    // from clip to clip.
    out.push_back({"block one longer", Xored(whole, sizeEnd, 0x01), Reader::Either});
    out.push_back({"block two shorter", Xored(whole, sizeEnd, 0x02), Reader::Either});
    out.push_back({"block far longer", Xored(whole, middle.size, 0x08), Reader::Either});
    const size_t cluster = whole.find("\x1F\x43\xB6\x75");
    // These ids are four bytes long, so the size field starts at offset 4. Offsets 7, 11 and 5
    // below are the fourth, eighth and second byte counted from there.
    out.push_back({"cluster longer", Xored(whole, cluster + 7, 0x01), Reader::Declines});
    const size_t segment = whole.find("\x18\x53\x80\x67");
    out.push_back({"segment shorter", Xored(whole, segment + 11, 0x01), Reader::Declines});
    const size_t tracks = whole.find("\x16\x54\xAE\x6B");
    out.push_back({"tracks longer", Xored(whole, tracks + 5, 0x01), Reader::Either});
    // Header values that change the timing.
    const std::string durationId("\x44\x89\x88", 3);
    // The duration is a float counted in ticks, so 5000.0 means 5 s when a tick is 1 ms.
    out.push_back({"declared 5 s", Replaced(whole, durationId, durationId + Double(5000.0)),
                   Reader::Answers});
    out.push_back({"declared 0.5 s", Replaced(whole, durationId, durationId + Double(500.0)),
                   Reader::Answers});
    const std::string rateId("\x23\xE3\x83\x84", 4);
    // Nanoseconds for each picture: 40000000 is 25 pictures a second, 41708333 about 23.976,
    // 16683333 about 59.94.
    for (const std::uint64_t ns : {40000000u, 41708333u, 16683333u, 100000000u, 33366700u})
        out.push_back({"picture of " + std::to_string(ns) + " ns",
                       Replaced(whole, rateId, rateId + BigEndian(ns, 4)), Reader::Answers});
    // 2500000000 still fits the four unsigned bytes of the element but is beyond a signed 32-bit
    // number.
    out.push_back({"picture of 2.5 s", Replaced(whole, rateId, rateId + BigEndian(2500000000u, 4)),
                   Reader::Declines});
    const std::string scaleId("\x2A\xD7\xB1\x83", 4);
    // Values just beside 1000000 bring out differences in rounding, and 3 squeezes the whole clip
    // into microseconds. Each is written in three bytes, as the size byte 0x83 says.
    for (const std::uint64_t scale : {1000001u, 999999u, 500000u, 3u})
        out.push_back({"ticks of " + std::to_string(scale) + " ns",
                       Replaced(whole, scaleId, scaleId + BigEndian(scale, 3)), Reader::Answers});
    // Only the container's width changes, from 0x0500 to 0x0501; the frames keep their own. The
    // explicit length of 4 is needed because the pattern ends in a zero byte.
    out.push_back(
        {"stated width 1281",
         Replaced(whole, std::string("\xB0\x82\x05\x00", 4), std::string("\xB0\x82\x05\x01", 4)),
         Reader::Declines});
    out.push_back({"no video codec",
                   Replaced(whole, std::string("V_VP8", 5), std::string("V_VP9", 5)),
                   Reader::Declines});
    return out;
}

TEST(WebmTiming, TheReaderTimesEveryClipAsFFmpegDoesOrLeavesItToFFmpeg) {
    int answered = 0, declined = 0;
    for (const char* clip : DEMO_CLIPS) {
        const std::string whole = ReadFile(DEMO_VIDEO / clip);
        for (const Variant& variant : Variants(whole)) {
            SCOPED_TRACE(std::string(clip) + ", " + variant.name);
            TempFile file("variant.webm", variant.bytes);
            // Called directly because the comparison below looks only at results and cannot tell
            // who produced them.
            const std::optional<WebmTiming> read = ReadWebmTimingFile(file.path.string());
            if (variant.reader == Reader::Answers) {
                EXPECT_TRUE(read);
            } else if (variant.reader == Reader::Declines) {
                EXPECT_FALSE(read);
            }
            (read ? answered : declined)++;
            ExpectTimedAsFFmpegTimesIt(file.path);
        }
    }
    // Keeps the test from passing with a reader that declines everything. Each clip has 15
    // variants that must be answered and 23 that must be declined, so three clips give at least 45
    // and 69.
    EXPECT_GT(answered, 30);
    EXPECT_GT(declined, 30);
}

TEST(WebmTiming, AFlippedBitInTheHeadersOrAroundABlockIsTimedAsFFmpegTimesIt) {
    // Bits taken by a fixed sequence: in the EBML header, segment start and tracks, around a
    // block's size and header, and just before the first cluster.
    const std::string whole = ReadFile(DEMO_VIDEO / "Gavel.webm");
    const std::vector<BlockAt> blocks = VideoBlocks(whole);
    ASSERT_GT(blocks.size(), 20u);
    const size_t cluster = whole.find("\x1F\x43\xB6\x75");
    std::uint64_t seed = 12345;
    int answered = 0;
    for (int k = 0; k < 240; ++k) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        const size_t pick = size_t(seed >> 33);
        const BlockAt& block = blocks[(seed >> 40) % blocks.size()];
        // Three regions in turn, 80 flips each: the first 400 bytes, from 2 bytes before a block's
        // size field to 17 after its start, and from 200 bytes before the cluster to 39 after its
        // start.
        const size_t at = k % 3 == 0   ? pick % 400
                          : k % 3 == 1 ? block.size - 2 + pick % 20
                                       : cluster - 200 + pick % 240;
        // This is a mask and not an index, so the trace shows bit 3 as 8.
        const auto bit = static_cast<unsigned char>(1u << ((seed >> 20) % 8));
        SCOPED_TRACE("bit " + std::to_string(bit) + " of byte " + std::to_string(at));
        TempFile file("flipped.webm", Xored(whole, at, bit));
        answered += ReadWebmTimingFile(file.path.string()).has_value();
        ExpectTimedAsFFmpegTimesIt(file.path);
    }
    // Many flips land where nothing the timing needs lies (an id's string, a frame's data).
    EXPECT_GT(answered, 60);
    // At least 11 of the 240 flips must be declined, which shows that some do hit what the reader
    // checks.
    EXPECT_LT(answered, 230);
}

TEST(WebmTiming, ACutOrDamagedFileIsNeverReadPastItsEnd) {
    // Every length of the start of a clip, as the sanitizers watch: the reader checks each size
    // against what is left, so none is answered for but the whole.
    const std::string whole = ReadFile(DEMO_VIDEO / "Gavel.webm");
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(whole.data());
    // The step grows with the size: every length up to 64, then every second one, and about every
    // hundredth near 6400.
    for (size_t size = 0; size + 1 < whole.size(); size += 1 + size / 64) {
        // A copy of exactly this size lets the address sanitizer notice a read past the cut, which
        // inside the whole clip's buffer would go unseen.
        std::vector<std::uint8_t> cut(bytes, bytes + size);
        EXPECT_FALSE(ReadWebmTiming(cut)) << size;
    }
    EXPECT_TRUE(ReadWebmTiming(std::vector<std::uint8_t>(bytes, bytes + whole.size())));
    EXPECT_FALSE(ReadWebmTimingFile((DEMO_VIDEO / "Nowhere.webm").string()));
}

TEST(WebmTiming, TimingTheDemoClipsOpensNoFFmpegLibrary) {
    // The threadsafe style runs the test program anew for the child, so FFmpeg libraries requested
    // by earlier tests in this process do not count.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            for (const char* clip : DEMO_CLIPS) {
                const Timed timed = TimeClip(DEMO_VIDEO / clip, VideoDecoder::Output::Timing);
                // A clip that failed to open might need no FFmpeg either, so it gets an exit code
                // of its own, 2. The bound of 30 frames also catches an endedAt of -1.
                if (timed.state != VideoDecoder::State::Ready || timed.endedAt < 30 ||
                    !timed.error.empty())
                    std::_Exit(2);
            }
            std::_Exit(FFmpegLibraries::Requested() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
