// The courtroom loader: making and destroying the courtroom around the portrait handler, its
// faults, the wide shot with its gallery animation and murmur, and the gallery murmur commands.

#include "game/support/CourtTestSupport.h"

#include "game/dialogue/Axiom.h"
#include "game/stage/CourtroomWideShot.h"
#include "game/state/GameStateHandler.h"

namespace corvane::game::courttest {
namespace {

using View = CourtroomHandler::View;

// Drives the courtroom loader through its script commands, starting from a world without a
// courtroom. Loading moves the portrait handler from the stage into the new courtroom, and
// unloading must hand it back, because an object owns its children and would take the handler with
// it. A wide shot hides the courtroom while it is up and shows it again afterwards. The record is
// a reference to the live game state, so each check sees what the loader has just written there.
// Starting a sequence runs it up to its first wait, which lets a test look before any frame has
// passed.
struct CourtroomLoaderTest : ::testing::Test {
    CourtWorld world;
    Object* loaderObject = world.Find("Main/Stage/Courtroom Loader");
    Object* stage = world.Find("Main/Stage");
    GameState& record = GameStateHandler::instance->gameState;

    CourtroomWideShot* Wide() { return world.loader().wideInstance.Get(); }
    // Asks the singleton on each call because loads and unloads replace the courtroom; a stored
    // pointer would go stale. Null means that no courtroom is loaded.
    Object* Court() {
        CourtroomHandler* court = CourtroomHandler::instance.Get();
        return court ? court->GetObject() : nullptr;
    }
};

TEST_F(CourtroomLoaderTest, LoadingMakesTheCourtroomAroundTheWitnessStandAndASecondLoadOnlyWaits) {
    // The witness is loaded while the portrait handler still sits on the stage, so the load has to
    // carry a handler that is in use.
    world.portraits().LoadCharacter("Dorian Hale");
    world.events.clear();
    SequenceHandle load = world.Start(CourtroomLoader::YarnLoadCourtroom());
    ASSERT_NE(Court(), nullptr) << "usable as soon as the load has started";
    EXPECT_EQ(Court()->Parent(), loaderObject);
    EXPECT_EQ(world.portraits().GetObject()->Parent(), Court());
    EXPECT_EQ(world.portraits().GetObject()->SiblingIndex(), 2)
        << "between the seats and the desks";
    EXPECT_EQ(record.courtroom, 0);
    EXPECT_EQ(record.location, "Courtroom");
    EXPECT_EQ(world.Fields("courtroom"),
              (std::vector<nlohmann::json>{{{"index", 0}, {"loaded", true}}}));
    // 0.2 s is twelve frames; a wait reaching its time in the frame after counts one more
    const int first = world.FramesUntilDone(load);
    EXPECT_GE(first, 12);
    EXPECT_LE(first, 13);

    Object* court = Court();
    // Loading the index already shown takes the same number of frames, but keeps the same object
    // and records no second event.
    EXPECT_EQ(world.Run(CourtroomLoader::YarnLoadCourtroomByIndex(0)), first);
    EXPECT_EQ(Court(), court);
    EXPECT_EQ(world.Count("courtroom"), 1);
}

TEST_F(CourtroomLoaderTest, UnloadingGivesThePortraitHandlerBackWithoutItsPortraitButWithItsName) {
    world.LoadCourt();
    world.portraits().LoadCharacter("Dorian Hale");
    // A ref and not a pointer, because it turns false when the courtroom is destroyed.
    Ref<Object> court = Court();
    world.Run(CourtroomLoader::YarnUnloadCourtroom());
    EXPECT_FALSE(court);
    EXPECT_EQ(CourtroomHandler::instance.Get(), nullptr);
    EXPECT_EQ(world.portraits().GetObject()->Parent(), stage);
    EXPECT_EQ(world.portraits().GetObject()->SiblingIndex(), 1);
    EXPECT_EQ(world.portraits().currentChar.Get(), nullptr);
    EXPECT_EQ(world.portraits().currentCharName, "Dorian Hale");
    EXPECT_EQ(record.courtroom, -1);
    // The event names the courtroom that was left, index 0, although the record already says -1.
    EXPECT_EQ(world.Fields("courtroom").back(), (nlohmann::json{{"index", 0}, {"loaded", false}}));
    EXPECT_GE(world.Run(CourtroomLoader::YarnUnloadCourtroom()), 12) << "without one it only waits";
}

TEST_F(CourtroomLoaderTest,
       ACourtroomOutsideTheListOrWhoseTemplateFailsIsReportedOnceAndLeavesNothing) {
    // The first two indices lie outside the list, and -1 is also what the record holds when no
    // courtroom is loaded. The other three are listed, but their templates fail in different ways.
    // The text is the part of the message that tells the faults apart.
    struct Case {
        int index;
        const char* said;
    } cases[] = {
        {7, "no courtroom 7"},    {-1, "no courtroom -1"},        {1, "Courtroom/Broken"},
        {2, "Courtroom/Missing"}, {3, "has no CourtroomHandler"},
    };
    for (const Case& c : cases) {
        world.events.clear();
        LogCapture log;
        // Each index is tried twice while the events are cleared only once per case, so a count of
        // one shows that the repeat stays silent. Both attempts must still take their usual wait,
        // or a script would run on early.
        for (int attempt = 0; attempt < 2; ++attempt)
            EXPECT_GE(world.Run(CourtroomLoader::YarnLoadCourtroomByIndex(c.index)), 12)
                << "the script goes on";
        EXPECT_EQ(Court(), nullptr) << c.index;
        // A template that fails halfway must not leave a partly made object under the loader, and
        // the portrait handler must still be on the stage.
        EXPECT_EQ(loaderObject->ChildCount(), 0u) << c.index;
        EXPECT_EQ(world.portraits().GetObject()->Parent(), stage);
        EXPECT_EQ(record.courtroom, -1);
        ASSERT_EQ(world.Count("error"), 1) << c.index << ": once";
        const std::string message = world.Fields("error")[0]["message"];
        EXPECT_NE(message.find(c.said), std::string::npos) << message;
        EXPECT_TRUE(log.Contains(c.said, Log::Level::Error));
    }
}

TEST_F(CourtroomLoaderTest,
       AGalleryMurmurShowsTheMurmuringWideShotForItsTimeThenTheCourtroomAgain) {
    CourtroomHandler& court = world.LoadCourt();
    world.Step(); // the seated portraits settle
    world.events.clear();
    SequenceHandle murmur = world.Start(CourtroomLoader::YarnGalleryMurmur());
    ASSERT_NE(Wide(), nullptr);
    EXPECT_EQ(Wide()->GetObject()->Parent(), world.Find("Main/Stage/Background"));
    EXPECT_FALSE(court.GetObject()->ActiveSelf());
    // The murmur marks its wide shot as ending from the very start. A state saved meanwhile then
    // restores the courtroom view and not the wide shot.
    EXPECT_TRUE(world.loader().IsWideShotEnding());
    EXPECT_TRUE(court.nextViewcut) << "the way back cuts";
    world.Step(2);
    EXPECT_EQ(world.Loops("Gallery"), 1);
    // Two frames have already passed, so the whole murmur lasts 120 to 123 frames, about two
    // seconds at sixty a second.
    const int frames = world.FramesUntilDone(murmur);
    EXPECT_GE(frames, 118);
    EXPECT_LE(frames, 121);
    EXPECT_EQ(Wide(), nullptr);
    EXPECT_TRUE(court.GetObject()->ActiveSelf());
    world.Step();
    EXPECT_EQ(world.Loops("Gallery"), 0) << "the murmur stops with the wide shot";
    EXPECT_EQ(world.Fields("wide-shot"),
              (std::vector<nlohmann::json>{{{"shown", true}}, {{"shown", false}}}));

    world.events.clear();
    // No cut is asked for here. The murmur left nextViewcut set, and this first view change uses
    // it up.
    world.Run(court.SetView(View::Defense));
    EXPECT_EQ(world.Fields("court-view").back()["cut"], true);
}

TEST_F(CourtroomLoaderTest, TheMurmurKeepsLoopingAfterTheWideShotWhenAskedToStay) {
    world.LoadCourt();
    world.Run(CourtroomLoader::YarnGalleryMurmurSFXStays());
    world.Step(2);
    EXPECT_EQ(Wide(), nullptr);
    EXPECT_EQ(world.Loops("Gallery"), 1);
    // Once asked to stay, the loop outlives the wide shot, so it has to be stopped by name.
    SFXHandler::YarnStopSFX("Gallery");
    world.Step();
    EXPECT_EQ(world.Loops("Gallery"), 0);

    CourtroomLoader::YarnLoadWide();
    world.Step(2);
    // The same request made by separate commands: it comes while the wide shot is up, before the
    // unload that would otherwise silence the murmur.
    CourtroomLoader::YarnWideShotSFXStays();
    CourtroomLoader::YarnUnloadWide();
    world.Step();
    EXPECT_EQ(world.Loops("Gallery"), 1);
}

TEST_F(CourtroomLoaderTest, TheWideShotPutsTheWitnessOnTheStandOrLeavesTheStandAsAuthored) {
    world.LoadCourt();
    // One character changes the sprite on the stand and the other leaves the sprite that the wide
    // shot came with.
    struct Case {
        const char* character;
        const char* stand;
    } cases[] = {{"Dorian Hale", "Art/Dorian/witness"}, {"Wren Ashby", "Art/Stand Empty"}};
    for (const Case& c : cases) {
        world.portraits().LoadCharacter(c.character);
        CourtroomLoader::YarnLoadWide();
        ASSERT_NE(Wide(), nullptr);
        EXPECT_EQ(SpriteOf(Wide()->witness.Get()), c.stand) << c.character;
        // On the second pass the flag is still set from the first unload, so this also proves that
        // loading clears it.
        EXPECT_FALSE(world.loader().IsWideShotEnding());
        CourtroomLoader::YarnUnloadWide();
        EXPECT_TRUE(world.loader().IsWideShotEnding());
        world.Step();
    }
    Wide(); // none left
    EXPECT_EQ(Wide(), nullptr);
    CourtroomLoader::YarnUnloadWide();
    EXPECT_TRUE(world.loader().IsWideShotEnding()) << "unloading without one still sets the flag";
}

TEST_F(CourtroomLoaderTest, TheWideShotsGalleryAnnouncesEveryFrameOfItsAnimation) {
    // Each frame follows the last a seventh of a second later: the renderer can have them made
    // while the first shows.
    world.LoadCourt();
    CourtroomLoader::YarnLoadWide();
    ASSERT_NE(Wide(), nullptr);
    ASSERT_FALSE(Wide()->gallerySpriteAnim.empty());
    std::vector<std::string> announced;
    for (const AssetPath& sprite : Wide()->gallery->UpcomingSprites())
        announced.push_back(sprite.path);
    std::vector<std::string> frames;
    // The animation keeps its frames as resource paths and the image announces asset paths, so
    // each frame is parsed before the lists are compared, order included.
    for (const std::string& frame : Wide()->gallerySpriteAnim)
        frames.push_back(Axiom::ParseResourcePath(frame));
    EXPECT_EQ(announced, frames);
}

TEST_F(CourtroomLoaderTest, LoadingTheWideShotTwiceOnlyMarksItNotEnding) {
    world.LoadCourt();
    CourtroomLoader::YarnLoadWide();
    CourtroomWideShot* first = Wide();
    // Set by hand to imitate a wide shot on its way out. The second load must keep the object,
    // clear the flag and record no new event.
    world.loader().wideShotEnding = true;
    CourtroomLoader::YarnLoadWide();
    EXPECT_EQ(Wide(), first);
    EXPECT_FALSE(world.loader().IsWideShotEnding());
    EXPECT_EQ(world.Count("wide-shot"), 1);
}

TEST_F(CourtroomLoaderTest, TheWideShotWithoutACourtroomIsReportedOnceAndShowsNothing) {
    // Two loads and two murmurs make four attempts that share a single error. The murmur ends in
    // zero frames, since there is nothing to show and so nothing to wait for.
    for (int i = 0; i < 2; ++i) {
        CourtroomLoader::YarnLoadWide();
        EXPECT_EQ(world.Run(CourtroomLoader::YarnGalleryMurmur()), 0);
    }
    EXPECT_EQ(Wide(), nullptr);
    EXPECT_EQ(world.Find("Main/Stage/Background")->ChildCount(), 0u);
    EXPECT_EQ(world.Count("error"), 1);
    EXPECT_EQ(world.Count("wide-shot"), 0);
}

TEST_F(CourtroomLoaderTest, SevenGalleryFramesTakeOneSecondAPassPlusOneFrame) {
    world.LoadCourt();
    CourtroomLoader::YarnLoadWide();
    Image* gallery = Wide()->gallery.Get();
    EXPECT_EQ(SpriteOf(gallery), "Art/Gallery/1") << "the first frame at once";
    std::vector<int> firstFrames;
    // At 61 frames a pass, 250 frames hold four returns to the first sprite, at 61, 122, 183 and
    // 244, which leaves one to spare over the three checked.
    for (int frame = 1; frame <= 250; ++frame) {
        std::string before = SpriteOf(gallery);
        world.Step();
        // Only the change back to the first sprite counts. Without the look at the frame before,
        // each frame that sprite stays on screen would be recorded.
        if (SpriteOf(gallery) == "Art/Gallery/1" && before != "Art/Gallery/1")
            firstFrames.push_back(frame);
    }
    ASSERT_GE(firstFrames.size(), 3u);
    // seven waits of 1/7 s end in frames 9, 18, 26, 35, 43, 52, 60, then one frame more
    EXPECT_EQ(firstFrames[0], 61);
    // The later passes have the same length as the first, so the extra frame is paid once per pass
    // and does not grow.
    EXPECT_EQ(firstFrames[1] - firstFrames[0], 61);
    EXPECT_EQ(firstFrames[2] - firstFrames[1], 61);
}

TEST_F(CourtroomLoaderTest, GalleryMurmurJudgeEndReturnsToTheJudgeInNeutral) {
    CourtroomHandler& court = world.LoadCourt();
    world.Run(CourtroomLoader::YarnGalleryMurmurJudgeEnd());
    EXPECT_EQ(Wide(), nullptr);
    EXPECT_EQ(court.currentView, View::Judge);
    // The judge exists only while the judge's view is shown, so the pointer is checked before its
    // emotion is read.
    ASSERT_TRUE(court.judge);
    EXPECT_EQ(court.judge->currentEmotion.emotion, "Neutral");
}

TEST_F(CourtroomLoaderTest, GalleryMurmurAnimEndStopsTheMurmurBeforeTheClip) {
    world.LoadCourt();
    SequenceHandle murmur = world.Start(CourtroomLoader::YarnGalleryMurmurAnimEnd("Objection"));
    // Thirty frames are half a second, when the murmur must still be heard. One frame after the
    // sequence has ended, both the loop and the wide shot must be gone.
    world.Step(30);
    EXPECT_EQ(world.Loops("Gallery"), 1);
    world.FramesUntilDone(murmur);
    world.Step();
    EXPECT_EQ(Wide(), nullptr);
    EXPECT_EQ(world.Loops("Gallery"), 0);
}

TEST_F(CourtroomLoaderTest, RestoringARecordRebuildsItsCourtroomOrSaysThatTheListLacksIt) {
    world.portraits().LoadCharacter("Dorian Hale");
    // The record is filled in by hand, as a loaded game would leave it. Restoring has to turn it
    // into a courtroom, a view and an emotion on the seated prosecutor.
    record.courtroom = 0;
    record.courtState.view = View::Prosecution;
    record.courtState.prosecutionEmotion = "Smug";
    world.Run(CourtroomLoader::RestoreFromRecord());
    CourtroomHandler* court = CourtroomHandler::instance.Get();
    ASSERT_NE(court, nullptr);
    EXPECT_EQ(court->currentView, View::Prosecution);
    // The prosecution's place in the panorama, so the view was really applied and not just noted.
    EXPECT_EQ(court->GetObject()->localPosition, (Vec3{-1440, 0, 0}));
    EXPECT_EQ(court->prosecutor->currentEmotion.emotion, "Smug");
    EXPECT_EQ(world.portraits().currentCharName, "Dorian Hale") << "the witness stays";

    Ref<Object> old = court->GetObject();
    // Nine is not in the list. The courtroom on screen must go all the same and the record must
    // fall back to -1, so that it never names a courtroom that is not there.
    record.courtroom = 9;
    world.Run(CourtroomLoader::RestoreFromRecord());
    EXPECT_FALSE(old) << "the courtroom on screen goes";
    EXPECT_EQ(CourtroomHandler::instance.Get(), nullptr);
    EXPECT_EQ(record.courtroom, -1);
    EXPECT_EQ(world.portraits().GetObject()->Parent(), stage);
    // The first restore adds no error of its own; the only one comes from index 9.
    ASSERT_EQ(world.Count("error"), 1);
    EXPECT_NE(world.Fields("error")[0]["message"].get<std::string>().find("courtroom 9"),
              std::string::npos);
}

} // namespace
} // namespace corvane::game::courttest
