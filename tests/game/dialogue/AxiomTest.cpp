/*
 * Checks the small helpers scripts and game code rely on, the commands that hold a script, and the
 * flags of the automated tester. Script commands are compiled into a short dialogue and timed by
 * the frame in which the line after them arrives. The return to the title and the tester need a
 * whole engine, because both are judged by what happens across a scene reload. Tester flags are
 * static and outlive a scene, so tests that force them put them back.
 */
#include "game/support/FxTestSupport.h"

#include "engine/gui/Image.h"
#include "engine/services/Log.h"
#include "game/dialogue/AutomatedTester.h"
#include "game/dialogue/Axiom.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/effects/FadeModule.h"
#include "script/Compiler.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::game;

namespace {

constexpr double STEP = 1.0 / 60;

TEST(AxiomTest, SineLerpEasesFromZeroToOneWithFlatEnds) {
    struct Case {
        float t, value;
    };
    // The curve is half of one minus the cosine of t times pi: at 0.25 that is (1 - 0.7071068) / 2
    // = 0.1464466, and 0.75 mirrors it.
    for (Case c : {Case{0, 0}, Case{0.25f, 0.1464466f}, Case{0.5f, 0.5f}, Case{0.75f, 0.8535534f},
                   Case{1, 1}})
        EXPECT_NEAR(Axiom::SineLerp(c.t), c.value, 1e-6) << "t = " << c.t;
    // A straight line would give 0.01 here; the curve gives about 0.00025.
    EXPECT_LT(Axiom::SineLerp(0.01f), 0.0003f) << "flat at the start";
    EXPECT_GT(Axiom::SineLerp(0.99f), 0.9997f) << "flat at the end";
}

TEST(AxiomTest, ParseResourcePathKeepsWhatFollowsTheFirstResourcesFolder) {
    struct Case {
        const char* path;
        const char* resource;
    };
    // A path without a Resources folder, or with nothing after it, keeps its folders. The ending
    // is cut at the first dot, not the last, so "Sounds.v2/Gavel.wav" is left as "Sounds". With
    // two Resources folders the second stays in the result.
    for (Case c : {Case{"Assets/Art/Resources/Characters/Maid.png", "Characters/Maid"},
                   Case{"Characters/Maid.png", "Characters/Maid"},
                   Case{"Assets/Resources", "Assets/Resources"},
                   Case{"Assets/Resources/Sounds.v2/Gavel.wav", "Sounds"},
                   Case{"A/Resources/B/Resources/C.ogg", "B/Resources/C"}})
        EXPECT_EQ(Axiom::ParseResourcePath(c.path), c.resource) << c.path;
}

TEST(AxiomTest, FrameDroppingMeansUnderFiveFramesASecond) {
    Scene scene;
    EXPECT_FALSE(Axiom::FrameDropping()) << "before the first frame";
    // 0.1 s is ten frames a second and passes; the 0.25 s below is four, under the limit of five.
    scene.Step(0.1);
    EXPECT_FALSE(Axiom::FrameDropping());
    scene.Step(0.25);
    EXPECT_TRUE(Axiom::FrameDropping());
}

struct Storage : Component, script::MemoryVariableStorage {};

// Notes the scene's frame number at each line. The scene must be set before a line arrives, which
// SetUp does first.
struct LineFrames : DialogueObserver {
    Scene* scene = nullptr;
    std::vector<int64_t> frames;
    void LineStarted(const script::Line&) override { frames.push_back(scene->FrameCount()); }
};

struct AxiomScriptTest : ::testing::Test {
    Scene scene;
    DialogueRunner* runner = nullptr;
    LineFrames lines;

    void SetUp() override {
        lines.scene = &scene;
        Object* o = scene.CreateObject("Dialogue");
        o->AddComponent<Axiom>();
        o->AddComponent<Storage>();
        runner = o->AddComponent<DialogueRunner>();
        runner->AddObserver(&lines);
        scene.Step(STEP);
    }
    void TearDown() override { runner->RemoveObserver(&lines); }

    /// Frames from the start of `commands` until the line after them arrives.
    int64_t FramesUntilLine(const std::string& commands) {
        // The recorded frames are not cleared here, so a test can call this once; a second call
        // would find the first call's line.
        script::Library library;
        ScriptBindings::AddFunctions(library);
        script::CompileOptions options;
        options.library = &library;
        auto result = script::Compile(
            {{"a.yarn", "title: Start\n---\n" + commands + "\nAfter.\n===\n"}}, options);
        EXPECT_TRUE(result.Succeeded());
        runner->SetProject(result.project);
        // Read before the dialogue starts, so a line that arrives within the start call counts as
        // zero frames.
        const int64_t start = scene.FrameCount();
        runner->StartDialogue("Start");
        // The limit keeps a script that never goes on from hanging the test; the result is then
        // -1.
        for (int i = 0; i < 1000 && lines.frames.empty(); ++i)
            scene.Step(STEP);
        EXPECT_FALSE(lines.frames.empty());
        return lines.frames.empty() ? -1 : lines.frames.front() - start;
    }
};

TEST_F(AxiomScriptTest, WaitHoldsTheScriptForExactlyItsSeconds) {
    EXPECT_EQ(AxiomScriptTest::FramesUntilLine("<<Wait 1>>"), 60);
}

TEST_F(AxiomScriptTest, WaitOfHalfASecondHoldsThirtyFrames) {
    EXPECT_EQ(FramesUntilLine("<<Wait 0.5>>"), 30);
}

TEST_F(AxiomScriptTest, WaitOfZeroGoesOnInTheNextFrame) {
    // Even an empty wait gives up the current frame, unlike a command that does not wait, which
    // counts 0 below.
    EXPECT_EQ(FramesUntilLine("<<Wait 0>>"), 1);
}

TEST_F(AxiomScriptTest, ConsoleWritesItsMessageToTheDebugLogAndGoesOn) {
    LogCapture log;
    EXPECT_EQ(FramesUntilLine("<<Console \"checkpoint reached\">>\n<<SetDialogueActive true>>"), 0);
    EXPECT_TRUE(log.Contains("checkpoint reached"));
}

TEST(AxiomEngineTest, ReturnToTitleFadesTheScreenToBlackThenReloadsTheScene) {
    fxtest::FxWorld world(R"({"name": "Main", "children": [
        {"name": "Axiom", "components": [{"type": "Axiom"}]},
        {"name": "Screen Fader", "components": [
            {"type": "RectTransform"}, {"type": "Image", "colour": [0, 0, 0, 0]},
            {"type": "ScreenFader", "imageModule": "."}]}]})");
    Engine& engine = world.Start();
    world.Step();
    // Held as a reference so that the test can see the old scene's fader die with the reload.
    Ref<ScreenFader> fader = ScreenFader::instance;
    engine.GetScene().StartSequence(Axiom::YarnReturnToTitle());
    // After 29 frames the screen is already fully black but the scene is still the first one; the
    // reload comes with frame 30, so it is never seen uncovered.
    world.Step(29);
    EXPECT_EQ(engine.SceneLoads(), 1);
    EXPECT_EQ(fader->GetAlpha(), 1.0f);
    world.Step();
    EXPECT_EQ(engine.SceneLoads(), 2) << "reloaded once the fade has ended";
    EXPECT_FALSE(fader);
    ASSERT_TRUE(ScreenFader::instance);
    world.Step();
    EXPECT_EQ(ScreenFader::instance->GetAlpha(), 0.0f) << "a new scene starts clear";
    world.Step(60);
    EXPECT_EQ(engine.SceneLoads(), 2);
}

TEST(AutomatedTesterTest, FlagsComeFromTheTemplateOrAreForcedForTheWholeRun) {
    fxtest::FxWorld world(R"({"name": "Main", "components": [
        {"type": "AutomatedTester", "goFast": true,
         "episodeTesters": [{"locationOrder": ["Hall", "Garden"]}]}]})");
    Engine& engine = world.Start();
    ASSERT_TRUE(AutomatedTester::instance);
    EXPECT_FALSE(AutomatedTester::AutoTestOn());
    EXPECT_TRUE(AutomatedTester::FastModeOn());
    EXPECT_EQ(AutomatedTester::instance->episodeTesters.at(0).locationOrder,
              (std::vector<std::string>{"Hall", "Garden"}));

    // The first flag forces the automated test and takes effect on the living tester at once. The
    // second is false, which does not switch off the template's goFast, as the check after the
    // reload shows.
    AutomatedTester::ForceFlags(true, false);
    EXPECT_TRUE(AutomatedTester::instance->autoTestEnabled);
    engine.RequestReload();
    world.Step();
    EXPECT_EQ(engine.SceneLoads(), 2);
    EXPECT_TRUE(AutomatedTester::instance->autoTestEnabled) << "forced flags outlive a reload";
    EXPECT_TRUE(AutomatedTester::instance->goFast);
    // Lifting the force shows after a reload, when the new tester takes its flags from the
    // template again.
    AutomatedTester::ForceFlags(false, false);
    engine.RequestReload();
    world.Step();
    EXPECT_FALSE(AutomatedTester::AutoTestOn());
}

TEST(AutomatedTesterTest, WithoutATesterTheModesAreOffUnlessForced) {
    Scene scene;
    // The pointer is static and could still be set by an earlier test, so it is cleared to stand
    // for a scene without a tester.
    AutomatedTester::instance = nullptr;
    EXPECT_FALSE(AutomatedTester::AutoTestOn());
    EXPECT_FALSE(AutomatedTester::FastModeOn());
    AutomatedTester::ForceFlags(true, true);
    EXPECT_TRUE(AutomatedTester::AutoTestOn());
    EXPECT_TRUE(AutomatedTester::FastModeOn());
    // Forced flags last for the whole process, so they are lifted for the tests that follow.
    AutomatedTester::ForceFlags(false, false);
}

} // namespace
