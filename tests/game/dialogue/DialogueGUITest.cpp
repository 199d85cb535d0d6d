/*
 * Plays short compiled scripts through a DialogueGUI and checks in which frame the text completes
 * and the line ends, and what the box shows meanwhile. The fixture wires a runner and the GUI's
 * texts into a scene; Play starts a script and Run steps the scene at 60 frames a second. Timeline
 * notes the frame numbers, which the tests compare with the frame the script started in. Tests
 * with key presses make their own InputDevices current and clear that again at their end. The last
 * two tests need no dialogue and build what they use themselves.
 */
#include "game/dialogue/DialogueGUI.h"

#include "engine/core/Scene.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "engine/input/InputDevices.h"
#include "engine/runtime/Engine.h"
#include "game/GameEvents.h"
#include "game/dialogue/AutomatedTester.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/dialogue/LineTags.h"
#include "game/dialogue/SeenLines.h"
#include "game/gui/GUILoader.h"
#include "game/input/InputController.h"
#include "script/Compiler.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <unistd.h>

using namespace corvane;
using namespace corvane::game;

namespace {

// Joins a variable store to Component, so that it can sit on the runner's object; the values live
// in memory and go with the scene.
struct Storage : Component, script::MemoryVariableStorage {};

// Frames at which lines completed their text and ended, as the transcript sees them.
struct Timeline : DialogueObserver {
    // Has to be set before the first event arrives, as both callbacks read the frame count through
    // it.
    Scene* scene = nullptr;
    std::vector<int64_t> completed, ended;
    std::vector<std::string> texts;
    int listener = 0;
    Timeline() {
        listener = GameEvents::AddListener([this](std::string_view kind, const nlohmann::json&) {
            if (kind == "line-completed")
                completed.push_back(scene->FrameCount());
        });
    }
    // The listener captured this object, so it must be taken out before the object is gone.
    ~Timeline() override { GameEvents::RemoveListener(listener); }
    void LineEnded(const script::Line& line) override {
        ended.push_back(scene->FrameCount());
        texts.push_back(line.text);
    }
};

struct DialogueGUITest : ::testing::Test {
    Timeline timeline; // outlives the scene, which still reports while it is taken down
    Scene scene;
    DialogueRunner* runner = nullptr;
    DialogueGUI* gui = nullptr;
    Text* text = nullptr;
    Text* nameplate = nullptr;
    Text* occupation = nullptr;

    // Builds the texts first and the dialogue object last, because the GUI is handed pointers to
    // them.
    void SetUp() override {
        timeline.scene = &scene;
        Object* canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        Object* box = canvas->AdoptChild(std::make_unique<Object>("Box"));
        box->AddComponent<RectTransform>()->SetSizeDelta({1600, 260});
        text = box->AddComponent<Text>();
        Object* plate = canvas->AdoptChild(std::make_unique<Object>("Name"));
        plate->AddComponent<RectTransform>()->SetSizeDelta({400, 60});
        nameplate = plate->AddComponent<Text>();
        Object* job = canvas->AdoptChild(std::make_unique<Object>("Occupation"));
        job->AddComponent<RectTransform>()->SetSizeDelta({400, 60});
        occupation = job->AddComponent<Text>();

        // The object is put together outside the scene and adopted at the end, so its texts, type
        // delay, storage and view are in place when the scene gets it.
        auto dialogueObject = std::make_unique<Object>("Dialogue");
        gui = dialogueObject->AddComponent<DialogueGUI>();
        gui->dialogueText = text;
        gui->nameplateText = nameplate;
        gui->occupation = occupation;
        gui->typeDelay = 0.05f; // three frames a letter
        dialogueObject->AddComponent<Storage>();
        runner = dialogueObject->AddComponent<DialogueRunner>();
        runner->views.push_back(gui);
        runner->AddObserver(&timeline);
        scene.Adopt(std::move(dialogueObject));
        Run(3); // the font-size sequence settles
    }
    // The flags are static and would carry over into the next test, which would then play at the
    // automated pace.
    void TearDown() override { AutomatedTester::ForceFlags(false, false); }

    // Wraps the body in a node named Start and starts it. A failed assertion in here leaves Play
    // but not the test that called it.
    void Play(const std::string& body) {
        auto result = script::Compile({{"gui.yarn", "title: Start\n---\n" + body + "\n===\n"}});
        ASSERT_TRUE(result.Succeeded()) << result.errors[0].ToString();
        runner->SetProject(result.project);
        // Taken before StartDialogue, so that the set-up frames count towards the measured delays.
        start = scene.FrameCount();
        runner->StartDialogue("Start");
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i)
            scene.Step(1.0 / 60);
    }
    // Counts the quads whose first corner is more than half opaque. Spaces have no glyph and are
    // left out: "Hello there" comes to 10 once it is typed out.
    int VisibleLetters() {
        int n = 0;
        for (const auto& q : text->Layout().quads)
            n += q.hasGlyph && q.corners[0].a > 0.5f;
        return n;
    }
    int64_t start = 0;
};

TEST_F(DialogueGUITest, LettersRevealAtTheTypeDelayAndTheLineWaitsForThePlayer) {
    Play("Hi");
    Run(30);
    ASSERT_EQ(timeline.completed.size(), 1u);
    // One frame to set up, one to lay out, then three frames for each of the two letters.
    EXPECT_EQ(timeline.completed[0] - start, 8);
    EXPECT_TRUE(timeline.ended.empty());
    EXPECT_EQ(VisibleLetters(), 2);
    // Autoplay switched on while the line waits ends it in the next frame.
    gui->SetAutoPlaying(true);
    int64_t switched = scene.FrameCount();
    Run(2);
    ASSERT_EQ(timeline.ended.size(), 1u);
    EXPECT_EQ(timeline.ended[0], switched + 1);
}

TEST_F(DialogueGUITest, AtALowFrameRateTheLettersThatFellDueInAFrameShowTogether) {
    // Twenty letters at 0.05 s each type out in one second whatever the frame rate: at ten
    // frames a second two letters show per frame, not one (which took two seconds).
    Play("abcdefghijklmnopqrst");
    for (int i = 0; i < 3; ++i)
        scene.Step(0.1); // set-up and layout
    // At 0.1 s a frame two letters fall due per frame, so twenty need about ten frames. The limit
    // of 100 just ends the loop if the line does not complete.
    int frames = 0;
    while (timeline.completed.empty() && frames < 100) {
        scene.Step(0.1);
        ++frames;
    }
    ASSERT_EQ(timeline.completed.size(), 1u);
    EXPECT_LE(frames, 12) << "about a second of frames, not one frame a letter";
    EXPECT_GE(frames, 9) << "the letters still take their time";
    EXPECT_EQ(VisibleLetters(), 20);
}

TEST_F(DialogueGUITest, ToggleUIAndAutoplayAreTheBoxsKeysOnlyOnceTheTitleScreenIsGone) {
    using Tallowmere::RebindableKeys::InputController;
    InputDevices devices;
    InputDevices::SetCurrent(&devices);
    auto controls = std::make_unique<Object>("Input");
    controls->AddComponent<InputController>()->inputSets = {InputController::DefaultInputSet()};
    scene.Adopt(std::move(controls));
    Object* title = scene.CreateObject("Title Screen");
    auto guiRoot = std::make_unique<Object>("GUI");
    auto* loader = guiRoot->AddComponent<GUILoader>();
    loader->guiElements.emplace_back(GUILoader::TITLE_SCREEN, "GUI/Title");
    // The title entry is pointed at a plain object by hand. While that object lives the title
    // screen counts as up, and both keys must leave the box alone.
    loader->guiElements.back().objInstance.Reset(title);
    scene.Adopt(std::move(guiRoot));
    // Holds the key for one frame and releases it for another, so that the next call is a new
    // press and not a longer hold.
    auto press = [&](KeyCode key) {
        devices.BeginFrame();
        devices.SetKey(key, true);
        Run(1);
        devices.BeginFrame();
        devices.SetKey(key, false);
        Run(1);
    };

    press(Key::H); // "Toggle UI"
    press(Key::A); // "Autoplay"
    EXPECT_FALSE(gui->UIHidden());
    EXPECT_FALSE(gui->isAutoPlaying());

    Object::Destroy(title); // a game starts: the restore takes the title down
    Run(1);
    press(Key::H);
    press(Key::A);
    EXPECT_TRUE(gui->UIHidden());
    EXPECT_TRUE(gui->isAutoPlaying());
    // The devices are a local of this test, so the global pointer to them is cleared before they
    // go.
    InputDevices::SetCurrent(nullptr);
}

TEST_F(DialogueGUITest, AClickGoesOnWithTheLineUnlessAControlUnderThePointerHoldsIt) {
    using Tallowmere::RebindableKeys::InputController;
    InputDevices devices;
    InputDevices::SetCurrent(&devices);
    auto controls = std::make_unique<Object>("Input");
    controls->AddComponent<InputController>()->inputSets = {InputController::DefaultInputSet()};
    scene.Adopt(std::move(controls));
    auto click = [&] {
        devices.BeginFrame();
        devices.SetKey(Key::MouseLeft, true);
        Run(1);
        devices.BeginFrame();
        devices.SetKey(Key::MouseLeft, false);
        Run(1);
    };

    Play("Hi");
    // The text completes in frame 8, so after thirty frames the click meets a waiting line and not
    // one that is still typing.
    Run(30);
    ASSERT_EQ(timeline.completed.size(), 1u);
    DialogueGUI::progressBlock = 1; // the pointer rests on a control that holds the dialogue
    click();
    EXPECT_TRUE(timeline.ended.empty());
    DialogueGUI::progressBlock = 0;
    click();
    EXPECT_EQ(timeline.ended.size(), 1u) << "a click anywhere else reads on";
    InputDevices::SetCurrent(nullptr);
}

TEST_F(DialogueGUITest, HoldingSkipHurriesThroughLinesReadBeforeAndStopsAtTheFirstNewOne) {
    using Tallowmere::RebindableKeys::InputController;
    // The seen lines live in the engine's preference store.
    const auto dir =
        std::filesystem::temp_directory_path() / ("corvane-seen-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    EngineOptions options;
    options.content = std::filesystem::path(CORVANE_FIXTURES) / "app" / "no-main-scene";
    options.prefs = dir / "prefs.json";
    // Held by pointer so that it can be taken down by hand at the end, before the folder with its
    // preferences is removed.
    auto engine = std::make_unique<Engine>(options);
    InputDevices devices;
    InputDevices::SetCurrent(&devices);
    auto controls = std::make_unique<Object>("Input");
    controls->AddComponent<InputController>()->inputSets = {InputController::DefaultInputSet()};
    scene.Adopt(std::move(controls));
    // Sets both keys for one frame: Space reads on, left Control is Skip.
    auto frame = [&](bool progress, bool skip) {
        devices.BeginFrame();
        devices.SetKey(Key::Space, progress);
        devices.SetKey(Key::LeftControl, skip);
        Run(1);
    };

    // Read two lines by hand.
    Play("Seen one.\nSeen two.");
    // Space is down in even frames and up in odd ones, which makes a new press every second frame.
    // The loop stops once both lines have ended; 200 is just a bound.
    for (int i = 0; i < 200 && timeline.ended.size() < 2; ++i)
        frame(i % 2 == 0, false);
    ASSERT_EQ(timeline.ended.size(), 2u);

    // Again, with a new line after them, holding Skip: the two go by at once, the new one types
    // out and waits for the player however long Skip is held.
    timeline.ended.clear();
    timeline.texts.clear();
    Play("Seen one.\nSeen two.\nNew one.");
    for (int i = 0; i < 20; ++i)
        frame(false, true);
    EXPECT_EQ(timeline.texts, (std::vector<std::string>{"Seen one.", "Seen two."}));
    // The seven letters need about 21 frames, so a line still up after another 200 is waiting and
    // not typing.
    for (int i = 0; i < 200; ++i)
        frame(false, true);
    EXPECT_EQ(timeline.ended.size(), 2u); // "New one." is still up
    EXPECT_EQ(VisibleLetters(), 7);       // typed out in full: Skip does not hurry it

    // The box going away writes the set to the store; the automated playthrough adds nothing.
    frame(true, false);
    frame(false, false);
    SeenLines::Close();
    const std::string stored = engine->Prefs().GetText(SeenLines::PREF_KEY);
    // The lines carry no ids of their own in the script; the id here is made up of the file's
    // name, the node and a number.
    EXPECT_NE(stored.find("line:gui-Start-2"), std::string::npos) << stored;
    AutomatedTester::ForceFlags(true, true);
    Play("Seen one.\nSeen two.\nNew one.\nNever read.");
    // Long enough for the automated playthrough to get past the fourth line, which is new.
    // Comparing the whole stored string shows that not even that line was added.
    Run(600);
    SeenLines::Close();
    EXPECT_EQ(engine->Prefs().GetText(SeenLines::PREF_KEY), stored);

    InputDevices::SetCurrent(nullptr);
    engine.reset();
    std::filesystem::remove_all(dir);
}

TEST_F(DialogueGUITest, SkipTagEndsTheLineTwoSecondsAfterItsTextCompletes) {
    Play("Hi #skip:2");
    Run(200);
    ASSERT_EQ(timeline.ended.size(), 1u);
    // Two seconds are 120 frames at 60 a second; the one on top is the same single frame that an
    // #autoprog line takes to end.
    EXPECT_EQ(timeline.ended[0] - timeline.completed[0], 1 + 120);
}

TEST_F(DialogueGUITest, AutoprogLineEndsTheFrameAfterItsTextCompletes) {
    Play("Hi #autoprog\nNext");
    Run(20);
    ASSERT_GE(timeline.ended.size(), 1u);
    EXPECT_EQ(timeline.ended[0] - timeline.completed[0], 1);
    EXPECT_EQ(timeline.texts[0], "Hi");
}

TEST_F(DialogueGUITest, AutomatedFastModeShowsFourCharactersPerFrame) {
    AutomatedTester::ForceFlags(true, true);
    Play("abcdefghijkl");
    Run(3); // set-up, layout, then the first letter
    EXPECT_EQ(VisibleLetters(), 1 + 4);
    Run(10);
    ASSERT_EQ(timeline.ended.size(), 1u);
    // Five letters show after frame 3 and nine after frame 4. Frame 5 brings the rest of the
    // twelve, and the line ends in frame 6 without the player.
    EXPECT_EQ(timeline.completed[0] - start, 5);
    EXPECT_EQ(timeline.ended[0] - start, 6);
}

TEST_F(DialogueGUITest, MarkupItalicsKeepTheNumberOfLettersAndShowAsTags) {
    Play("[i]Very[/i] well");
    Run(60);
    // The whole text stands in a fully transparent colour, so that it is laid out at full length
    // from the start. The reveal works on the quads' own alpha, which is why VisibleLetters looks
    // there and not at the markup.
    EXPECT_EQ(text->GetText(), "<color=#0000><i>Very</i> well</color>");
    EXPECT_EQ(VisibleLetters(), 8);
}

TEST_F(DialogueGUITest, SpeakerTagsAndBracketsChooseTheTextColour) {
    struct Case {
        std::string line;
        Colour expected;
    };
    // A GUI with nothing changed supplies the expected colours, so the test holds when the
    // defaults are altered. The fixture's GUI keeps its defaults too.
    DialogueGUI defaults;
    // Brackets choose the monologue colour without a tag. #thought changes Wren's colour, but the
    // Narrator stays in the normal one despite it.
    for (const Case& c : {Case{"Narrator: Quiet. #thought", defaults.normalColour},
                          Case{"Wren: (Strange...)", defaults.monologueColour},
                          Case{"Wren: I wonder. #thought", defaults.thoughtColour},
                          Case{"Wren: Hello.", defaults.normalColour}}) {
        Play(c.line);
        Run(3);
        EXPECT_EQ(text->GetColour(), c.expected) << c.line;
        // None of these lines ends without the player, so the runner is stopped before the next
        // case plays.
        runner->Stop();
    }
}

TEST_F(DialogueGUITest, AliasShowsSpacesOnTheNameplateAndHidesTheProfile) {
    // A tag ends at the first space, hence the underscore in the script where the nameplate shows
    // a space.
    Play("Wren: Who am I? #alias:Masked_Stranger");
    Run(3);
    EXPECT_EQ(nameplate->GetText(), "Masked Stranger");
    EXPECT_EQ(occupation->GetText(), "Occupation: ???");
}

TEST_F(DialogueGUITest, HasturLinesStayOutOfTheHistory) {
    Play("Narrator: Seen. #autoprog\nNarrator: Unseen. #hastur #autoprog\nNarrator: Seen too.");
    Run(120);
    // The third line has no #autoprog and is still waiting here, yet it is counted: a line enters
    // the history before it ends.
    ASSERT_EQ(gui->History().size(), 2u);
    EXPECT_EQ(gui->History()[1].text, "Seen too.");
}

TEST_F(DialogueGUITest, HidingTheBoxMidLineShowsTheLineWholeAndNothingTypesBehindIt) {
    Play("Hello there");
    Run(8); // set-up, layout and two letters
    // Makes sure the line is still typing, as hiding the box would otherwise prove nothing.
    ASSERT_LT(VisibleLetters(), 10);
    const int64_t hidden = scene.FrameCount();
    // No frame runs between this call and the checks below it, so the line has to be completed
    // within SetAlpha itself.
    gui->SetAlpha(0);
    ASSERT_EQ(timeline.completed.size(), 1u);
    EXPECT_EQ(timeline.completed[0], hidden);
    EXPECT_EQ(VisibleLetters(), 10);
    Run(60);
    // Still a single completion after a second: the interrupted reveal does not go on and report
    // the line again.
    EXPECT_EQ(timeline.completed.size(), 1u);
    EXPECT_TRUE(timeline.ended.empty()) << "the line still waits for the player";
    gui->SetAutoPlaying(true);
    Run(2);
    EXPECT_EQ(timeline.ended.size(), 1u);
}

TEST_F(DialogueGUITest, MarkupTagsGoInAtTheirPositionsCountingEarlierTags) {
    script::MarkupAttribute italic{"i", 0, 4, {}};
    // Positions count in the plain text. Bold starts at 5, but the seven characters of the italic
    // tags stand before it by then, so its tag goes in at 12.
    script::MarkupAttribute bold{"b", 5, 4, {}};
    EXPECT_EQ(DialogueGUI::InsertMarkupTags("Very well", {italic, bold}),
              "<i>Very</i> <b>well</b>");
    EXPECT_EQ(SplitTag("skip:2"), (std::pair<std::string, std::string>{"skip", "2"}));
    // Just the part between the first and the second colon is the value; what follows is dropped.
    EXPECT_EQ(SplitTag("eye:Happy:Sad").second, "Happy");
}

// How each pacing tag times a two-letter line: frames from its start until its text is complete,
// and from then until it ends without the player (-1: it waits for the player). The letters fall
// due at their delays from the reveal's start (0.05 s normal, 0.025 s fast, 0.15 s slow: three,
// one and a half, and nine frames at 60 a second), with the set-up's two frames before them.
struct Pacing {
    const char* line;
    int64_t toComplete;
    int64_t toEnd;
};

// Runs the fixture once per row of the table below, each time with a new scene and timeline.
struct DialogueGUIPacingTest : DialogueGUITest, ::testing::WithParamInterface<Pacing> {};

TEST_P(DialogueGUIPacingTest, TheLinesTagsTimeTheRevealAndTheEnd) {
    const Pacing& c = GetParam();
    Play(c.line);
    // The longest row is done after 8 + 31 = 39 frames, so a line that has not ended after 200 is
    // waiting for the player.
    Run(200);
    ASSERT_EQ(timeline.completed.size(), 1u) << c.line;
    EXPECT_EQ(timeline.completed[0] - start, c.toComplete) << c.line;
    if (c.toEnd < 0) {
        EXPECT_TRUE(timeline.ended.empty()) << c.line;
    } else {
        ASSERT_EQ(timeline.ended.size(), 1u) << c.line;
        EXPECT_EQ(timeline.ended[0] - timeline.completed[0], c.toEnd) << c.line;
    }
    EXPECT_EQ(VisibleLetters(), 2) << c.line;
}

// With two frames of set-up, #fast completes at 2 + 2 * 1.5 = 5 and #slow at 2 + 2 * 9 = 20, while
// #print skips the reveal and completes in frame 1. #skip:0.5 ends after 30 + 1 frames. #hastur
// ends Wren's line after 8, even where #skip:1 would take 61, but leaves the Narrator's waiting.
INSTANTIATE_TEST_SUITE_P(
    Tags, DialogueGUIPacingTest,
    ::testing::Values(Pacing{"Hi", 8, -1}, Pacing{"Wren: Hi", 8, -1}, Pacing{"Hi #fast", 5, -1},
                      Pacing{"Hi #slow", 20, -1}, Pacing{"Hi #print", 1, -1},
                      Pacing{"Hi #skip:0.5", 8, 31}, Pacing{"Hi #autoprog", 8, 1},
                      Pacing{"Wren: Hi #fast #autoprog", 5, 1}, Pacing{"Wren: Hi #hastur", 8, 8},
                      Pacing{"Narrator: Hi #hastur", 8, -1},
                      Pacing{"Wren: Hi #hastur #skip:1", 8, 8},
                      Pacing{"Wren: Hi #noskip #thought #emo:sad #occup:x", 8, -1}),
    [](const ::testing::TestParamInfo<Pacing>& info) {
        // Test names may hold just letters, digits and underscores and must differ within the
        // suite, so the line is reduced to its letters and digits. Two rows that differ in
        // punctuation alone would clash.
        std::string name;
        for (char c : std::string(info.param.line))
            if (std::isalnum(static_cast<unsigned char>(c)))
                name += c;
        return name;
    });

TEST(DialogueGUIProgressBlock, AHoldLeftByTheGUIsOfASceneDoesNotOutliveIt) {
    {
        Scene scene;
        // Set by hand, with no control to take it back. The count is static, so unless the end of
        // the scene resets it, it would hold up the dialogue of the next one.
        DialogueGUI::progressBlock = 2;
    }
    EXPECT_EQ(DialogueGUI::progressBlock, 0);
}

TEST(DialogueGUISpeed, FastTextSpeedHalvesEveryDelay) {
    EngineOptions options;
    options.content = std::string(CORVANE_FIXTURES) + "/engine/reload";
    corvane::testing::TempDir prefsDir;
    options.prefs = prefsDir / "prefs.json";
    Engine engine(options);
    engine.Prefs().SetInt("Text Speed", 1);
    DialogueGUI gui;
    gui.typeDelay = 0.04f;
    gui.pauseDelay = 0.5f;
    gui.UpdateTextSpeed();
    // Slow letters take three times the type delay, and the setting halves that: 0.04 * 3 / 2 =
    // 0.06. The fast pause is half of 0.5 already and is halved again to 0.125.
    EXPECT_FLOAT_EQ(gui.Delays().slowLetter, 0.04f * 1.5f);
    EXPECT_FLOAT_EQ(gui.Delays().letter, 0.02f);
    EXPECT_FLOAT_EQ(gui.Delays().fastPause, 0.125f);
    engine.Prefs().SetInt("Text Speed", 0);
    // Back at 0 the slow letter is 3 * 0.04 = 0.12, so the delays are worked out afresh from
    // typeDelay and the halving leaves no trace.
    gui.UpdateTextSpeed();
    EXPECT_FLOAT_EQ(gui.Delays().slowLetter, 0.12f);
    std::filesystem::remove(*options.prefs);
}

} // namespace
