/*
 * Checks the screen shaker's timing and height by stepping a bare scene at 60 frames a second. A
 * shake moves the rect along amplitude * sin(phase * period); when its time is up the rect eases
 * straight back to zero, while the phase keeps its value for the next shake. Shakes are started
 * through the static script command or directly, and the last test runs a compiled dialogue script
 * to see that the command does not hold it up.
 */
#include "engine/core/Scene.h"
#include "engine/gui/RectTransform.h"
#include "game/GameEvents.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/effects/ScreenShaker.h"
#include "script/Compiler.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvane;
using namespace corvane::game;

namespace {

constexpr double STEP = 1.0 / 60;

struct ShakeTest : ::testing::Test {
    Scene scene;
    ScreenShaker* shaker = nullptr;
    RectTransform* rect = nullptr;

    void SetUp() override {
        Object* stage = scene.CreateObject("Stage Root");
        rect = stage->AddComponent<RectTransform>();
        shaker = stage->AddComponent<ScreenShaker>();
        // One unit of easing back per frame at 60 frames a second.
        shaker->period = 6;
        shaker->amplitude = 10;
        shaker->defaultShakeTime = 0.5f;
        scene.Step(STEP);
    }

    float Y() const { return rect->AnchoredPosition().y; }

    /// Frames stepped until the shaker stops shaking (at most `limit`).
    int FramesWhileShaking(int limit = 600) {
        int frames = 0;
        while (shaker->shaking && frames < limit) {
            scene.Step(STEP);
            ++frames;
        }
        return frames;
    }
};

TEST_F(ShakeTest, ShakeScreenShakesForItsDefaultTimeThenEasesBackToRest) {
    ASSERT_EQ(ScreenShaker::instance.Get(), shaker);
    ScreenShaker::YarnShakeScreen();
    EXPECT_TRUE(shaker->shaking);
    EXPECT_EQ(FramesWhileShaking(), 30);
    EXPECT_NEAR(shaker->Phase(), 0.5, 1e-5) << "every frame of the half second moved the phase on";
    // The height uses the phase from before that frame's advance: after 30 frames the phase is
    // 30/60, but the last height came from 29/60, so it is 10 * sin(2.9), about 2.39.
    EXPECT_NEAR(Y(), 10 * std::sin(29.0 / 60 * 6), 1e-4) << "the last shaken frame's height";
    EXPECT_EQ(rect->AnchoredPosition().x, 0.0f);

    // Straight back to rest at amplitude × period units a second, stopping exactly there.
    float before = Y();
    int frames = 0;
    while (Y() != 0 && frames < 100) {
        scene.Step(STEP);
        ++frames;
        if (Y() != 0) {
            EXPECT_NEAR(before - Y(), 1.0f, 1e-4);
        }
        before = Y();
    }
    // About 2.39 units at 1 unit a frame take 3 frames: 1.39, 0.39, then a shorter last step that
    // lands on exactly 0.
    EXPECT_EQ(frames, int(std::ceil(10 * std::sin(29.0f / 60 * 6))));
    EXPECT_NEAR(shaker->Phase(), 0.5, 1e-5) << "the phase stands still at rest";
    scene.Step(STEP);
    EXPECT_EQ(Y(), 0.0f);
}

TEST_F(ShakeTest, ALaterShakeEndsWhenTheFirstOneEnds) {
    ScreenShaker::YarnShakeScreen();
    for (int i = 0; i < 18; ++i)
        scene.Step(STEP);
    ScreenShaker::YarnShakeScreen();
    // 18 of the first shake's 30 frames have passed, which leaves 12. The second shake's time
    // would run out at frame 48; the 40 steps below go on to frame 70 and so past that end.
    EXPECT_EQ(FramesWhileShaking(), 12) << "0.5 s after the first, not after the second";
    for (int i = 0; i < 40; ++i)
        scene.Step(STEP);
    EXPECT_FALSE(shaker->shaking) << "the second one's end changes nothing";
}

TEST_F(ShakeTest, ANewShakeGoesOnFromThePhaseWhereTheLastStopped) {
    shaker->ShakeOnce(0.25f);
    EXPECT_EQ(FramesWhileShaking(), 15);
    for (int i = 0; i < 30; ++i)
        scene.Step(STEP);
    ASSERT_EQ(Y(), 0.0f);
    shaker->ShakeOnce(0);
    scene.Step(STEP);
    // The phase stopped at 15/60 = 0.25, so the first new frame gives 10 * sin(1.5), about 9.97.
    // That frame is one of the 30 of a default shake, hence the 29 below.
    EXPECT_NEAR(Y(), 10 * std::sin(0.25 * 6), 1e-4) << "not from the rest position";
    EXPECT_EQ(FramesWhileShaking(), 29) << "ShakeOnce(0) shakes for the default time";
}

TEST_F(ShakeTest, EveryShakeIsReportedWithItsTime) {
    std::vector<nlohmann::json> shakes;
    int id = GameEvents::AddListener([&](std::string_view kind, const nlohmann::json& fields) {
        if (kind == "shake")
            shakes.push_back(fields);
    });
    shaker->ShakeOnce(0);
    shaker->ShakeOnce(0.2f);
    GameEvents::RemoveListener(id);
    ASSERT_EQ(shakes.size(), 2u);
    EXPECT_EQ(shakes[0]["name"], "Stage Root");
    EXPECT_FLOAT_EQ(shakes[0]["seconds"].get<float>(), 0.5f);
    EXPECT_FLOAT_EQ(shakes[1]["seconds"].get<float>(), 0.2f);
}

struct Storage : Component, script::MemoryVariableStorage {};

// Notes the scene's frame number at which each line starts; `scene` has to be set before the
// dialogue runs.
struct Lines : DialogueObserver {
    Scene* scene = nullptr;
    std::vector<int64_t> frames;
    void LineStarted(const script::Line&) override { frames.push_back(scene->FrameCount()); }
};

TEST_F(ShakeTest, TheShakeScreenCommandLetsTheScriptGoOnAtOnce) {
    Lines lines;
    lines.scene = &scene;
    Object* o = scene.CreateObject("Dialogue");
    o->AddComponent<Storage>();
    auto* runner = o->AddComponent<DialogueRunner>();
    runner->AddObserver(&lines);
    scene.Step(STEP);

    script::Library library;
    ScriptBindings::AddFunctions(library);
    script::CompileOptions options;
    options.library = &library;
    auto result = script::Compile(
        {{"shake.yarn", "title: Start\n---\n<<ShakeScreen>>\nAfter.\n===\n"}}, options);
    ASSERT_TRUE(result.Succeeded());
    runner->SetProject(result.project);
    const int64_t start = scene.FrameCount();
    runner->StartDialogue("Start");
    // Ten steps are fewer than the 30 frames of a shake, so a command that waited for its end
    // would leave the list empty.
    for (int i = 0; i < 10 && lines.frames.empty(); ++i)
        scene.Step(STEP);
    // `lines` is local while the runner lives on in the fixture's scene, so it must be
    // unregistered before the test returns.
    runner->RemoveObserver(&lines);
    ASSERT_EQ(lines.frames.size(), 1u);
    EXPECT_EQ(lines.frames[0] - start, 0);
    EXPECT_TRUE(shaker->shaking);
}

} // namespace
