/*
 * Runs the sound handler inside a small scene on a stepped clock of 60 frames a second and checks
 * which players it makes, reuses and destroys. The fixture writes clips, a player template and a
 * sound library to the world's content, then Start loads the scene, so a test that needs other
 * content must replace it before calling Start. Checks read the handler's static instance, its
 * pool and loop list, and the world's record of played clips. Button sounds, an element's loop and
 * a compiled script then reach the same handler by other routes.
 */
#include "game/support/FxTestSupport.h"

#include "engine/gui/Button.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"
#include "engine/services/ContentError.h"
#include "engine/services/Log.h"
#include "game/GameEvents.h"
#include "game/audio/ButtonSFX.h"
#include "game/audio/PlaySFXWhileLoaded.h"
#include "game/audio/SFXHandler.h"
#include "game/audio/SFXInstance.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/dialogue/ScriptBindings.h"
#include "script/Compiler.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::game;
using corvane::fxtest::FxWorld;

namespace {

// The listener stands away from the origin so that a player made at the wrong place can be told
// from one made at the listener.
const char* HANDLER_SCENE = R"({
  "name": "Main",
  "children": [
    { "name": "SFX", "components": [
        { "type": "SFXHandler", "sfxTemplate": "Audio/Player", "soundLibrary": "Libraries/Sounds" } ],
      "children": [ { "name": "Listener", "position": [3, 4, 0],
                      "components": [ { "type": "AudioListener" } ] } ] }
  ]
})";

// Several tests lean on the oddities here: "One" is listed twice with different clips, "Short" is
// given as a full asset path with its own gain, four keys lead to the short clip, and "Not Made"
// names a clip that SetUp does not write.
const char* LIBRARY = R"({"sounds": [
  { "key": "One", "value": "Sounds/One Second" },
  { "key": "Short", "value": "Assets/Art/Resources/Sounds/Short.wav", "volume": 0.5 },
  { "key": "Loop", "value": "Sounds/Short" },
  { "key": "Button Over", "value": "Sounds/Short" },
  { "key": "Button Click", "value": "Sounds/One Second" },
  { "key": "One", "value": "Sounds/Short" },
  { "key": "Not Made", "value": "Sounds/Not Made" }
]})";

struct SFXHandlerTest : ::testing::Test {
    // Constructing the world does not load the scene yet, which leaves SetUp and the tests time to
    // write resources.
    FxWorld world{HANDLER_SCENE};

    void SetUp() override {
        // Some messages are logged once per run, so the memory of them is cleared here; otherwise
        // a test that counts them would depend on the tests before it.
        Log::ResetOnce();
        // The lengths decide the frame counts used below: a one-shot holds its player for 1.5
        // times its clip, so 1 s gives 90 frames and 0.1 s gives 9.
        world.Clip("Sounds/One Second.wav", 1.0);
        world.Clip("Sounds/Short.wav", 0.1);
        world.Resource("Audio/Player.json", R"({"name": "Player", "components": [
            { "type": "AudioSource" }, { "type": "SFXInstance" } ]})");
        world.Resource("Libraries/Sounds.json", LIBRARY);
    }

    // Loads the scene and runs one frame. The handler is reached through its static instance,
    // which exists only once the scene has loaded.
    SFXHandler& Start() {
        world.Start();
        world.Step();
        return *SFXHandler::instance;
    }

    static size_t Pool() { return SFXHandler::instance->sfxPool.size(); }
    // Gives null for an entry whose player was destroyed, since such entries stay in the pool; an
    // index past the end throws.
    static SFXInstance* Player(size_t i) { return SFXHandler::instance->sfxPool.at(i).Get(); }
};

TEST_F(SFXHandlerTest, TwoOneShotsInQuickSuccessionUseTwoPlayersAndSoundTogether) {
    SFXHandler& sfx = Start();
    sfx.PlaySFX("One");
    // Six frames are 0.1 s, so the first one-second clip is still sounding and its player cannot
    // be taken.
    world.Step(6);
    sfx.PlaySFX("One");
    ASSERT_EQ(Pool(), 2u);
    EXPECT_TRUE(Player(0)->audioSource->IsPlaying());
    EXPECT_TRUE(Player(1)->audioSource->IsPlaying());
    ASSERT_EQ(world.audio().Played().size(), 2u);
}

TEST_F(SFXHandlerTest, AOneShotKeepsItsPlayerBusyForOneAndAHalfTimesItsLength) {
    SFXHandler& sfx = Start();
    sfx.PlaySFX("One"); // 1 s: busy for 1.5 s = 90 frames
    world.Step(89);
    EXPECT_TRUE(Player(0)->playing);
    // This starts at frame 89, one frame before the first player goes idle, which forces a second
    // player.
    sfx.PlaySFX("Short");
    EXPECT_EQ(Pool(), 2u) << "a player busy for 1.5 s is not reused";
    world.Step(1);
    EXPECT_FALSE(Player(0)->playing);
    world.Step(8); // the short clip's player is idle by now too (0.15 s = 9 frames)
    // With loop false this is a plain one-shot despite its key. It takes player 0, and since
    // "Loop" names the short clip, that is the path expected there.
    sfx.PlaySFX("Loop", false);
    sfx.PlaySFX("One");
    EXPECT_EQ(Pool(), 2u) << "idle players are reused, the first created first";
    EXPECT_EQ(Player(0)->audioSource->clip->resourcePath, "Sounds/Short");
    EXPECT_EQ(Player(1)->audioSource->clip->resourcePath, "Sounds/One Second");
}

TEST_F(SFXHandlerTest, EveryOneShotMakesANewPlayerWhenPlayersNeverGoIdle) {
    // Replaces the template SetUp wrote; this works because the scene has not been started yet.
    world.Resource("Audio/Player.json", R"({"name": "Player", "components": [
        { "type": "AudioSource" }, { "type": "SFXInstance", "disableAutoDestory": true } ]})");
    SFXHandler& sfx = Start();
    sfx.PlaySFX("Short");
    // 60 frames are far more than the 9 after which a short one-shot's player would normally be
    // idle, so the second player can only come from the template's flag.
    world.Step(60);
    sfx.PlaySFX("Short");
    EXPECT_EQ(Pool(), 2u);
    EXPECT_TRUE(Player(0)->playing);
}

TEST_F(SFXHandlerTest, StopSFXStopsOnlyTheFirstStartedLoopOfASound) {
    SFXHandler& sfx = Start();
    sfx.PlaySFX("Loop", true);
    sfx.PlaySFX("Loop", true);
    ASSERT_EQ(sfx.allLoopingSFX.size(), 2u);
    // References are taken before the stop because the list shrinks afterwards, and because a
    // reference turns false once its player is destroyed.
    Ref<SFXInstance> first = sfx.allLoopingSFX[0], second = sfx.allLoopingSFX[1];
    SFXHandler::YarnStopSFX("Loop");
    EXPECT_FALSE(world.audio().IsPlaying(1)) << "the sound stops at once";
    // The sound ends inside the stop call, but the player object is gone only after the next
    // frame.
    world.Step();
    EXPECT_FALSE(first);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->audioSource->IsPlaying());
    EXPECT_EQ(sfx.allLoopingSFX.size(), 1u);
    EXPECT_EQ(Pool(), 2u) << "a stopped loop's entry stays in the pool";

    // The pool now holds one dead entry and one player still looping. Neither can serve a
    // one-shot, so a third entry is added.
    sfx.PlaySFX("Short");
    EXPECT_EQ(Pool(), 3u) << "neither loop's player is taken for a one-shot";
}

TEST_F(SFXHandlerTest, StopSFXOfASoundThatDoesNotLoopDoesNothing) {
    SFXHandler& sfx = Start();
    sfx.PlaySFX("Short");
    sfx.PlaySFX("Loop", true);
    // "One" is in the library but has no loop running, and "Nobody" is not in the library at all;
    // both must leave the running loop alone.
    SFXHandler::YarnStopSFX("One");
    SFXHandler::YarnStopSFX("Nobody");
    world.Step();
    EXPECT_EQ(sfx.allLoopingSFX.size(), 1u);
    EXPECT_TRUE(Player(0)->audioSource->IsPlaying());
}

TEST_F(SFXHandlerTest, StopAllSFXEndsEveryLoopAndLeavesOneShots) {
    SFXHandler& sfx = Start();
    sfx.PlaySFX("One");
    sfx.PlaySFX("Loop", true);
    // Looping follows the argument, not the key, so "Short" counts as a loop here and is stopped
    // with the other.
    sfx.PlaySFX("Short", true);
    SFXHandler::YarnStopAllSFX();
    world.Step();
    EXPECT_TRUE(sfx.allLoopingSFX.empty());
    EXPECT_FALSE(sfx.sfxPool[1]);
    EXPECT_FALSE(sfx.sfxPool[2]);
    EXPECT_TRUE(Player(0)->audioSource->IsPlaying());
}

TEST_F(SFXHandlerTest, IsPlayingSFXHoldsWhileAPlayerKeepsTheClipEvenAfterItFinished) {
    SFXHandler& sfx = Start();
    EXPECT_FALSE(SFXHandler::IsPlayingSFX("Short"));
    sfx.PlaySFX("Short");
    EXPECT_TRUE(SFXHandler::IsPlayingSFX("Short"));
    // The question is answered by comparing clips, not keys: "Loop" was never played, yet it
    // shares its clip with "Short".
    EXPECT_TRUE(SFXHandler::IsPlayingSFX("Loop")) << "another name of the same clip";
    world.Step(120);
    EXPECT_FALSE(Player(0)->audioSource->IsPlaying());
    EXPECT_TRUE(SFXHandler::IsPlayingSFX("Short")) << "finished, but not reused";
    // The only player has long been idle, so it is reused and its clip replaced; after that no
    // player holds the short clip.
    sfx.PlaySFX("One");
    EXPECT_FALSE(SFXHandler::IsPlayingSFX("Short")) << "reused for another clip";
    EXPECT_TRUE(SFXHandler::IsPlayingSFX("One"));
    EXPECT_FALSE(SFXHandler::IsPlayingSFX("Nobody"));
}

TEST_F(SFXHandlerTest, TheFirstEntryOfANameWinsAndAssetPathsBecomeResourcePaths) {
    SFXHandler& sfx = Start();
    auto one = sfx.GetSFX("One");
    ASSERT_TRUE(one);
    // The later "One" entry leads to the short clip, so this path proves that the first entry was
    // kept.
    EXPECT_EQ(one->resourcePath, "Sounds/One Second");
    auto shortClip = sfx.GetSFX("Short");
    ASSERT_TRUE(shortClip);
    // The library gives "Assets/Art/Resources/Sounds/Short.wav"; what precedes the Resources
    // folder's content and the file ending are both dropped.
    EXPECT_EQ(shortClip->resourcePath, "Sounds/Short");
    EXPECT_FALSE(sfx.GetSFX("one")) << "letter case counts";
}

TEST_F(SFXHandlerTest, PlayersAreMadeUnderTheListenerAtItsPosition) {
    SFXHandler& sfx = Start();
    sfx.PlaySFX("Short");
    Object* player = Player(0)->GetObject();
    EXPECT_EQ(player->Parent()->Name(), "Listener");
    EXPECT_EQ(player->WorldPosition(), (Vec3{3, 4, 0}));
}

TEST_F(SFXHandlerTest, VolumeIsTheSettingsSoundTimesMasterVolumeAndFollowsChanges) {
    SFXHandler& sfx = Start();
    world.engine().Prefs().SetFloat("Master Vol", 0.5f);
    sfx.PlaySFX("Short"); // the sound's own gain is 0.5
    // Master 0.5 times the sound's own gain 0.5 gives 0.25, with the sound setting still at its
    // full value.
    EXPECT_FLOAT_EQ(world.audio().Played().back().volume, 0.25f);
    world.engine().Prefs().SetFloat("SFX Vol", 0.5f);
    SFXInstance::UpdateVolumes();
    // The source's volume holds the settings alone, 0.5 times 0.5. Had the sound's own gain been
    // multiplied in, it would be 0.125.
    EXPECT_FLOAT_EQ(Player(0)->audioSource->volume, 0.25f);
}

TEST_F(SFXHandlerTest, UnknownNamesAndMissingClipsPlayNothingAndAreSaidOnce) {
    SFXHandler& sfx = Start();
    LogCapture log;
    sfx.PlaySFX("Not Made");
    sfx.PlaySFX("Not Made");
    sfx.PlaySFX("Nobody");
    // The clip is looked up before a player is made, so a failed sound leaves no empty player in
    // the pool.
    EXPECT_EQ(Pool(), 0u);
    EXPECT_TRUE(world.audio().Played().empty());
    // Three failed calls give two messages, because the repeat of "Not Made" is silent.
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_NE(log.Entries()[0].message.find("Not Made"), std::string::npos);
    EXPECT_NE(log.Entries()[1].message.find("Nobody"), std::string::npos);
}

TEST_F(SFXHandlerTest, EachSoundStartedIsReportedWithItsNameAndLoop) {
    std::vector<nlohmann::json> events;
    int id = GameEvents::AddListener([&](std::string_view kind, const nlohmann::json& fields) {
        if (kind == "sound")
            events.push_back(fields);
    });
    SFXHandler& sfx = Start();
    sfx.PlaySFX("Short");
    sfx.PlaySFX("Loop", true);
    sfx.PlaySFX("Nobody");
    // The listener refers to the local vector, so it must be removed before the test returns.
    GameEvents::RemoveListener(id);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (nlohmann::json{{"name", "Short"}, {"loop", false}}));
    EXPECT_EQ(events[1], (nlohmann::json{{"name", "Loop"}, {"loop", true}}));
}

TEST_F(SFXHandlerTest, ALibraryPathLeavingTheContentRootIsAContentErrorNamingTheEntry) {
    world.Resource(
        "Libraries/Sounds.json",
        R"({"sounds": [{"key": "A", "value": "Sounds/Short"}, {"key": "B", "value": "../x"}]})");
    // The error is caught by hand because its fields are checked. The place is a path into the
    // JSON counted from zero, so entry "B" is at index 1.
    try {
        world.Start();
        FAIL() << "no error";
    } catch (const ContentError& e) {
        EXPECT_EQ(e.file, "Resources/Libraries/Sounds.json");
        EXPECT_EQ(e.place, "/sounds/1/value");
    }
}

TEST_F(SFXHandlerTest, AnUnknownKeyInTheLibraryIsAContentError) {
    world.Resource("Libraries/Sounds.json",
                   R"({"sounds": [{"key": "A", "clip": "Sounds/Short"}]})");
    try {
        world.Start();
        FAIL() << "no error";
    } catch (const ContentError& e) {
        EXPECT_EQ(e.file, "Resources/Libraries/Sounds.json");
        EXPECT_NE(e.place.find("/sounds/0"), std::string::npos) << e.what();
    }
}

TEST_F(SFXHandlerTest, APlayerTemplateWithoutAnSFXInstanceIsAContentError) {
    world.Resource("Audio/Player.json",
                   R"({"name": "Player", "components": [{"type": "AudioSource"}]})");
    // Loading succeeds with this template; the lack of an SFXInstance comes out only when the
    // first sound needs a player.
    SFXHandler& sfx = Start();
    EXPECT_THROW(sfx.PlaySFX("Short"), ContentError);
}

TEST_F(SFXHandlerTest, PlaySFXWhileLoadedLoopsAsLongAsItsElementExists) {
    SFXHandler& sfx = Start();
    auto made = std::make_unique<Object>("Element");
    // The name is set before the object joins the scene, because joining starts the loop at once:
    // the list is checked below without a frame in between.
    made->AddComponent<PlaySFXWhileLoaded>()->sfxName = "Loop";
    Object* element = world.scene().Adopt(std::move(made));
    ASSERT_EQ(sfx.allLoopingSFX.size(), 1u);
    Ref<SFXInstance> loop = sfx.allLoopingSFX[0];
    world.Step(30);
    EXPECT_TRUE(loop->audioSource->IsPlaying());
    Object::Destroy(element);
    world.Step();
    EXPECT_TRUE(sfx.allLoopingSFX.empty());
    // Ending takes two frames: in the first the destroyed element takes its loop off the list, and
    // by the second the loop's player is gone too.
    world.Step();
    EXPECT_FALSE(loop);
}

struct ButtonSFXTest : SFXHandlerTest {
    ButtonSFX* sounds = nullptr;
    Canvas* canvas = nullptr;

    void MakeButton() {
        Start();
        Canvas::SetScreenSize({1920, 1080});
        Object* root = world.scene().CreateObject("Canvas");
        root->AddComponent<RectTransform>();
        canvas = root->AddComponent<Canvas>();
        Object* o = root->AdoptChild(std::make_unique<Object>("Button"));
        auto* rect = o->AddComponent<RectTransform>();
        rect->SetSizeDelta({200, 100});
        o->AddComponent<Image>();
        o->AddComponent<Button>();
        sounds = o->AddComponent<ButtonSFX>();
    }
    // Takes a point in canvas units and sends it as one pointer event. A click is pressed and
    // released in the same event, so one call is a whole click.
    void Pointer(Vec2 at, bool click) {
        PointerInput input;
        input.position = canvas->CanvasToScreen(at);
        input.pressed = input.released = click;
        canvas->ProcessPointer(input);
    }
    // The names of the clips played so far, in order and without folder or ending. The record is
    // never cleared, so later checks in a test include earlier sounds.
    std::vector<std::string> Heard() {
        std::vector<std::string> names;
        for (const PlayedClip& p : world.audio().Played())
            names.push_back(std::filesystem::path(p.path).stem().string());
        return names;
    }
};

TEST_F(ButtonSFXTest, HoverAndClickEachPlayTheirSound) {
    MakeButton();
    Vec2 centre = canvas->Size() * 0.5f;
    // Starting in the corner puts the pointer off the button, so moving to the centre counts as
    // entering it. The click that follows happens while already over it and adds no second hover
    // sound.
    Pointer({5, 5}, false);
    Pointer(centre, false);
    Pointer(centre, true);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Short", "One Second"}));
}

TEST_F(ButtonSFXTest, AButtonWithNoClickSoundStillSoundsOnHover) {
    MakeButton();
    sounds->noClickSFX = true;
    Vec2 centre = canvas->Size() * 0.5f;
    Pointer({5, 5}, false);
    // Enters and clicks in one event; only the hover sound is heard.
    Pointer(centre, true);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Short"}));
    sounds->noOverSFX = true;
    Pointer({5, 5}, false);
    Pointer(centre, true);
    EXPECT_EQ(Heard().size(), 1u);
}

} // namespace

namespace {

// Makes the script's variable storage a component, so that it can sit on the same object as the
// runner.
struct Storage : corvane::Component, corvane::script::MemoryVariableStorage {};

struct Lines : corvane::game::DialogueObserver {
    std::vector<std::string> texts;
    void LineStarted(const corvane::script::Line& line) override { texts.push_back(line.text); }
};

TEST_F(SFXHandlerTest, ScriptsPlayStopAndAskAboutSoundsByName) {
    Start();
    Object* o = world.scene().CreateObject("Dialogue");
    o->AddComponent<Storage>();
    auto* runner = o->AddComponent<DialogueRunner>();
    Lines lines;
    runner->AddObserver(&lines);
    script::Library library;
    ScriptBindings::AddFunctions(library);
    script::CompileOptions options;
    // The compiler needs the library to know isPlayingSFX, which the script calls in its
    // conditions.
    options.library = &library;
    auto result = script::Compile({{"s.yarn", R"(title: Start
---
<<PlaySFX "Loop" true>>
<<PlaySFX One>>
<<if isPlayingSFX("Loop")>>
Looping.
<<endif>>
<<StopSFX "Loop">>
<<StopAllSFX>>
<<if isPlayingSFX("Nobody")>>
Never.
<<endif>>
Done.
===
)"}},
                                  options);
    ASSERT_TRUE(result.Succeeded()) << result.errors.at(0).ToString();
    runner->SetProject(result.project);
    // No frame is stepped after this: the script has no waiting command, so it runs to its end
    // within the call.
    runner->StartDialogue("Start");
    EXPECT_EQ(lines.texts, (std::vector<std::string>{"Looping.", "Done."}));
    ASSERT_EQ(world.audio().Played().size(), 2u);
    EXPECT_TRUE(world.audio().Played()[0].loop);
    EXPECT_FALSE(world.audio().Played()[1].loop) << "loop is false unless given";
    EXPECT_TRUE(SFXHandler::instance->allLoopingSFX.empty());
    // The runner lives in the fixture's scene and outlasts the local observer, so it must let go
    // of it here.
    runner->RemoveObserver(&lines);
}

} // namespace
