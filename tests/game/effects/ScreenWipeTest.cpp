/*
 * Checks the screen wipe in a small simulated world whose fixed step makes each slide an exact
 * number of frames. The fixture registers two clips and the sound library that names them, starts
 * the world and picks up the panel. The tests then start the wipe's sequences and count steps
 * until the handle stops running. Sounds are read from the audio's record of played clips, and the
 * panel's removal from a reference that turns false.
 */
#include "game/support/FxTestSupport.h"

#include "game/GameEvents.h"
#include "game/effects/ScreenWipe.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace corvane;
using namespace corvane::game;
using corvane::fxtest::FxWorld;

namespace {

// 100 units a frame at the fixed step of 1/60 s.
const char* WIPE_SCENE = R"({"name": "Main", "children": [
  {"name": "SFX", "components": [{"type": "SFXHandler", "soundLibrary": "Libraries/Sounds"}]},
  {"name": "Screen Wipe", "position": [0, 7, 3], "components": [
      {"type": "RectTransform"},
      {"type": "ScreenWipe", "wipeSpeed": 6000, "rightX": 2000, "leftX": -1500}]}]})";

struct ScreenWipeTest : ::testing::Test {
    FxWorld world{WIPE_SCENE};
    ScreenWipe* wipe = nullptr;
    Object* panel = nullptr;

    void SetUp() override {
        world.Clip("Sounds/Whoosh.wav", 0.2);
        world.Clip("Sounds/Swish.wav", 0.2);
        // The values name the clips without their extension: "Sounds/Whoosh" stands for the
        // "Sounds/Whoosh.wav" registered above.
        world.Resource("Libraries/Sounds.json", R"({"sounds": [
            {"key": "Screen Wipe", "value": "Sounds/Whoosh"},
            {"key": "Screen Wipe 2", "value": "Sounds/Swish"}]})");
        world.Start();
        world.Step();
        panel = world.scene().Find("Main/Screen Wipe");
        ASSERT_TRUE(panel);
        wipe = panel->GetComponent<ScreenWipe>();
    }

    /// Starts `sequence` and returns the frames until it ends.
    int FramesOf(Sequence sequence) {
        SequenceHandle running = world.scene().StartSequence(std::move(sequence));
        int frames = 0;
        // The cap of 500 frames turns a sequence that does not end into a failed count instead of
        // a hang.
        while (running.IsRunning() && frames < 500) {
            world.Step();
            ++frames;
        }
        return frames;
    }
    std::vector<std::string> Heard() {
        std::vector<std::string> names;
        for (const PlayedClip& p : world.audio().Played())
            names.push_back(std::filesystem::path(p.path).stem().string());
        return names;
    }
};

TEST_F(ScreenWipeTest,
       WipeInStartsAtTheRightEdgeWithBothSoundsAndEndsAFrameAfterReachingTheMiddle) {
    SequenceHandle running = world.scene().StartSequence(wipe->WipeIn());
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Whoosh", "Swish"})) << "together, at once";
    EXPECT_FLOAT_EQ(panel->localPosition.x, 1900) << "the first step is taken at once";
    int frames = 0;
    while (running.IsRunning() && frames < 500) {
        world.Step();
        ++frames;
        // Starting already took the first step to 1900, so 19 more steps of 100 give 2000 - 20 *
        // 100 = 0. The sequence needs two further frames to end.
        if (frames == 19) {
            EXPECT_EQ(panel->localPosition.x, 0.0f) << "twenty steps of 100";
        }
    }
    EXPECT_EQ(frames, 21) << "one frame resting on the middle";
    EXPECT_EQ(panel->localPosition, (Vec3{0, 7, 3})) << "height and depth kept";
    EXPECT_EQ(Heard().size(), 2u);
}

TEST_F(ScreenWipeTest, WipeOutSlidesToTheLeftEdgeThenRemovesTheWipe) {
    std::vector<std::string> actions;
    int id = GameEvents::AddListener([&](std::string_view kind, const nlohmann::json& fields) {
        if (kind == "wipe")
            actions.push_back(fields["action"]);
    });
    // The raw pointer cannot tell that the object is gone, so a Ref taken beforehand does.
    Ref<Object> alive(panel);
    EXPECT_EQ(FramesOf(wipe->WipeOut()), 16) << "15 steps of 100, then one frame at the edge";
    GameEvents::RemoveListener(id);
    EXPECT_FALSE(alive) << "destroyed at the end of the frame the wipe ended in";
    EXPECT_EQ(actions, (std::vector<std::string>{"out"}));
    EXPECT_TRUE(Heard().empty()) << "only the way in sounds";
}

TEST_F(ScreenWipeTest, APanelWithinATenthOfAUnitSnapsToItsTargetAndEndsAfterOneFrame) {
    panel->localPosition.x = 0.05f;
    EXPECT_EQ(FramesOf(wipe->MoveToPos(0)), 1);
    EXPECT_EQ(panel->localPosition.x, 0.0f);
}

TEST_F(ScreenWipeTest, AWipeDestroyedMidSlideEndsItsSequence) {
    SequenceHandle running = world.scene().StartSequence(wipe->WipeIn());
    world.Step(5);
    // Destroyed at once and not at the end of a frame, so the next step meets a sequence whose
    // panel is gone; it has to end there.
    Object::DestroyImmediate(panel);
    world.Step();
    EXPECT_FALSE(running.IsRunning());
}

} // namespace
