/*
 * Measures cover fades in frames and checks what else they change: the colour, pointer blocking,
 * and the record of the black screen in the game state. Some tests start a fade as a sequence on
 * the cover; others compile a short script and let the dialogue runner carry out the fade command,
 * while an observer notes the frame in which the next line arrives. The scene is stepped by hand,
 * a sixtieth of a second at a time, so durations come out as exact frame counts. A started
 * sequence runs to its first wait at once, so a fade's first part happens before any step.
 */
#include "game/effects/FadeModule.h"
#include "engine/core/Scene.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"
#include "engine/services/Log.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/state/GameStateHandler.h"
#include "script/Compiler.h"

#include <gtest/gtest.h>

#include <array>

using namespace corvane;
using namespace corvane::game;

namespace {

constexpr double STEP = 1.0 / 60;

// Makes the in-memory variable store a component, so that it can sit on the dialogue object beside
// the runner; both bases are used as they are.
struct Storage : Component, script::MemoryVariableStorage {};

// Notes the frame in which each line of the script arrives.
struct LineFrames : DialogueObserver {
    // Must be set before a line arrives, since LineStarted dereferences it.
    Scene* scene = nullptr;
    // Text and frame number of each line in order of arrival. Nothing clears the list, so
    // FramesUntilAfter gives a useful reading once per test: a second call would find the first
    // line still there and not wait.
    std::vector<std::pair<std::string, int64_t>> lines;
    void LineStarted(const script::Line& line) override {
        lines.emplace_back(line.text, scene->FrameCount());
    }
};

struct FadeTest : ::testing::Test {
    Scene scene;
    DialogueRunner* runner = nullptr;
    LineFrames lines;

    void SetUp() override {
        lines.scene = &scene;
        Object* dialogue = scene.CreateObject("Dialogue");
        dialogue->AddComponent<Storage>();
        runner = dialogue->AddComponent<DialogueRunner>();
        runner->AddObserver(&lines);
        scene.Step(STEP); // commands run inside a frame, which has a duration
    }
    // The runner holds a pointer to lines, which is destroyed before the scene because it is
    // declared after it, so the observer has to be taken off first.
    void TearDown() override { runner->RemoveObserver(&lines); }

    // Builds a cover without a template and assigns its image by hand. The colour goes straight to
    // the image, so pointer blocking is not matched to the alpha until SetAlpha is called or a
    // fade ends. The cover has not had its first frame on return; a ScreenFader clears itself in
    // that frame.
    template <class Cover> Cover* MakeCover(const std::string& name, Colour colour) {
        Object* o = scene.CreateObject(name);
        o->AddComponent<RectTransform>();
        Image* image = o->AddComponent<Image>();
        image->SetColour(colour);
        Cover* cover = o->AddComponent<Cover>();
        cover->imageModule = image;
        return cover;
    }

    /// Runs `script` from its start node and returns how many frames pass before "After." arrives.
    int64_t FramesUntilAfter(const std::string& commands) {
        // The game's functions have to be in the library before the compiler receives it through
        // the options.
        script::Library library;
        ScriptBindings::AddFunctions(library);
        script::CompileOptions options;
        options.library = &library;
        auto result = script::Compile(
            {{"fade.yarn", "title: Start\n---\n" + commands + "\nAfter.\n===\n"}}, options);
        EXPECT_TRUE(result.Succeeded());
        runner->SetProject(result.project);
        // Taken before StartDialogue, which already runs the script up to its first wait, so a
        // command that finishes at once gives 0.
        const int64_t start = scene.FrameCount();
        runner->StartDialogue("Start");
        // Gives up after 600 frames, or 10 s, so a script that hangs ends in a failure and -1
        // instead of an endless loop.
        for (int i = 0; i < 600 && lines.lines.empty(); ++i)
            scene.Step(STEP);
        EXPECT_FALSE(lines.lines.empty()) << "the script never went on";
        return lines.lines.empty() ? -1 : lines.lines.front().second - start;
    }

    static Image* ImageOf(FadeModule* cover) { return cover->imageModule.Get(); }
};

TEST_F(FadeTest, AFadeLastsOneOverItsSpeedInWholeFrames) {
    struct Case {
        float speed;
        int frames;
    };
    // Each frame moves the alpha by speed / 60, so a full fade takes 60 / speed frames, rounded
    // up: 60 / 1.5 = 40, and 60 / 0.7 = 85.7 gives 86.
    for (Case c : {Case{2, 30}, Case{1.5f, 40}, Case{1, 60}, Case{3, 20}, Case{0.7f, 86}}) {
        FadeModule* cover = MakeCover<FadeModule>("Cover", {0, 0, 0, 0});
        SequenceHandle fade = cover->StartSequence(cover->Fade(1, {0, 0, 0, 1}, c.speed));
        int frames = 0;
        while (fade.IsRunning() && frames < 1000) {
            scene.Step(STEP);
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << "speed " << c.speed;
        EXPECT_EQ(cover->GetAlpha(), 1.0f);
        Object::DestroyImmediate(cover->GetObject());
    }
}

TEST_F(FadeTest, TheAlphaMovesLinearlyFromTheFrameTheFadeStartsIn) {
    FadeModule* cover = MakeCover<FadeModule>("Cover", {0, 0, 0, 0});
    // At speed 2 one part is 2 / 60 = 1/30. Starting the sequence takes one part and the 14 steps
    // take 14 more, which makes 15/30 = 0.5.
    cover->StartSequence(cover->Fade(1, {0, 0, 0, 1}, 2));
    EXPECT_NEAR(cover->GetAlpha(), 1.0 / 30, 1e-5) << "the first step is taken at once";
    for (int i = 0; i < 14; ++i)
        scene.Step(STEP);
    EXPECT_NEAR(cover->GetAlpha(), 0.5, 1e-4);
}

TEST_F(FadeTest, FadeOutHoldsTheScriptForHalfASecondAtSpeedTwo) {
    ScreenFader* fader = MakeCover<ScreenFader>("Screen Fader", {0, 0, 0, 0});
    EXPECT_EQ(FramesUntilAfter("<<FadeOut 2>>"), 30);
    EXPECT_EQ(ImageOf(fader)->GetColour(), (Colour{0, 0, 0, 1}));
}

TEST_F(FadeTest, WhiteFadeInTurnsABlackCoverWhiteAtOnceThenClearsIt) {
    ScreenFader* fader = MakeCover<ScreenFader>("Screen Fader", {0, 0, 0, 1});
    scene.Step(STEP); // its first frame makes the fader transparent; cover it again
    // SetAlpha also switches pointer blocking on, which the fade has to undo by its end.
    fader->SetAlpha(1);
    ASSERT_TRUE(ImageOf(fader)->RaycastTarget());
    // White replaces black in the first part, together with the first drop of the alpha to 1 -
    // 1/30, about 0.967. No step has run yet, so a black frame can't show in between.
    SequenceHandle fade = fader->StartSequence(FadeModule::YarnWhiteFadeIn(2));
    const Colour first = ImageOf(fader)->GetColour();
    EXPECT_EQ((std::array{first.r, first.g, first.b}), (std::array{1.0f, 1.0f, 1.0f}));
    EXPECT_NEAR(first.a, 1 - 1.0 / 30, 1e-5);
    for (int i = 0; i < 30; ++i)
        scene.Step(STEP);
    EXPECT_FALSE(fade.IsRunning());
    EXPECT_EQ(ImageOf(fader)->GetColour(), (Colour{1, 1, 1, 0}));
    EXPECT_FALSE(ImageOf(fader)->RaycastTarget());
}

TEST_F(FadeTest, FadingInACoverThatIsAlreadyClearStillTakesTheFullTime) {
    MakeCover<ScreenFader>("Screen Fader", {0, 0, 0, 0});
    // The duration follows from the speed and not from the distance: the alpha is 0 already, yet
    // 60 / 1.5 = 40 frames pass before the script goes on.
    EXPECT_EQ(FramesUntilAfter("<<FadeIn 1.5>>"), 40);
    EXPECT_FALSE(ImageOf(ScreenFader::instance.Get())->RaycastTarget());
}

TEST_F(FadeTest, PointerBlockingChangesOnlyWhenTheFadeEnds) {
    FadeModule* cover = MakeCover<FadeModule>("Cover", {0, 0, 0, 0});
    // Brings pointer blocking into line with the clear image, as the loop below expects it to be
    // off.
    cover->SetAlpha(0);
    SequenceHandle out = cover->StartSequence(cover->Fade(1, {0, 0, 0, 1}, 2));
    // The part taken at the start and these 29 steps make 30 parts of 1/30, so the alpha is full
    // while the sequence still has one frame to go. Blocking changes in that last frame.
    for (int i = 0; i < 29; ++i) {
        EXPECT_FALSE(ImageOf(cover)->RaycastTarget()) << "frame " << i;
        scene.Step(STEP);
    }
    EXPECT_EQ(cover->GetAlpha(), 1.0f)
        << "fully up on the last frame, still letting clicks through";
    EXPECT_FALSE(ImageOf(cover)->RaycastTarget());
    scene.Step(STEP);
    EXPECT_FALSE(out.IsRunning());
    EXPECT_TRUE(ImageOf(cover)->RaycastTarget());

    SequenceHandle in = cover->StartSequence(cover->Fade(0, {0, 0, 0, 1}, 2));
    for (int i = 0; i < 29; ++i)
        scene.Step(STEP);
    EXPECT_EQ(cover->GetAlpha(), 0.0f);
    EXPECT_TRUE(ImageOf(cover)->RaycastTarget()) << "a fade in keeps blocking until it ends";
    scene.Step(STEP);
    EXPECT_FALSE(ImageOf(cover)->RaycastTarget());
}

TEST_F(FadeTest, SetColourKeepsTheCoversAlphaAndSetAlphaDecidesBlocking) {
    FadeModule* cover = MakeCover<FadeModule>("Cover", {0, 0, 0, 0.8f});
    // The alpha of 0.3 passed here is ignored; the image keeps its 0.8.
    cover->SetColour({0.2f, 0.4f, 0.6f, 0.3f});
    EXPECT_EQ(ImageOf(cover)->GetColour(), (Colour{0.2f, 0.4f, 0.6f, 0.8f}));
    // Blocking depends on the alpha being above 0, not on how visible the cover is, so 0.01 is
    // enough.
    cover->SetAlpha(0.01f);
    EXPECT_TRUE(ImageOf(cover)->RaycastTarget());
    EXPECT_EQ(ImageOf(cover)->GetColour(), (Colour{0.2f, 0.4f, 0.6f, 0.01f}));
    cover->SetAlpha(0);
    EXPECT_FALSE(ImageOf(cover)->RaycastTarget());
}

TEST_F(FadeTest, TheScreenFaderStartsClearAndTheOtherCoversKeepTheirAuthoredAlpha) {
    ScreenFader* screen = MakeCover<ScreenFader>("Screen Fader", {0, 0, 0, 1});
    BlackScreenFader* black = MakeCover<BlackScreenFader>("Black Screen", {0, 0, 0, 1});
    CharacterFocusFade* focus = MakeCover<CharacterFocusFade>("Focus", {0, 0, 0, 0.4f});
    // The covers do their first-frame work here. The screen fader alone drops its authored alpha
    // of 1; the other two keep 1 and 0.4.
    scene.Step(STEP);
    EXPECT_EQ(screen->GetAlpha(), 0.0f);
    EXPECT_FALSE(ImageOf(screen)->RaycastTarget());
    EXPECT_EQ(black->GetAlpha(), 1.0f);
    EXPECT_EQ(focus->GetAlpha(), 0.4f);
    EXPECT_EQ(ScreenFader::instance.Get(), screen);
    EXPECT_EQ(BlackScreenFader::instance.Get(), black);
    EXPECT_EQ(CharacterFocusFade::instance.Get(), focus);
}

TEST_F(FadeTest, BlackFadesActOnTheBlackScreenAndLeaveTheScreenFaderAlone) {
    ScreenFader* screen = MakeCover<ScreenFader>("Screen Fader", {0, 0, 0, 0});
    BlackScreenFader* black = MakeCover<BlackScreenFader>("Black Screen", {0, 0, 0, 0});
    // 60 / 4 = 15 frames. Both covers start clear, so a command that reached the wrong one would
    // show in the alphas below.
    EXPECT_EQ(FramesUntilAfter("<<BlackFadeOut 4>>"), 15);
    EXPECT_EQ(black->GetAlpha(), 1.0f);
    EXPECT_EQ(screen->GetAlpha(), 0.0f);
}

TEST_F(FadeTest, AFadeOfSpeedZeroOrLessReachesItsTargetAtOnce) {
    FadeModule* cover = MakeCover<FadeModule>("Cover", {1, 1, 1, 0});
    // A part of speed / 60 would be zero here and would point away from the target for a negative
    // speed, so the fade jumps to its end inside StartSequence. The white image turns black as
    // well, because the colour passed to Fade is applied even then.
    SequenceHandle fade = cover->StartSequence(cover->Fade(1, {0, 0, 0, 1}, 0));
    EXPECT_FALSE(fade.IsRunning());
    EXPECT_EQ(ImageOf(cover)->GetColour(), (Colour{0, 0, 0, 1}));
    EXPECT_TRUE(ImageOf(cover)->RaycastTarget());

    ScreenFader* fader = MakeCover<ScreenFader>("Screen Fader", {0, 0, 0, 1});
    // A result of 0 means that no frame was stepped, so the clear alpha comes from the command and
    // not from the fader's own first frame.
    EXPECT_EQ(FramesUntilAfter("<<FadeIn -1>>"), 0);
    EXPECT_EQ(fader->GetAlpha(), 0.0f);
}

TEST_F(FadeTest, AFadeCommandWithoutItsCoverGoesOnAtOnce) {
    // The missing cover is logged once, so without the reset an earlier test could have used up
    // the message.
    Log::ResetOnce();
    LogCapture log;
    EXPECT_EQ(FramesUntilAfter("<<FadeOut 2>>"), 0);
    EXPECT_TRUE(log.Contains("screen fader"));
}

TEST_F(FadeTest, AFadeWhoseCoverIsDestroyedEndsWithoutTouchingIt) {
    MakeCover<ScreenFader>("Screen Fader", {0, 0, 0, 0});
    script::Library library;
    ScriptBindings::AddFunctions(library);
    script::CompileOptions options;
    options.library = &library;
    auto result =
        script::Compile({{"f.yarn", "title: Start\n---\n<<FadeOut 1>>\nAfter.\n===\n"}}, options);
    ASSERT_TRUE(result.Succeeded());
    runner->SetProject(result.project);
    // Driven by hand because FramesUntilAfter leaves no chance to destroy the cover midway. The
    // fade would last 60 frames, so a line that arrives within these four steps shows that it
    // ended early.
    runner->StartDialogue("Start");
    scene.Step(STEP);
    Object::Destroy(ScreenFader::instance->GetObject());
    for (int i = 0; i < 3; ++i)
        scene.Step(STEP);
    ASSERT_EQ(lines.lines.size(), 1u);
}

// Adds a game state to the fade fixture, so that tests can compare what the black screen shows
// with what is recorded about it.
struct BlackScreenTest : FadeTest {
    GameStateHandler* handler = nullptr;
    BlackScreenFader* black = nullptr;
    void SetUp() override {
        // The base has to run first, as it prepares the runner and steps the scene. The handler
        // and the cover are made after that step, so neither has had a frame when a test begins.
        FadeTest::SetUp();
        handler = scene.CreateObject("State")->AddComponent<GameStateHandler>();
        black = MakeCover<BlackScreenFader>("Black Screen", {0, 0, 0, 0});
    }
    bool Recorded() const { return handler->gameState.blackScreen; }
};

TEST_F(BlackScreenTest, SettingItsAlphaRecordsWhetherItCoversTheScreen) {
    black->SetAlpha(0.01f);
    EXPECT_TRUE(Recorded());
    black->SetAlpha(0);
    EXPECT_FALSE(Recorded());
}

TEST_F(BlackScreenTest, BlackFadeOutRecordsTheBlackScreenBeforeTheFadesFirstFrame) {
    script::Library library;
    ScriptBindings::AddFunctions(library);
    script::CompileOptions options;
    options.library = &library;
    auto result = script::Compile(
        {{"b.yarn",
          "title: Start\n---\n<<BlackFadeOut 2>>\nDark.\n<<BlackFadeIn 2>>\nLight.\n===\n"}},
        options);
    ASSERT_TRUE(result.Succeeded());
    runner->SetProject(result.project);
    runner->StartDialogue("Start");
    // No step has run since the start, so the record is set while the alpha is still near 1/30.
    EXPECT_TRUE(Recorded());
    EXPECT_LT(black->GetAlpha(), 0.1f);
    for (int i = 0; i < 30; ++i)
        scene.Step(STEP);
    // Just "Dark." has arrived after the 30 frames of the first fade; "Light." comes after the
    // second one.
    ASSERT_EQ(lines.lines.size(), 1u);
}

TEST_F(BlackScreenTest, BlackFadeInClearsTheRecordAtOnce) {
    black->SetAlpha(1);
    SequenceHandle fade = black->StartSequence(FadeModule::YarnBlackFadeIn(2));
    // The record is cleared when the fade in begins, although the cover is still at about 0.967.
    EXPECT_FALSE(Recorded());
    EXPECT_GT(black->GetAlpha(), 0.9f);
    for (int i = 0; i < 30; ++i)
        scene.Step(STEP);
    EXPECT_FALSE(fade.IsRunning());
    EXPECT_EQ(black->GetAlpha(), 0.0f);
}

TEST_F(BlackScreenTest, AFadeStartedByOtherCodeLeavesTheRecordAlone) {
    // Fade itself does not write the record; SetAlpha and the black fade commands do. The cover
    // therefore ends at full alpha with the record still false.
    SequenceHandle fade = black->StartSequence(black->Fade(1, {0, 0, 0, 1}, 2));
    for (int i = 0; i < 30; ++i)
        scene.Step(STEP);
    EXPECT_EQ(black->GetAlpha(), 1.0f);
    EXPECT_FALSE(Recorded());
}

} // namespace
