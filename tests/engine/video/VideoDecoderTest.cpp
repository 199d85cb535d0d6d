#include "engine/video/VideoDecoder.h"
#include "engine/services/Log.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using namespace corvane;
using corvane::testing::ReadFile;
using corvane::testing::TempFile;

namespace {

const std::filesystem::path DEMO_VIDEO =
    std::filesystem::path(CORVANE_CONTENT_DIR) / "demo" / "Resources" / "Video";

// Plays a clip through on a virtual clock of 1/60 s frames: the seconds until it ends and the
// pictures seen.
struct Played {
    double ended = -1;
    int pictures = 0;
    bool someLight = false;
};

Played PlayThrough(VideoDecoder& decoder) {
    Played result;
    std::uint64_t last = 0;
    for (int frame = 0; frame < 60 * 20; ++frame) {
        const double t = frame / 60.0;
        if (auto picture = decoder.FrameAt(t, true); picture && picture->serial != last) {
            last = picture->serial;
            ++result.pictures;
            EXPECT_EQ(picture->pixels.size(), size_t(picture->width) * size_t(picture->height));
            for (size_t i = 0; i < picture->pixels.size(); i += 997)
                result.someLight |= (picture->pixels[i] & 0xffffff) > 0x404040;
        }
        if (decoder.EndedBy(t, true)) {
            result.ended = t;
            break;
        }
    }
    return result;
}

TEST(VideoDecoder, TheDemoClipsPlayToTheirDeclaredLength) {
    for (const char* name : {"Gavel.webm", "Objection.webm", "Ondra Logo.webm"}) {
        SCOPED_TRACE(name);
        LogCapture log;
        VideoDecoder decoder((DEMO_VIDEO / name).string(), name, nullptr);
        ASSERT_EQ(decoder.GetState(true), VideoDecoder::State::Ready);
        const double declared = decoder.DeclaredLength();
        EXPECT_GT(declared, 1.0);
        const Played played = PlayThrough(decoder);
        // The container's length counts the sound too, which may outlast the pictures a little.
        EXPECT_GT(played.ended, declared - 0.25);
        EXPECT_LE(played.ended, declared + 0.05);
        EXPECT_NEAR(played.pictures, played.ended * 30, 2); // 30 pictures a second
        EXPECT_TRUE(played.someLight);
        EXPECT_EQ(decoder.Error(), "");
        EXPECT_TRUE(log.Entries().empty());
    }
}

// A clip played through on 1/60 s frames as a run sees it: each frame's picture time (-1 for
// none), the frame it ends on and the fault it reports.
struct Seen {
    std::vector<double> times;
    int endedAt = -1;
    std::string error;
    bool pixels = false;
};

Seen Watch(VideoDecoder& decoder) {
    Seen seen;
    for (int frame = 0; frame < 60 * 20; ++frame) {
        auto picture = decoder.FrameAt(frame / 60.0, true);
        seen.times.push_back(picture ? picture->time : -1);
        seen.pixels |= picture && !picture->pixels.empty();
        if (decoder.EndedBy(frame / 60.0, true)) {
            seen.endedAt = frame;
            break;
        }
    }
    seen.error = decoder.Error();
    return seen;
}

TEST(VideoDecoder, TimingAClipWithoutItsPixelsShowsThePicturesAndTheEndOfDecodingIt) {
    const std::string whole = ReadFile(DEMO_VIDEO / "Objection.webm");
    TempFile cut("cut-timing.webm", whole.substr(0, whole.size() * 2 / 3));
    for (const std::filesystem::path& file :
         {DEMO_VIDEO / "Gavel.webm", DEMO_VIDEO / "Objection.webm", DEMO_VIDEO / "Ondra Logo.webm",
          cut.path}) {
        SCOPED_TRACE(file.string());
        LogCapture log;
        VideoDecoder decoded(file.string(), "Video/Clip", nullptr);
        VideoDecoder timed(file.string(), "Video/Clip", nullptr, VideoDecoder::Output::Timing);
        ASSERT_EQ(decoded.GetState(true), VideoDecoder::State::Ready);
        ASSERT_EQ(timed.GetState(true), VideoDecoder::State::Ready);
        const Seen fromPictures = Watch(decoded), fromTimes = Watch(timed);
        EXPECT_TRUE(fromPictures.pixels);
        EXPECT_FALSE(fromTimes.pixels);
        ASSERT_GT(fromPictures.endedAt, 30);
        EXPECT_EQ(fromTimes.endedAt, fromPictures.endedAt);
        EXPECT_EQ(fromTimes.times, fromPictures.times);
        EXPECT_EQ(fromTimes.error, fromPictures.error);
    }
}

TEST(VideoDecoder, AClipIsDecodedIntoAFewPicturesUsedAgainNotOneNewPictureAFrame) {
    // Decoding the usual few pictures ahead, and one ahead as for a caller that waits for each.
    for (const size_t ahead : {VideoDecoder::AHEAD, size_t{1}}) {
        SCOPED_TRACE(ahead);
        VideoDecoder decoder((DEMO_VIDEO / "Objection.webm").string(), "Objection", nullptr,
                             VideoDecoder::Output::Pictures, ahead);
        ASSERT_EQ(decoder.GetState(true), VideoDecoder::State::Ready);
        // As a player does: the picture shown is held until the next one replaces it, and one
        // that someone keeps is never decoded into.
        std::shared_ptr<const VideoImage> shown;
        const std::shared_ptr<const VideoImage> kept = decoder.FrameAt(0, true);
        ASSERT_TRUE(kept);
        const std::vector<std::uint32_t> keptPixels = kept->pixels;
        int pictures = 0;
        for (int frame = 0; frame < 60 * 20 && !decoder.EndedBy(frame / 60.0, true); ++frame) {
            auto next = decoder.FrameAt(frame / 60.0, true);
            pictures += next != shown;
            shown = std::move(next);
        }
        ASSERT_GT(pictures, 30);
        EXPECT_EQ(kept->pixels, keptPixels);
        // The ones in the queue, the one shown, the one kept, the one being decoded and the one
        // whose holder has not let go yet.
        EXPECT_LE(decoder.PicturesMade(), ahead + 4);
    }
}

TEST(VideoDecoder, ATruncatedClipEndsWhereItBreaksOffAndSaysSo) {
    const std::string whole = ReadFile(DEMO_VIDEO / "Gavel.webm");
    TempFile cut("cut.webm", whole.substr(0, whole.size() / 2));
    LogCapture log;
    VideoDecoder decoder(cut.path.string(), "Video/Cut.webm", nullptr);
    ASSERT_EQ(decoder.GetState(true), VideoDecoder::State::Ready);
    const Played played = PlayThrough(decoder);
    ASSERT_GT(played.ended, 0.0);
    EXPECT_LT(played.ended, decoder.DeclaredLength() - 0.25);
    EXPECT_EQ(decoder.Error().rfind("Video/Cut.webm: ", 0), 0u) << decoder.Error();
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("Video/Cut.webm"), std::string::npos);
}

TEST(VideoDecoder, ClipsThatCannotBeShownFailWithTheFileAndTheReason) {
    std::string huge = ReadFile(DEMO_VIDEO / "Gavel.webm");
    // The container's pixel width element (0xB0, two bytes: 1280) made 32767.
    const size_t at = huge.find(std::string("\xB0\x82\x05\x00", 4));
    ASSERT_NE(at, std::string::npos);
    huge[at + 2] = '\x7F';
    huge[at + 3] = '\xFF';
    TempFile big("huge.webm", huge);
    TempFile junk("junk.webm", "this is no clip at all");
    struct Case {
        std::string file, said;
    } cases[] = {
        {big.path.string(), "declares a frame of 32767x720"},
        {junk.path.string(), "cannot be opened"},
        {(DEMO_VIDEO / "Nowhere.webm").string(), "cannot be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        LogCapture log;
        VideoDecoder decoder(c.file, "Video/Clip", nullptr);
        EXPECT_EQ(decoder.GetState(true), VideoDecoder::State::Failed);
        EXPECT_EQ(decoder.FrameAt(1.0, true), nullptr);
        EXPECT_TRUE(decoder.EndedBy(0.0, true));
        EXPECT_NE(decoder.Error().find("Video/Clip: "), std::string::npos);
        EXPECT_NE(decoder.Error().find(c.said), std::string::npos) << decoder.Error();
        EXPECT_EQ(log.Entries().size(), 1u);
    }
}

TEST(VideoDecoder, ADecoderDroppedMidClipStopsItsThread) {
    // The thread waits with a full queue of pictures nobody takes; destroying must end it.
    for (int i = 0; i < 3; ++i) {
        VideoDecoder decoder((DEMO_VIDEO / "Ondra Logo.webm").string(), "logo", nullptr);
        ASSERT_EQ(decoder.GetState(true), VideoDecoder::State::Ready);
        decoder.FrameAt(0.5, true);
    }
}

} // namespace
