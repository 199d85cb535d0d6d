/*
 * Tests the audio engine against two outputs. With NullAudio the tests step the engine by fixed
 * frames and read positions, gains and fades from Info; with PulledOutput they pull the mixed
 * samples and look at single frames. The fixture writes a small content root with two clips of
 * constant level and one bank, so that expected gains are simple products. The usual order is
 * LoadBank, AllBanksLoaded, CreateInstance, Start and then Update, with any pulling of samples
 * after the Update.
 */
#include "engine/audio/AudioEngine.h"
#include "engine/backend/AudioOutput.h"
#include "engine/backend/FrameClock.h"
#include "engine/backend/MixerAudio.h"
#include "engine/services/ContentRoot.h"
#include "engine/services/Log.h"
#include "support/TempDir.h"
#include "support/WavFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

using namespace corvane;

namespace {

using corvane::testing::WriteFile;
using corvane::testing::WriteWav;

// An output with a mixing thread in name only: the test pulls the stream itself.
class PulledOutput : public AudioOutput {
public:
    int Play(const std::string&, const PlayOptions&) override { return 0; }
    void Stop(int) override {}
    void StopAll() override {}
    bool IsPlaying(int) const override { return false; }
    void SetVolume(int, float) override {}
    double ClipLength(const std::string&) override { return 0; }
    void Release(const std::string&) override {}
    void AttachStream(std::shared_ptr<AudioStream> s) override { stream = std::move(s); }
    // Lets go only of the stream it is given, so a detach for an earlier stream leaves a newer one
    // attached.
    void DetachStream(const AudioStream* s) override {
        if (stream.get() == s)
            stream.reset();
    }
    void SetClipGain(float g) override { gain = g; }
    float ClipGain() const override { return gain; }
    // The frame counts in the mixer test follow from this rate: a clip of 1 s is 48000 frames.
    int SampleRate() const override { return 48000; }
    bool RealTime() const override { return true; }

    // Returns two floats a frame, left then right, so frame n starts at index 2 * n. The buffer
    // starts as zeros, so with no stream attached the result is silence.
    std::vector<float> Pull(int frames) {
        std::vector<float> out(size_t(frames) * 2, 0.0f);
        if (stream)
            stream->MixInto(out.data(), frames);
        return out;
    }

    std::shared_ptr<AudioStream> stream;
    float gain = 1;
};

const char* BANK = R"({
  "buses": ["Bus:/Music"],
  "events": [
    { "path": "event:/Two", "fadeOut": 1.0,
      "parameters": [ { "name": "Tension", "min": 0, "max": 1, "initial": 0, "seekSpeed": 0.5 } ],
      "layers": [ { "name": "Base", "clip": "Music/Quarter" },
                  { "name": "Lead", "clip": "Music/Half", "volume": 0.5, "parameter": "Tension",
                    "curve": [[0, 0], [1, 1]] } ] },
    { "path": "event:/Intro", "intro": "Music/Quarter",
      "layers": [ { "name": "Loop", "clip": "Music/Half" } ] }
  ]
})";

struct AudioEngineTest : ::testing::Test {
    corvane::testing::TempDir temp;
    std::filesystem::path root;
    // Nothing here advances this clock; Run passes time to the engine alone.
    FrameClock clock;

    void SetUp() override {
        Log::ResetOnce();
        root = temp.Path();
        WriteFile(root / "game.json", R"({"id": "audio-test", "mainScene": "Scenes/Main"})");
        // The last argument is a 16-bit sample level: 8192 / 32768 = 0.25 and 16384 / 32768 = 0.5.
        // The different levels and lengths (1 s and 0.5 s) let a test tell which clip it hears.
        WriteWav(root / "Resources/Music/Quarter.wav", 1.0, 8192); // 0.25
        WriteWav(root / "Resources/Music/Half.wav", 0.5, 16384);   // 0.5
        WriteFile(root / "Resources/Audio/Bank.json", BANK);
    }

    // Frames of 1/60 s until `seconds` have passed.
    static void Run(AudioEngine& audio, double seconds) {
        // Adding 0.5 rounds to the nearest count, as a product just under a whole number would
        // otherwise lose a frame. Run(audio, 0.55) makes 33 updates.
        for (int i = 0; i < int(seconds * 60 + 0.5); ++i)
            audio.Update(1.0 / 60.0);
    }
};

TEST_F(AudioEngineTest, ABankLoadsOffTheFrameAndItsEventsPlay) {
    ContentRoot content(root);
    NullAudio sink(clock);
    // Made after the sink it points to, so it is destroyed first.
    AudioEngine audio(&sink, content);
    EXPECT_FALSE(audio.HasEvent("event:/Two"));
    audio.LoadBank("Audio/Bank");
    audio.LoadBank("Audio/Bank"); // asked twice, loaded once
    // With this sink a single call is enough. The tests on PulledOutput have to ask again until
    // the answer is true.
    EXPECT_TRUE(audio.AllBanksLoaded());
    ASSERT_TRUE(audio.HasEvent("event:/Two"));
    EventInstance music = audio.CreateInstance("event:/Two");
    ASSERT_TRUE(music.Valid());
    EXPECT_FALSE(audio.Info(music)->playing); // made stopped
    music.Start();
    Run(audio, 0.5);
    const auto info = *audio.Info(music);
    EXPECT_TRUE(info.playing);
    // Thirty updates of 1/60 s.
    EXPECT_NEAR(info.position, 0.5, 1e-6);
    ASSERT_EQ(info.layerGains.size(), 2u);
    EXPECT_FLOAT_EQ(info.layerGains[0], 1.0f);
    EXPECT_FLOAT_EQ(info.layerGains[1], 0.0f); // Tension 0 silences the lead
    EXPECT_EQ(audio.Started(), std::vector<std::string>{"event:/Two"});
}

TEST_F(AudioEngineTest, AParameterMovesToItsValueAtItsSeekSpeed) {
    ContentRoot content(root);
    NullAudio sink(clock);
    AudioEngine audio(&sink, content);
    audio.LoadBank("Audio/Bank");
    audio.AllBanksLoaded();
    EventInstance music = audio.CreateInstance("event:/Two");
    music.Start();
    // Sets the value to move towards; the parameter itself gets there over the following updates.
    EXPECT_TRUE(music.SetParameter("Tension", 1));
    EXPECT_FALSE(music.SetParameter("Nonesuch", 1));
    Run(audio, 1.0);
    // One second at 0.5 a second.
    EXPECT_NEAR(audio.Info(music)->parameters.at("Tension"), 0.5f, 1e-4);
    EXPECT_NEAR(audio.Info(music)->layerGains[1], 0.25f, 1e-4); // volume 0.5 x curve 0.5
    Run(audio, 1.0);
    EXPECT_FLOAT_EQ(audio.Info(music)->parameters.at("Tension"), 1.0f);
    Run(audio, 1.0);
    EXPECT_FLOAT_EQ(audio.Info(music)->parameters.at("Tension"), 1.0f); // no overshoot
    EXPECT_TRUE(music.SetParameter("Tension", 7));                      // clamped to the range
    Run(audio, 0.1);
    EXPECT_FLOAT_EQ(audio.Info(music)->parameters.at("Tension"), 1.0f);
}

TEST_F(AudioEngineTest, TheMasterBusScalesTheMusicAndLeavesTheSoundEffectsToTheirOwnBus) {
    ContentRoot content(root);
    NullAudio sink(clock);
    AudioEngine audio(&sink, content);
    audio.LoadBank("Audio/Bank");
    audio.AllBanksLoaded();
    EventInstance music = audio.CreateInstance("event:/Two");
    music.Start();
    // The two buses multiply: 0.5 x 0.5 leaves the Base layer, whose own gain is 1, at 0.25.
    audio.GetBus("Bus:/").SetVolume(0.5f);
    audio.GetBus("Bus:/Music").SetVolume(0.5f);
    EXPECT_FALSE(audio.GetBus("Bus:/Nowhere").Valid());
    audio.GetBus("Bus:/Nowhere").SetVolume(0.1f); // does nothing
    Run(audio, 0.1);
    EXPECT_FLOAT_EQ(audio.Info(music)->layerGains[0], 0.25f);
    // The master bus carries master x music from the settings: turning the music down must not
    // turn the sound effects down with it.
    EXPECT_FLOAT_EQ(sink.ClipGain(), 1.0f);
    // Started before its bus is turned down, so the last check shows that the change reaches a
    // voice already playing: 0.8 x 0.5 = 0.4.
    const int voice = sink.Play(root.string() + "/Resources/Music/Half.wav", {false, 0.8f});
    EXPECT_FLOAT_EQ(sink.AudibleVolume(voice), 0.8f);
    // The bank lists only Bus:/Music; this bus and Bus:/ can be used without being listed there.
    audio.GetBus("Bus:/SFX").SetVolume(0.5f);
    Run(audio, 0.1);
    EXPECT_FLOAT_EQ(sink.AudibleVolume(voice), 0.4f);
}

TEST_F(AudioEngineTest, StoppingWithFadeOutTakesTheAuthoredTimeAndReleasedHandlesDoNothing) {
    ContentRoot content(root);
    NullAudio sink(clock);
    AudioEngine audio(&sink, content);
    audio.LoadBank("Audio/Bank");
    audio.AllBanksLoaded();
    EventInstance music = audio.CreateInstance("event:/Two");
    music.Start();
    Run(audio, 0.2);
    music.Stop(StopMode::AllowFadeOut);
    Run(audio, 0.5);
    EXPECT_TRUE(audio.Info(music)->stopping);
    // Half of the authored 1 s has passed. The tolerance of 0.02 leaves room for one frame, 1/60 s
    // or about 0.017 of the fade.
    EXPECT_NEAR(audio.Info(music)->fade, 0.5f, 0.02f);
    // Brings the time since Stop to 1.05 s, just past the end of the fade.
    Run(audio, 0.55);
    EXPECT_FALSE(audio.Info(music)->playing);

    EventInstance other = audio.CreateInstance("event:/Intro"); // no fade-out authored
    other.Start();
    other.Stop(StopMode::AllowFadeOut);
    // With no fade to run, the event has ended by the time Stop returns, without an Update.
    EXPECT_FALSE(audio.Info(other)->playing);
    other.Release();
    // The released handle is looked at only after this update.
    audio.Update(1.0 / 60.0);
    EXPECT_FALSE(other.Valid());
    EXPECT_FALSE(audio.Info(other));
    // These calls go through a handle that is no longer valid; they must neither crash nor bring
    // the instance back.
    other.Start();
    other.SetVolume(0.3f);
    EXPECT_FALSE(other.SetParameter("Tension", 1));
    EXPECT_EQ(audio.Instances().size(), 1u); // only the first, kept
}

TEST_F(AudioEngineTest, TheMixerPlaysTheIntroOnceThenLoopsTheLayersSampleExactly) {
    ContentRoot content(root);
    PulledOutput out;
    AudioEngine audio(&out, content);
    audio.LoadBank("Audio/Bank");
    // The output decodes for real here, so the bank is not ready at once and the test has to wait
    // for it.
    while (!audio.AllBanksLoaded())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EventInstance music = audio.CreateInstance("event:/Intro");
    music.Start();
    // The start has to go through an Update before the samples are pulled.
    audio.Update(1.0 / 60.0);
    // The intro lasts 48000 frames at 0.25; the loop of 24000 frames at 0.5 follows.
    const std::vector<float> first = out.Pull(47990);
    EXPECT_NEAR(first[0], 0.25f, 1e-3);
    EXPECT_NEAR(first[1], 0.25f, 1e-3); // mono on both sides
    // Frames 47990 to 48009. Frame 9 of these is 47999, the last of the intro, and frame 10 is
    // 48000, the first of the loop; a seam one frame off fails one of the two checks.
    const std::vector<float> seam = out.Pull(20);
    EXPECT_NEAR(seam[2 * 9], 0.25f, 1e-3);
    EXPECT_NEAR(seam[2 * 10], 0.5f, 1e-3);
    // The seam already took 10 frames of the loop, so this pulls the rest and the next frame is
    // the loop's first again.
    out.Pull(24000 - 10);
    const std::vector<float> looped = out.Pull(4);
    EXPECT_NEAR(looped[0], 0.5f, 1e-3); // wrapped round to the loop's start, not silence

    audio.GetBus("Bus:/").SetVolume(0.5f);
    audio.Update(1.0 / 60.0);
    out.Pull(1000); // the gain glides to its new value over one buffer
    // The loop's level of 0.5 times the master bus at 0.5.
    EXPECT_NEAR(out.Pull(1)[0], 0.25f, 1e-3);
    music.Stop(StopMode::Immediate);
    audio.Update(1.0 / 60.0);
    // Passes over the end of the sound, so that the next frame must be exactly zero.
    out.Pull(100);
    EXPECT_FLOAT_EQ(out.Pull(1)[0], 0.0f);
}

TEST_F(AudioEngineTest, FaultyBanksAreReportedWithFileAndPlaceAndTheRestLoads) {
    struct Case {
        const char* text;
        const char* said; // part of the one message
        bool twoLoads;    // whether event:/Good still loads
    };
    // Each text has one fault, and the message must point to it in the form that suits it: file
    // and line for broken JSON, the path within the JSON for an unknown parameter, and the clip's
    // name or file for a clip that is missing or cannot be decoded. A faulty event must not take
    // event:/Good down with it.
    const Case cases[] = {
        {"{ not json", "Resources/Audio/Bad.json:1:", false},
        {R"({"events": [{"path": "event:/Bad", "layers": [{"clip": "Music/Nowhere"}]},
                        {"path": "event:/Good", "layers": [{"clip": "Music/Half"}]}]})",
         "Music/Nowhere", true},
        {R"({"events": [{"path": "event:/Bad", "layers": [{"clip": "Music/Half", "parameter": "X"}]},
                        {"path": "event:/Good", "layers": [{"clip": "Music/Half"}]}]})",
         "/events/0/layers/0/parameter", true},
        {R"({"events": [{"path": "event:/Bad", "layers": [{"clip": "Music/Broken"}]},
                        {"path": "event:/Good", "layers": [{"clip": "Music/Half"}]}]})",
         "Resources/Music/Broken.wav", true},
        {R"({"events": [{"path": "event:/Bad", "layerz": []}]})", "layerz", false},
    };
    WriteFile(root / "Resources/Music/Broken.wav", "RIFF junk that is no sound at all");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Overwrites the last case's bank. The content root, output and engine below are made anew
        // for each case, so nothing loaded earlier carries over.
        WriteFile(root / "Resources/Audio/Bad.json", c.text);
        ContentRoot content(root);
        PulledOutput out; // decodes for real
        AudioEngine audio(&out, content);
        // Has to exist before LoadBank so that it sees what loading logs.
        LogCapture log;
        audio.LoadBank("Audio/Bad");
        while (!audio.AllBanksLoaded())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // One fault gives one message, not a trail of them; the next check also needs an entry to
        // read.
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_NE(log.Entries()[0].message.find(c.said), std::string::npos)
            << log.Entries()[0].message;
        EXPECT_FALSE(audio.HasEvent("event:/Bad"));
        EXPECT_EQ(audio.HasEvent("event:/Good"), c.twoLoads);
        EXPECT_FALSE(audio.CreateInstance("event:/Bad").Valid());
    }
}

} // namespace
