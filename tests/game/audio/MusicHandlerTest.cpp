/*
 * Plays music through a small scene and a two-event bank and checks what the handler, the saved
 * game state and the audio engine each report. A test starts the world, calls the handler and then
 * steps frames of 1/60 s, so waiting times are given as frame counts. The handler's own flags and
 * the engine's instances are checked apart because they may disagree on purpose, as when a track
 * counts as playing but makes no sound. Music events sent through GameEvents are collected along
 * the way.
 */
#include "game/support/FxTestSupport.h"

#include "engine/audio/AudioEngine.h"
#include "game/GameEvents.h"
#include "game/audio/MusicHandler.h"
#include "game/audio/SFXHandler.h"
#include "game/state/GameStateHandler.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::game;
using corvane::fxtest::FxWorld;

namespace {

// The list holds two special cases: a second "Calm" with another event, to show which entry is
// found, and "Lost", whose event is in no bank. A fadeOutSpeed of 0.5 takes the volume from 1 to 0
// in 2 s, or 120 frames.
const char* SCENE = R"({
  "name": "Main",
  "children": [
    { "name": "State", "components": [ { "type": "GameStateHandler" } ] },
    { "name": "Music", "components": [
        { "type": "AudioBankLoader", "banks": ["Audio/Bank"] },
        { "type": "MusicHandler", "fadeOutSpeed": 0.5, "musicList": [
            { "name": "Calm", "musicEvent": "event:/Calm" },
            { "name": "Tense", "musicEvent": "event:/Tense" },
            { "name": "Lost", "musicEvent": "event:/Not In Any Bank" },
            { "name": "Calm", "musicEvent": "event:/Tense" } ] } ] },
    { "name": "SFX", "components": [ { "type": "SFXHandler", "sfxList": [
        { "key": "Blip", "value": "Sounds/Blip" } ] } ] }
  ]
})";

// "Calm" has a fade-out of its own, 0.5 s or 30 frames, which tells an ordinary stop from the
// handler's 2 s fade. Its second layer follows "Tension". "Tense" has neither.
const char* BANK = R"({"events": [
  { "path": "event:/Calm", "fadeOut": 0.5,
    "parameters": [ { "name": "Tension", "seekSpeed": 0.5 } ],
    "layers": [ { "clip": "Music/Loop" }, { "clip": "Music/Loop", "parameter": "Tension" } ] },
  { "path": "event:/Tense", "layers": [ { "clip": "Music/Loop" } ] }
]})";

struct MusicHandlerTest : ::testing::Test {
    FxWorld world{SCENE};
    std::vector<nlohmann::json> music;
    int listener = 0;

    void SetUp() override {
        world.Clip("Music/Loop.wav", 2.0);
        world.Clip("Sounds/Blip.wav", 1.0);
        world.Resource("Audio/Bank.json", BANK);
        // The listener holds a pointer to this fixture, so TearDown has to remove it before the
        // fixture goes away.
        listener = GameEvents::AddListener([this](std::string_view kind, const nlohmann::json& f) {
            if (kind == "music")
                music.push_back(f);
        });
    }
    void TearDown() override { GameEvents::RemoveListener(listener); }

    // SetUp has already put the clips and the bank in place; the step after the start gives the
    // bank loader and the handler a frame to run.
    MusicHandler& Start() {
        world.Start();
        world.Step();
        return *MusicHandler::instance;
    }
    // Returned by reference so that a test can also write the state, as the one with the "Kept"
    // name does.
    static GameState& State() { return GameStateHandler::instance->gameState; }
    AudioEngine& Audio() { return world.engine().Audio(); }
    // Follows whichever instance the handler holds now, so after a restart it describes the new
    // one and no longer the one fading out.
    std::optional<AudioEngine::InstanceInfo> Now() {
        return Audio().Info(MusicHandler::instance->eventInstance);
    }
    // Counts over all the engine's instances, so it also sees music that the handler has already
    // let go of.
    size_t Playing() {
        size_t n = 0;
        for (const auto& i : Audio().Instances())
            n += i.playing;
        return n;
    }
};

TEST_F(MusicHandlerTest, TheBusIsReadyOnceTheBanksHaveLoaded) {
    MusicHandler& handler = Start();
    EXPECT_TRUE(handler.busLoaded);
    EXPECT_TRUE(handler.masterBus.Valid());
    EXPECT_EQ(handler.masterBus.Path(), "Bus:/");
}

TEST_F(MusicHandlerTest, PlayingTheTrackAlreadyPlayingDoesNothingUnlessForced) {
    MusicHandler& handler = Start();
    handler.PlayMusic("Calm");
    world.Step(30);
    handler.PlayMusic("Calm");
    EXPECT_EQ(Audio().Started().size(), 1u);
    // 30 frames are 0.5 s, so this position shows that the second call did not restart the track.
    EXPECT_NEAR(Now()->position, 0.5, 0.02);
    handler.PlayMusic("Calm", true);
    world.Step();
    EXPECT_EQ(Audio().Started().size(), 2u);
    EXPECT_EQ(Now()->event, "event:/Calm"); // the first entry of a name wins
    // With the step above, 32 frames have passed since the forced start, just over the 30 that the
    // fade-out takes.
    world.Step(31); // the first instance ends by its authored fade-out of 0.5 s and is freed
    EXPECT_EQ(Playing(), 1u);
    EXPECT_EQ(Audio().Instances().size(), 1u);
    EXPECT_EQ(State().currentMusic, "Calm");
}

TEST_F(MusicHandlerTest, AnUnknownTrackStopsTheMusicAndPlaysNothing) {
    MusicHandler& handler = Start();
    handler.PlayMusic("Tense");
    handler.PlayMusic("Nonesuch");
    world.Step();
    EXPECT_EQ(Playing(), 0u);
    EXPECT_FALSE(handler.musicPlaying);
    EXPECT_EQ(State().currentMusic, "");

    State().currentMusic = "Kept"; // nothing playing: the name is left as it is
    handler.PlayMusic("Nonesuch");
    EXPECT_EQ(State().currentMusic, "Kept");

    handler.PlayMusic("Lost"); // a track whose event no bank holds is silent, not an error
    // The flag tells that a track was chosen, not that anything can be heard.
    EXPECT_TRUE(handler.musicPlaying);
    EXPECT_EQ(Playing(), 0u);
}

TEST_F(MusicHandlerTest, AFadeOutClearsTheTrackAtOnceAndEndsWithAnImmediateStopAfterTwoSeconds) {
    MusicHandler& handler = Start();
    handler.PlayMusic("Calm");
    world.Step(10);
    handler.StopMusic(true);
    EXPECT_EQ(State().currentMusic, "");
    EXPECT_TRUE(handler.musicPlaying);
    world.Step(60);
    // 61 fade steps have run, each taking 0.5 / 60: 1 - 61 / 120 is about 0.492, within the
    // tolerance.
    EXPECT_NEAR(Now()->volume, 0.5f, 0.01f);
    EXPECT_TRUE(Now()->playing);
    world.Step(58);
    // After 119 steps 1/120 of the volume is left.
    EXPECT_GT(Now()->volume, 0.0f);
    // 2 s (the first step came in the frame of the call): the volume reaches 0...
    world.Step(1);
    EXPECT_FLOAT_EQ(Now()->volume, 0.0f);
    EXPECT_TRUE(handler.musicPlaying);
    // ...and in the next frame the instance is stopped at once, without its own fade-out.
    world.Step(1);
    EXPECT_EQ(Playing(), 0u);
    EXPECT_FALSE(handler.musicPlaying);
    EXPECT_FALSE(handler.fadeRoutine.IsRunning());
}

TEST_F(MusicHandlerTest, PlayingTheSameTrackDuringItsFadeOutStartsItAgainFromTheBeginning) {
    MusicHandler& handler = Start();
    handler.PlayMusic("Calm");
    world.Step(30);
    handler.StopMusic(true);
    world.Step(30);
    handler.PlayMusic("Calm");
    world.Step();
    EXPECT_FALSE(handler.fadeRoutine.IsRunning());
    // A second instance was started; the fading one was not turned up again.
    EXPECT_EQ(Audio().Started().size(), 2u);
    EXPECT_NEAR(Now()->position, 1.0 / 60.0, 1e-6);
    EXPECT_FLOAT_EQ(Now()->volume, 1.0f);
    // The faded one ends by its own authored fade-out (0.5 s), not the handler's.
    world.Step(40);
    // 41 frames are enough for the authored fade-out, while the handler's fade would have needed
    // about 90 more, so a count of 1 tells the two apart.
    EXPECT_EQ(Playing(), 1u);
    EXPECT_EQ(State().currentMusic, "Calm");
}

TEST_F(MusicHandlerTest, StopMusicOsmerStopsTheSoundButKeepsTheTrackForASave) {
    MusicHandler& handler = Start();
    MusicHandler::OsmerStop(); // before any music: nothing
    MusicHandler::SetOsmerParam("Tension", 1);
    handler.PlayMusic("Calm");
    MusicHandler::OsmerStop();
    // 40 frames leave room for the 30 of the authored fade-out.
    world.Step(40);
    EXPECT_EQ(Playing(), 0u);
    EXPECT_EQ(State().currentMusic, "Calm");
    EXPECT_TRUE(handler.musicPlaying);
    handler.StopMusic(false);
    MusicHandler::OsmerStop(); // released: nothing
    MusicHandler::SetOsmerParam("Tension", 1);
    // The four calls made before the music and after its release announced nothing.
    EXPECT_EQ(music.size(), 3u); // play, stop (Osmer), stop
}

TEST_F(MusicHandlerTest, SetOsmerParamReachesItsValueAtTheSeekSpeed) {
    MusicHandler& handler = Start();
    handler.PlayMusic("Calm");
    MusicHandler::SetOsmerParam("Tension", 1);
    world.Step(60);
    // The parameter moves by 0.5 a second, so it is halfway after 60 frames and has arrived after
    // 121, one more than the 120 needed.
    EXPECT_NEAR(Now()->parameters.at("Tension"), 0.5f, 0.01f);
    EXPECT_NEAR(Now()->layerGains[1], 0.5f, 0.01f);
    world.Step(61);
    EXPECT_FLOAT_EQ(Now()->parameters.at("Tension"), 1.0f);
    // The change is announced once with its target value, not at each step on the way.
    ASSERT_EQ(music.size(), 2u);
    EXPECT_EQ(music[1],
              (nlohmann::json{
                  {"name", "Calm"}, {"action", "param"}, {"param", "Tension"}, {"value", 1}}));
}

TEST_F(MusicHandlerTest, TheMusicVolumeScalesTheMusicButNotTheSoundEffects) {
    MusicHandler& handler = Start();
    handler.PlayMusic("Tense");
    SFXHandler::instance->PlaySFX("Blip");
    handler.SetMusicVolume(0.25f);
    world.Step();
    EXPECT_FLOAT_EQ(Now()->layerGains[0], 0.25f);
    const auto& played = world.audio().Played();
    ASSERT_EQ(played.size(), 1u);
    // The settings give master x music here; a sound effect takes the master volume in its own
    // instance volume, so turning the music down leaves it alone.
    EXPECT_FLOAT_EQ(world.audio().AudibleVolume(played[0].voice), 1.0f);
}

TEST_F(MusicHandlerTest, DestroyingTheHandlerStopsItsMusic) {
    Start().PlayMusic("Tense");
    Object::Destroy(MusicHandler::instance->GetObject());
    world.Step();
    // The count comes from the engine, so it can still be taken when the handler is gone.
    EXPECT_EQ(Playing(), 0u);
}

} // namespace
