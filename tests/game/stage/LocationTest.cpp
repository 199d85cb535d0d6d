/*
 * Checks how locations are looked up, shown, faded, covered by scene pictures and restored from a
 * record. Lookups query the library directly, while display tests mostly play script commands and
 * then compare the display, the game state and the recorded events. Time is counted in frames of
 * 1/60 s, so a half-second fade is 30 frames and the expected numbers are sums of such steps. One
 * test calls the look-ahead on a compiled script without playing it, and the last builds a small
 * scene of its own.
 */
#include "game/support/LocationTestSupport.h"

#include "engine/gui/Image.h"
#include "game/dialogue/LookAhead.h"
#include "game/effects/FadeModule.h"
#include "game/effects/ScreenParticleLoader.h"
#include "game/gui/GUILoader.h"
#include "game/stage/PaintingDisplay.h"

using namespace corvane;
using namespace corvane::game;
using namespace corvane::game::testing;

namespace {

using LocationLibraryTest = LocationWorld;
using LocationDisplayTest = LocationWorld;

std::string BackgroundSprite() {
    return LocationDisplay::instance->background->Sprite().path;
}
float ScreenAlpha() {
    return ScreenFader::instance->GetAlpha();
}

TEST_F(LocationLibraryTest, TheCourtroomIsFoundInEveryEpisodeAndOtherNamesOnlyInTheirOwn) {
    // The courtroom is a member of the library and not an entry of an episode's list, so the same
    // address must come back whatever the number.
    for (int episode : {0, 1, 2, 7})
        EXPECT_EQ(library().GetLocation("Courtroom", episode), &library().courtroom) << episode;
    EXPECT_EQ(library().GetLocation("Office", 0)->displayName, "Debug Office");
    EXPECT_EQ(library().GetLocation("Office", 1)->displayName, "Study");
    // A lookup by name under number 9 ends at the debug entry, the same one that episode 0 gives.
    // The lookup by index behaves differently and gives nullptr for a number without a list.
    EXPECT_EQ(library().GetLocation("Office", 9)->displayName, "Debug Office");
    EXPECT_EQ(library().GetLocation("Hall", 2), nullptr);
}

TEST_F(LocationLibraryTest, NamesAreCaseSensitiveAndAMissingNameIsLoggedOnce) {
    LogCapture log;
    EXPECT_EQ(library().GetLocation("hall", 1), nullptr);
    EXPECT_EQ(library().GetLocation("hall", 1), nullptr);
    EXPECT_EQ(library().GetLocation("courtroom", 1), nullptr);
    int reports = 0;
    // The comparison yields 0 or 1, so the sum counts matching entries. Two failed lookups of
    // "hall" must leave one report; the message for "courtroom" does not contain the searched
    // text.
    for (auto& entry : log.Entries())
        reports += entry.message.find("no location named \"hall\"") != std::string::npos;
    EXPECT_EQ(reports, 1);
}

TEST_F(LocationLibraryTest, ByIndexEachEpisodeHasItsOwnListAndOtherNumbersHaveNone) {
    EXPECT_EQ(library().GetLocation(0, 1)->name, "Hall");
    EXPECT_EQ(library().GetLocation(0, 0)->displayName, "Debug Office");
    // Index 4 lies beyond the end of episode 1's list, and number 5 has no list at all; both must
    // give nullptr and not read out of range.
    EXPECT_EQ(library().GetLocation(4, 1), nullptr);
    EXPECT_EQ(library().GetLocation(0, 5), nullptr);
    EXPECT_EQ(library().GetLocation(0, 2), nullptr);
}

TEST_F(LocationDisplayTest, ALocationLoadedBeforeTheNextLineIsAnnouncedToTheBackgroundAhead) {
    // Read from the line on show: up to the next line, or up to what may leave the straight run.
    struct Case {
        const char* what;
        const char* script;
        std::vector<std::string> upcoming;
    } cases[] = {
        {"before the next line",
         "Here.\n<<FadeOut 2>>\n<<LoadLocation Garden false>>\nThere.",
         {"Art/Garden"}},
        {"after the next line", "Here.\nStill here.\n<<LoadLocation Garden false>>", {}},
        {"behind options", "Here.\n-> Go\n    <<LoadLocation Garden false>>", {}},
        {"an unknown name", "Here.\n<<LoadLocation Nowhere false>>\nThere.", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each script is wrapped in a node of its own and compiled here, not played, so the
        // look-ahead can be called by itself.
        auto result = script::Compile(
            {{"ahead.yarn", std::string("title: Start\n---\n") + c.script + "\n===\n"}});
        ASSERT_TRUE(result.Succeeded());
        const script::Program program = result.project.Compiled();
        const script::Node& node = *program.GetNode("Start");
        int line = 0;
        // Finds the instruction that shows "Here.", the position from which the look-ahead reads.
        // The loop has no bound of its own, so every script in the table must contain a line.
        while (node.instructions[static_cast<std::size_t>(line)].opcode != script::OpCode::RunLine)
            ++line;
        // Emptied before each case, so that sprites announced for an earlier one cannot pass for a
        // result of this one.
        display().background->SetUpcomingSprites({});
        AnnounceWhatFollows(program, node, line);
        std::vector<std::string> upcoming;
        for (const AssetPath& sprite : display().background->UpcomingSprites())
            upcoming.push_back(sprite.path);
        EXPECT_EQ(upcoming, c.upcoming);
        EXPECT_EQ(BackgroundSprite(), "") << "nothing is shown";
    }
    // Shown, it is expected no more.
    Play("<<LoadLocation Garden false>>\nArrived.");
    EXPECT_TRUE(display().background->UpcomingSprites().empty());
}

TEST_F(LocationDisplayTest, WithoutFadeTheLocationIsShownAtOnceAndTheScreenIsNotFaded) {
    // A scene picture left in the state from before. Loading a location must clear it, or a later
    // restore would put the picture over the new location.
    state().loadedCG = "Art/Moonlight";
    Play("<<LoadLocation Garden false>>\nArrived.");
    EXPECT_TRUE(Saw("Arrived."));
    EXPECT_EQ(FrameOf("location:Garden"), 1);
    EXPECT_EQ(state().location, "Garden");
    EXPECT_EQ(state().loadedCG, "");
    EXPECT_EQ(display().currentLocation.displayName, "Rose Garden");
    EXPECT_EQ(BackgroundSprite(), "Art/Garden");
    // Forty frames outlast the 30 of a fade to black, so a fade started by mistake would have had
    // time to show.
    Step(40);
    EXPECT_EQ(ScreenAlpha(), 0.0f);
}

TEST_F(LocationDisplayTest, AFadedChangeGoesBlackShowsTheLocationWaitsHalfASecondAndFadesBack) {
    Play("<<LoadLocation Hall true>>\nArrived.");
    const int64_t start = Frame();
    // The value -1 stands for an event that has not been recorded yet: the screen must be black
    // before the location changes.
    EXPECT_EQ(FrameOf("location:Hall"), -1);
    int frames = StepUntilLine("Arrived.");
    // 30 frames to black; the location appears in the frame after the fade's last step; half a
    // second (30 frames) of black; 30 frames back.
    EXPECT_EQ(FrameOf("location:Hall") - start, 30);
    EXPECT_EQ(frames, 90);
    EXPECT_EQ(ScreenAlpha(), 0.0f);
    EXPECT_EQ(BackgroundSprite(), "Art/Hall");
}

TEST_F(LocationDisplayTest, AFadedChangeOnABlackScreenDoesNotFadeOutFirst) {
    ScreenFader::instance->SetAlpha(1);
    Play("<<LoadLocation Hall true>>\nArrived.");
    // Without a fade to black in front, the location appears in the very frame in which the
    // command is played.
    EXPECT_EQ(FrameOf("location:Hall"), Frame());
    // The half second of black is 30 frames. After 29 the screen is still black, and the 31
    // counted below are the last of the wait and 30 of fading back.
    Step(29);
    EXPECT_EQ(ScreenAlpha(), 1.0f); // still waiting with the location in place
    int frames = StepUntilLine("Arrived.");
    EXPECT_EQ(frames, 31);
    EXPECT_EQ(ScreenAlpha(), 0.0f);
}

TEST_F(LocationDisplayTest, ANameTheEpisodeLacksChangesNothingAndIsLoggedWithTheName) {
    Play("<<LoadLocation Garden false>>");
    LogCapture log;
    Play("<<LoadLocation Attic true>>\nStill here.");
    EXPECT_TRUE(Saw("Still here."));
    EXPECT_EQ(state().location, "Garden");
    EXPECT_EQ(BackgroundSprite(), "Art/Garden");
    EXPECT_TRUE(log.Contains("\"Attic\"", Log::Level::Warn));
    // The command asked for a fade. Had one begun in spite of the unknown name, five frames at
    // 1/30 each would have left the screen about a sixth dark.
    Step(5);
    EXPECT_EQ(ScreenAlpha(), 0.0f);
}

TEST_F(LocationDisplayTest, TheBackgroundOverrideIsShownAndABrokenPathShowsNoSprite) {
    // The override is set before the location is loaded, since this test expects the load to pick
    // it up.
    Play("<<OverrideLocBack Garden \"Art/Garden Night\">>\n<<LoadLocation Garden false>>");
    EXPECT_EQ(BackgroundSprite(), "Art/Garden Night");
    LogCapture log;
    // The location is loaded although its sprite cannot be found. The background must end up empty
    // and not keep the garden's picture, and the log must name the path.
    Play("<<LoadLocation Broken false>>");
    EXPECT_EQ(BackgroundSprite(), "");
    EXPECT_TRUE(log.Contains("Art/Missing", Log::Level::Warn));
}

TEST_F(LocationDisplayTest, AScenePictureCoversTheLocationUntilItIsUnloaded) {
    Play("<<OverrideLocBack Garden \"Art/Garden Night\">>\n<<LoadLocation Garden false>>\n"
         "<<LoadCG Art/Moonlight false>>\nLooking.\n<<UnloadCG false>>\nBack.");
    EXPECT_EQ(BackgroundSprite(), "Art/Moonlight");
    EXPECT_EQ(state().loadedCG, "Art/Moonlight");
    EXPECT_FALSE(Saw("Looking.")); // the picture holds the script one frame
    // A single frame carries the script through "Looking.", the unload and "Back.", since
    // unloading without a fade does not wait here. The background that returns is the override,
    // not the authored picture.
    Step();
    EXPECT_TRUE(Saw("Back."));
    EXPECT_EQ(BackgroundSprite(), "Art/Garden Night");
    EXPECT_EQ(state().loadedCG, "");
}

TEST_F(LocationDisplayTest, AFadedScenePictureTakesTwoFadesAndAFrame) {
    Play("<<LoadLocation Garden false>>\n<<LoadCG Art/Moonlight true>>\nLooking.");
    // 30 frames to black, 30 frames back and the one frame for which a scene picture holds the
    // script make 61.
    EXPECT_EQ(StepUntilLine("Looking."), 61);
    EXPECT_EQ(BackgroundSprite(), "Art/Moonlight");
    EXPECT_EQ(ScreenAlpha(), 0.0f);
}

TEST_F(LocationDisplayTest, ALocationPlaysItsParticleEffectAndTheNextOneStopsIt) {
    ScreenParticleLoader& particles = *ScreenParticleLoader::instance.Get();
    Play("<<LoadLocation Garden false>>");
    EXPECT_TRUE(particles.IsPlaying("Leaves"));
    // The effect is already running when it is asked for twice more, once by the command and once
    // by the load. One instance must remain, or copies would pile up with every visit.
    Play("<<PlayParticle Leaves>>\n<<LoadLocation Garden false>>");
    EXPECT_EQ(particles.particleInst.size(), 1u);
    Play("<<LoadLocation Hall false>>");
    EXPECT_TRUE(particles.particleInst.empty());
}

TEST_F(LocationDisplayTest, ABrokenParticleEffectIsReportedAndTheLocationStillShows) {
    LogCapture log;
    Play("<<LoadLocation Broken false>>\nArrived.");
    EXPECT_TRUE(Saw("Arrived."));
    // The failure of the effect must not stop the load half way: the state names the new location
    // and the script goes on, while the error is both logged and recorded as an event.
    EXPECT_EQ(state().location, "Broken");
    EXPECT_TRUE(log.Contains("particle effect of location \"Broken\"", Log::Level::Error));
    EXPECT_NE(std::find(events.begin(), events.end(), "error"), events.end());
}

TEST_F(LocationDisplayTest, BlackScreenDarkensTheBackgroundUntilTheNextLocation) {
    Play("<<LoadLocation Garden false>>");
    display().BlackScreen();
    // The darkening is a colour on the background image and does not touch the screen fader. The
    // next load has to set it back to white, or the new location would stay black.
    EXPECT_EQ(display().background->GetColour(), Colour::Black());
    Play("<<LoadLocation Hall false>>");
    EXPECT_EQ(display().background->GetColour(), Colour::White());
}

struct OccupantCase {
    const char* location;
    const char* overrideOccupant; // nullptr: no override
    bool exists;
};

TEST_F(LocationDisplayTest, OccupantExistsFollowsTheOverrideBeforeTheAuthoredOccupant) {
    const OccupantCase cases[] = {
        {"Hall", nullptr, true},        // authored occupant
        {"Garden", nullptr, false},     // none at all
        {"Garden", "Pip Marlow", true}, // blank authored, override with a name
        {"Garden", "", false},          // an override without a name counts as none
        {"Hall", "", true},             // ... so the authored one counts again
    };
    for (const OccupantCase& c : cases) {
        // Overrides outlive a change of location, so those of the previous case are removed before
        // the next one.
        state().occupantOverrides.clear();
        Play(std::string("<<LoadLocation ") + c.location + " false>>");
        Step(10); // the hall's occupant fades out when it is left
        // The override belongs to the current location, so it can be set only after the load
        // above.
        if (c.overrideOccupant)
            Play(std::string("<<SetOccupant \"") + c.overrideOccupant + "\" Happy>>");
        Play("<<if occupantExists()>>\nSomeone.\n<<else>>\nNo one.\n<<endif>>");
        // Lines pile up over the cases, so the last one is the answer to this case's question.
        EXPECT_EQ(lines.back(), c.exists ? "Someone." : "No one.")
            << c.location << " / " << (c.overrideOccupant ? c.overrideOccupant : "(none)");
    }
}

TEST_F(LocationDisplayTest, SetOccupantOverridesTheCurrentLocationOnly) {
    Play("<<LoadLocation Garden false>>\n<<SetOccupant Pip Sad>>\n<<SetOccupant Wren Happy>>");
    // The second command replaces the first for the same location. For a location without an
    // override the answer is a pair of empty strings.
    EXPECT_EQ(state().GetOccupantOverride("Garden"),
              (std::pair<std::string, std::string>{"Wren", "Happy"}));
    EXPECT_EQ(state().GetOccupantOverride("Hall"), (std::pair<std::string, std::string>{"", ""}));
}

TEST_F(LocationDisplayTest, LoadingALocationClosesAnOpenMoveMenu) {
    Play("<<LoadLocation Garden false>>\n<<Move>>");
    ASSERT_NE(GUILoader::instance->GetGUIElement("Move"), nullptr);
    // Called directly and not through a script command, which shows that the closing of the menu
    // belongs to the display's own load.
    display().LoadLocation(*library().GetLocation("Hall", 1));
    // Closing takes effect over the following frames, so the menu is looked up after two steps.
    Step(2);
    EXPECT_EQ(GUILoader::instance->GetGUIElement("Move"), nullptr);
    EXPECT_FALSE(state().autoLocInit);
}

TEST_F(LocationDisplayTest, RestoringARecordWithoutALocationShowsTheEpisodesFirstOne) {
    // A blank name, not an empty one, must also count as no location.
    state().location = " ";
    // No frame is stepped afterwards, so the location has to be in place by the sequence's first
    // wait.
    scene().StartSequence(LocationDisplay::RestoreFromRecord());
    EXPECT_EQ(state().location, "Hall");
    EXPECT_EQ(BackgroundSprite(), "Art/Hall");
}

TEST_F(LocationDisplayTest, RestoringARecordWithAScenePictureShowsItOverTheLocation) {
    state().location = "Garden";
    state().loadedCG = "Art/Moonlight";
    // Loading a location clears loadedCG, so the restore has to keep the recorded picture and show
    // it afterwards. It then waits one frame, as the script command does, which is why the
    // sequence is still running until the step below.
    SequenceHandle restore = scene().StartSequence(LocationDisplay::RestoreFromRecord());
    EXPECT_EQ(display().currentLocation.name, "Garden");
    EXPECT_EQ(BackgroundSprite(), "Art/Moonlight");
    EXPECT_TRUE(restore.IsRunning());
    Step();
    EXPECT_FALSE(restore.IsRunning());
    EXPECT_EQ(state().loadedCG, "Art/Moonlight");
    EXPECT_EQ(ScreenAlpha(), 0.0f);
}

TEST(PaintingDisplayTest, ThePictureIsShownOpaque) {
    Scene scene;
    Object* element = scene.CreateObject("Painting");
    auto* picture = element->AddComponent<Image>();
    // The image starts out fully transparent, so setting the sprite alone would leave the painting
    // unseen.
    picture->SetColour(Colour{1, 1, 1, 0});
    auto* painting = element->AddComponent<PaintingDisplay>();
    painting->paintImage.Reset(picture);
    painting->SetImage("Assets/Resources/Art/Painting.svg");
    // The folder prefix and the file extension are dropped: "Assets/Resources/Art/Painting.svg"
    // becomes "Art/Painting".
    EXPECT_EQ(picture->Sprite().path, "Art/Painting");
    EXPECT_EQ(picture->GetColour(), Colour::White());
}

} // namespace
