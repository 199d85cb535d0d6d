/*
 * Checks that player settings survive a restart through the stored preferences, are clamped when a
 * stored value is out of range, and take effect in the dialogue, the music bus and the window.
 * Apart from the plain shape check, the tests change a value through the settings library, the
 * controls of the settings screen or the preferences themselves, then read it back from prefs(),
 * from the library's fields or from the part of the game that uses it. Restart() is the pivot: a
 * value the library holds after it has come through the preferences. Frames are stepped after a
 * start before the restored values are read.
 */
#include "game/support/FrontEndTestSupport.h"

#include "engine/audio/AudioEngine.h"
#include "engine/gui/Dropdown.h"
#include "engine/gui/Slider.h"
#include "engine/services/PreferenceStore.h"
#include "game/audio/MusicHandler.h"
#include "game/frontend/SettingsGUI.h"
#include "game/frontend/SettingsLibrary.h"

using namespace corvane;
using namespace corvane::game;
using namespace corvane::game::testing;

namespace {

class SettingsTest : public FrontEndTest {
protected:
    // Looked up at each call, so that no test keeps a reference from before a Restart().
    SettingsLibrary& settings() { return *SettingsLibrary::instance.Get(); }
};

TEST(SettingsShapes, OnlyResolutionsOfFourByThreeSixteenByNineAndSixteenByTenAreAccepted) {
    struct Case {
        int width, height;
        bool accepted;
    };
    // The match allows a little tolerance: 1366x768 is about 1.779 where 16:9 is 1.778, and it
    // still passes. 1280x1024 is 1.25, too far from 4:3 at 1.333, and 2560x1080 is about 2.37. The
    // zero size has no ratio at all and must be refused too.
    for (Case c : {Case{1920, 1200, true}, Case{1024, 768, true}, Case{2560, 1080, false},
                   Case{1366, 768, true}, Case{1920, 1080, true}, Case{1280, 1024, false},
                   Case{800, 600, true}, Case{0, 0, false}})
        EXPECT_EQ(SettingsLibrary::IsAccepted({c.width, c.height, 60}), c.accepted)
            << c.width << "x" << c.height;
}

TEST_F(SettingsTest, AChangeIsStoredAtOnceAndRestoredAtTheNextStart) {
    Step();
    // Taken before the speed is changed, as the yardstick for the halved wait both at once and
    // after the restart.
    const float normalWait = DialogueGUI::instance->Delays().letter;
    settings().SetTextSpeed(1);
    settings().SetMasterVolume(0.5f);
    settings().SetMusicVolume(0.5f);
    settings().SetSFXVolume(0.25f);
    EXPECT_EQ(prefs().GetInt(SettingsLibrary::TEXT_SPEED), 1);
    EXPECT_FLOAT_EQ(prefs().GetFloat(SettingsLibrary::MASTER_VOLUME), 0.5f);
    EXPECT_FLOAT_EQ(DialogueGUI::instance->Delays().letter, normalWait / 2) << "applied at once";

    Restart();
    Step(2);
    EXPECT_EQ(settings().textSpeed, 1);
    EXPECT_FLOAT_EQ(settings().masterVolume, 0.5f);
    EXPECT_FLOAT_EQ(settings().sfxVolume, 0.25f);
    EXPECT_FLOAT_EQ(DialogueGUI::instance->Delays().letter, normalWait / 2);
    EXPECT_TRUE(settings().volumeInit);
    // The music engine's master bus carries master x music once its banks are in.
    ASSERT_TRUE(StepUntil([] { return MusicHandler::instance->busLoaded; }, 60));
    // Two frames for the volume to reach the bus after the banks are in. Master 0.5 times music
    // 0.5 gives the expected 0.25.
    Step(2);
    EXPECT_FLOAT_EQ(MusicHandler::Audio()->GetBus(AudioEngine::MASTER_BUS).GetVolume(), 0.25f);
    EXPECT_TRUE(EventsOf("settings-corrected").empty());
}

TEST_F(SettingsTest, StoredValuesOutOfRangeAreClampedStoredAndReportedOnce) {
    // The stored values break the rules in different ways: above the range, below it, text for a
    // number, and indexes past the end. So 7 becomes 1, -2 becomes 0, the text becomes 0, mode 5
    // becomes 1 and resolution 99 becomes the last accepted index.
    prefs().SetFloat(SettingsLibrary::MASTER_VOLUME, 7.0f);
    prefs().SetFloat(SettingsLibrary::MUSIC_VOLUME, -2.0f);
    prefs().SetText(SettingsLibrary::TEXT_SPEED, "fast!");
    prefs().SetInt(SettingsLibrary::SCREEN_MODE, 5);
    prefs().SetInt(SettingsLibrary::RESOLUTION, 99);
    Restart();
    Step(2);
    EXPECT_FLOAT_EQ(prefs().GetFloat(SettingsLibrary::MASTER_VOLUME), 1.0f);
    EXPECT_FLOAT_EQ(prefs().GetFloat(SettingsLibrary::MUSIC_VOLUME), 0.0f);
    // The fallback of -1 tells a stored 0 from a key that holds no number.
    EXPECT_EQ(prefs().GetInt(SettingsLibrary::TEXT_SPEED, -1), 0);
    EXPECT_EQ(prefs().GetInt(SettingsLibrary::SCREEN_MODE), 1);
    const int last = int(settings().acceptedResolutions.size()) - 1;
    // With an empty list the last index would be -1, and the checks on it would prove nothing.
    ASSERT_GE(last, 0);
    EXPECT_EQ(prefs().GetInt(SettingsLibrary::RESOLUTION), last);
    EXPECT_EQ(settings().resolution, last);
    ASSERT_EQ(EventsOf("settings-corrected").size(), 1u);
    const std::string message = EventsOf("settings-corrected")[0].fields["message"];
    for (const char* key : {"Master Vol", "Music Vol", "Text Speed", "Screen Mode", "Resolution"})
        EXPECT_NE(message.find(key), std::string::npos) << key << " in " << message;

    events.clear();
    // The start before this one wrote the clamped values back, so nothing is left to correct.
    Restart();
    Step(2);
    EXPECT_TRUE(EventsOf("settings-corrected").empty()) << "reported once";
}

TEST_F(SettingsTest, WithoutAStoredResolutionTheScreenSizeIsTakenWhenItIsAccepted) {
    Step();
    // The setting is an index into the accepted list, not a size.
    const Resolution r = settings().acceptedResolutions[size_t(settings().resolution)];
    EXPECT_EQ(r.width, backend.ScreenSize().width);
    EXPECT_EQ(r.height, backend.ScreenSize().height);
    EXPECT_TRUE(prefs().HasKey(SettingsLibrary::RESOLUTION));

    // A screen size that no accepted resolution has applies and stores nothing.
    Stop();
    // Removed between Stop() and Start(), so that the new run does not find the resolution stored
    // by the first one.
    std::filesystem::remove(prefsFile);
    backend.SetResolution(1000, 999, false);
    Start();
    Step();
    EXPECT_FALSE(prefs().HasKey(SettingsLibrary::RESOLUTION));
    EXPECT_EQ(backend.ScreenSize().width, 1000);
}

TEST_F(SettingsTest, TheScreenShowsTheStoredValuesAndStoresEachChange) {
    Step();
    settings().SetTextSpeed(1);
    settings().SetMusicVolume(0.5f);
    auto* screen = loader().LoadGUIElement<SettingsGUI>(GUILoader::SETTINGS);
    Step();
    // The open screen holds one block on the dialogue and gives it back when it closes, as the
    // last check shows.
    EXPECT_EQ(DialogueGUI::progressBlock, 1);
    EXPECT_EQ(screen->textSpeed->Value(), 1);
    EXPECT_FLOAT_EQ(screen->musicVolume->Value(), 0.5f);
    EXPECT_EQ(screen->resolution->Options().size(), settings().acceptedResolutions.size());
    EXPECT_EQ(screen->screenMode->Options()[1].text, "Windowed");

    screen->textSpeed->SetValue(0);
    // 0.125 is exact in binary, so 12.5 percent is a true tie and shows the rounding rule.
    screen->sfxVolume->SetValue(0.125f);
    EXPECT_EQ(prefs().GetInt(SettingsLibrary::TEXT_SPEED, -1), 0);
    EXPECT_FLOAT_EQ(prefs().GetFloat(SettingsLibrary::SFX_VOLUME), 0.125f);
    Object* label = Element(GUILoader::SETTINGS)->Find("Panel/Sound Volume/Value");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetComponent<Text>()->GetText(), "12") << "12.5 rounds to the even 12";
    screen->sfxVolume->SetValue(0.5f);
    EXPECT_EQ(label->GetComponent<Text>()->GetText(), "50");

    screen->screenMode->SetValue(1);
    EXPECT_FALSE(backend.Fullscreen()) << "windowed keeps the resolution";
    screen->Close();
    Step();
    EXPECT_EQ(DialogueGUI::progressBlock, 0);
}

} // namespace
