/*
 * Plays video clips through script commands and measures how many frames each command holds the
 * script. The fixture copies a real clip into the world, adds a file that is no clip, and listens
 * to the game's video events from before the scene loads. Commands run as scene sequences that
 * advance as the world is stepped, so lengths are compared in frames at 60 a second. Picture,
 * events, flags and the black screen are then checked against the end of the clip.
 */
#include "game/support/FxTestSupport.h"

#include "engine/backend/DrawList.h"
#include "engine/video/VideoPlayer.h"
#include "game/GameEvents.h"
#include "game/audio/VideoHandler.h"
#include "game/effects/FadeModule.h"
#include "game/state/GameStateHandler.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::game;
using corvane::fxtest::FxWorld;

namespace {

// The black screen starts fully clear, so an opaque one at the end of a test is the command's
// doing. One video is listed by asset path and the other by resource path without an ending.
const char* SCENE = R"({
  "name": "Main",
  "children": [
    { "name": "State", "components": [ { "type": "GameStateHandler" } ] },
    { "name": "Black Screen", "components": [
        { "type": "RectTransform" }, { "type": "Image", "colour": [0, 0, 0, 0] },
        { "type": "BlackScreenFader", "imageModule": "." } ] },
    { "name": "Video", "components": [
        { "type": "VideoPlayer" },
        { "type": "VideoHandler", "videoPlayer": ".", "videos": [
            { "videoName": "Gavel", "videoPath": "Assets/Resources/Video/Gavel.webm" },
            { "videoName": "Broken", "videoPath": "Video/Broken" } ] } ] }
  ]
})";

struct VideoHandlerTest : ::testing::Test {
    FxWorld world{SCENE};
    std::vector<nlohmann::json> video;
    int listener = 0;

    void SetUp() override {
        const auto demo = std::filesystem::path(CORVANE_CONTENT_DIR) / "demo/Resources/Video";
        std::filesystem::create_directories(world.root() / "Resources/Video");
        std::filesystem::copy_file(demo / "Gavel.webm",
                                   world.root() / "Resources/Video/Gavel.webm");
        // The file exists under the name the handler looks for, but its content cannot be decoded.
        // This is a different failure from a name that is not listed.
        world.Resource("Video/Broken.webm", "not a clip");
        listener = GameEvents::AddListener([this](std::string_view kind, const nlohmann::json& f) {
            if (kind == "video")
                video.push_back(f);
        });
        world.Start();
        world.Step();
    }
    // The listener captures the fixture, so it must not stay registered after the fixture is gone.
    void TearDown() override { GameEvents::RemoveListener(listener); }

    // Runs a holding command to its end; the frames it held the script.
    int Hold(Sequence command) {
        // Starting the sequence runs it up to its first wait. The loop stops after 1800 frames, so
        // a command that never ends fails its frame check and does not hang the run.
        SequenceHandle running = world.scene().StartSequence(std::move(command));
        int frames = 0;
        while (running.IsRunning() && frames < 60 * 30) {
            world.Step();
            ++frames;
        }
        return frames;
    }
    static VideoPlayer& Player() { return *VideoHandler::instance->videoPlayer; }
};

TEST_F(VideoHandlerTest, PlayAnimHoldsTheScriptForTheWholeClipWhileItCoversTheScreen) {
    // The run draws (a screenshot is due), so the clip's pictures are made.
    world.backend().RequestScreenshot(30, (world.root() / "frame-30.png").string());
    SequenceHandle running = world.scene().StartSequence(VideoHandler::YarnPlayAnim("Gavel"));
    // Already set before any frame is stepped, since the command starts the clip as soon as its
    // sequence starts.
    EXPECT_TRUE(VideoHandler::instance->playing);
    world.Step(30);
    DrawList list;
    world.engine().Record(list);
    ASSERT_NE(list.Overlay(), nullptr); // over everything, on the frame's own list
    EXPECT_EQ(list.Overlay()->width, 1280);
    EXPECT_FLOAT_EQ(list.OverlayOpacity(), 1.0f);
    // Counts on from the 30 frames already stepped, so the total covers the whole hold; 1.6 s make
    // 96 frames.
    int frames = 30;
    while (running.IsRunning() && frames < 600) {
        world.Step();
        ++frames;
    }
    // The clip's 48 pictures last 1.6 s; prepared at once on the virtual clock, it ends a frame
    // or two after its last picture.
    EXPECT_NEAR(frames, 1.6 * 60, 3);
    EXPECT_FALSE(VideoHandler::instance->playing);
    EXPECT_FLOAT_EQ(Player().opacity, 0.0f);
    // The list still holds the earlier recording, overlay included, so it is emptied before
    // recording again.
    list.Clear();
    world.engine().Record(list);
    EXPECT_EQ(list.Overlay(), nullptr);
    ASSERT_EQ(video.size(), 2u);
    EXPECT_EQ(video[0], (nlohmann::json{{"name", "Gavel"}, {"action", "start"}}));
    EXPECT_EQ(video[1], (nlohmann::json{{"name", "Gavel"}, {"action", "end"}}));
}

TEST_F(VideoHandlerTest, InARunThatDrawsNothingTheClipHoldsTheScriptAsLongWithNoPictureShown) {
    SequenceHandle running = world.scene().StartSequence(VideoHandler::YarnPlayAnim("Gavel"));
    world.Step(30);
    EXPECT_TRUE(Player().IsPlaying());
    ASSERT_NE(Player().Picture(), nullptr);
    // The player still moves through its pictures, which keeps the timing the same, but they carry
    // no pixels, and so no overlay is recorded.
    EXPECT_TRUE(Player().Picture()->pixels.empty());
    DrawList list;
    world.engine().Record(list);
    EXPECT_EQ(list.Overlay(), nullptr);
    int frames = 30;
    while (running.IsRunning() && frames < 600) {
        world.Step();
        ++frames;
    }
    EXPECT_NEAR(frames, 1.6 * 60, 3);
    ASSERT_EQ(video.size(), 2u);
    EXPECT_EQ(video[1], (nlohmann::json{{"name", "Gavel"}, {"action", "end"}}));
}

TEST_F(VideoHandlerTest, AClipThatCannotBeShownHoldsTheScriptForFiveSeconds) {
    // The first name is not in the handler's list; the second is listed but its file is no clip.
    // Both end in the same wait of 300 frames.
    for (const char* name : {"Nonesuch", "Broken"}) {
        SCOPED_TRACE(name);
        // Drops the first name's event so that the count below belongs to this name alone.
        video.clear();
        const int frames = Hold(VideoHandler::YarnPlayAnim(name));
        EXPECT_NEAR(frames, 5 * 60, 2);
        // A single "missing" event stands in for the usual start and end pair.
        ASSERT_EQ(video.size(), 1u);
        EXPECT_EQ(video[0]["action"], "missing");
        EXPECT_FLOAT_EQ(Player().opacity, 0.0f);
        EXPECT_FALSE(VideoHandler::instance->playing);
    }
}

TEST_F(VideoHandlerTest, TheGavelEndsOnAnOpaqueBlackScreen) {
    const int frames = Hold(VideoHandler::YarnJudgeGavelFadeOut());
    EXPECT_NEAR(frames, 1.6 * 60, 3);
    EXPECT_FALSE(VideoHandler::instance->gavel);
    // The clip itself is hidden again by now, so what still covers the screen is the fader, and
    // the game state agrees with it.
    EXPECT_FLOAT_EQ(BlackScreenFader::instance->GetAlpha(), 1.0f);
    EXPECT_TRUE(GameStateHandler::instance->gameState.blackScreen);
    EXPECT_FLOAT_EQ(Player().opacity, 0.0f);
}

TEST_F(VideoHandlerTest, JudgeGavelWaitsForTheClip) {
    const int frames = Hold(VideoHandler::YarnJudgeGavel("Stern"));
    // The same 96 frames as playing the clip directly, so the command returns only after the clip
    // has ended.
    EXPECT_NEAR(frames, 1.6 * 60, 3);
    EXPECT_FALSE(VideoHandler::instance->gavel);
}

} // namespace
