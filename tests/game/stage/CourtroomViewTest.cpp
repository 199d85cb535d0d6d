// The courtroom's five views: where the panorama sits for each seat, pans with their ease-in-out
// and the camera, cuts, the judge's and the assistant's views made and destroyed, the dialogue box
// hidden during a change, the five script commands, and the courtroom's saved state.

#include "game/support/CourtTestSupport.h"

#include "engine/gui/AlphaGroup.h"
#include "game/dialogue/Axiom.h"
#include "game/dialogue/DialogueGUI.h"
#include "game/effects/FadeModule.h"

#include <cmath>

namespace corvane::game::courttest {
namespace {

using View = CourtroomHandler::View;

// Moves a loaded courtroom between its five views and checks the panorama's position, the
// portraits, the camera and the dialogue box frame by frame. SetView returns a sequence: starting
// it performs the first step at once, and running it steps the world until it ends. The two seats
// always exist, while the judge and the assistant are made when their view is entered and
// destroyed when it is left. The court reference needs the world declared above it and is good
// only until the courtroom is unloaded, so tests that unload take a new reference from
// LoadCourt().
struct CourtroomViewTest : ::testing::Test {
    CourtWorld world;
    CourtroomHandler& court = world.LoadCourt();
    Object* camera = world.Find("Main/Main Camera");

    Vec3 Panorama() const { return court.GetObject()->localPosition; }
    // The request for a cut holds for one view change only, so it is made again each time, just
    // before SetView. An empty emotion names none.
    void CutTo(View view, std::string emotion = "") {
        court.CutToNextView();
        world.Run(court.SetView(view, std::move(emotion)));
    }
    // Null while the witness stand is empty.
    CharacterPortrait* Witness() { return world.portraits().currentChar.Get(); }
};

TEST_F(CourtroomViewTest, APanoramaOf7680By1080PixelsInA3840UnitRectangleShiftsItsEndSeatsBy1440) {
    EXPECT_EQ(court.GetObject()->GetComponent<RectTransform>()->LocalRect().width, 3840);
    // Moving the panorama to the right brings its left end into view, so the defence seat has a
    // positive x and the prosecution the same distance with a negative one. The other three views
    // leave it centred.
    EXPECT_EQ(court.GetLocalPosition(View::Defense), (Vec3{1440, 0, 0}));
    EXPECT_EQ(court.GetLocalPosition(View::Prosecution), (Vec3{-1440, 0, 0}));
    for (View centred : {View::Witness, View::Judge, View::Assistant})
        EXPECT_EQ(court.GetLocalPosition(centred), (Vec3{0, 0, 0}));
    EXPECT_EQ(court.ogWidth, 7680);
    EXPECT_EQ(court.ogHeight, 1080);
    EXPECT_EQ(court.currentView, View::Witness) << "a new courtroom shows the witness stand";
}

TEST_F(CourtroomViewTest, ANewCourtroomShowsBothSeatsInNeutralBeforeAnyLineGivesThemAnEmotion) {
    // A seat that nobody greeted had no sprite at all: the defence bench stood empty while its
    // attorney spoke, until a line gave an emotion.
    for (CharacterPortrait* seated : {court.defense.Get(), court.prosecutor.Get()}) {
        ASSERT_NE(seated, nullptr);
        EXPECT_EQ(seated->currentEmotion.emotion, "Neutral") << seated->GetObject()->Name();
        // The emotion's name alone would not prove that anything is drawn, so the base image and
        // its sprite are checked as well.
        ASSERT_NE(seated->baseImage.Get(), nullptr);
        EXPECT_EQ(seated->baseImage->Sprite().path, "Art/Person/neutral")
            << seated->GetObject()->Name();
    }
}

TEST_F(CourtroomViewTest, APanLastsOneOverMoveSpeedSecondsWithEaseInOutAndMovesTheCameraFrom0To10) {
    // A cut gives the pan a known start at 1440 without moving the camera, and the events are then
    // cleared so that only the pan's own event is counted.
    CutTo(View::Defense);
    ASSERT_EQ(Panorama(), (Vec3{1440, 0, 0}));
    world.events.clear();
    SequenceHandle pan = world.Start(court.SetView(View::Prosecution));
    std::vector<float> xs{Panorama().x}, cams{camera->localPosition.x};
    // The limit of 100 samples keeps a pan that never ends from hanging the test; the size check
    // below then fails instead.
    while (pan.IsRunning() && xs.size() < 100) {
        world.Step();
        xs.push_back(Panorama().x);
        cams.push_back(camera->localPosition.x);
    }
    // moveSpeed 2: thirty frames of panning, then the view change's own frame
    ASSERT_EQ(xs.size(), 32u);
    // the first step is taken as the pan starts: after k frames the progress is (k + 1) / 30
    for (int k = 0; k < 30; ++k) {
        // The sine runs from -1 to 1 over the pan, so the eased value runs from 0 to 1. At k = 14
        // the progress is 15/30, the sine is 0 and the eased value 0.5, which puts the panorama at
        // 1440 - 1440 = 0 and the camera at 5.
        const float eased = 0.5f + 0.5f * std::sin(3.1415927f * (k + 1) / 30.0f - 1.5707964f);
        EXPECT_NEAR(xs[k], 1440 - 2880 * eased, 0.5f) << k;
        EXPECT_NEAR(cams[k], 10 * eased, 0.01f) << k;
    }
    EXPECT_NEAR(xs[14], 0, 0.5f) << "half way in time is half way";
    // The x values fall, so each distance is the earlier sample minus the later. The first samples
    // are about 1432.1, 1408.5 and 1369.5, giving steps of 23.6 and then 39.
    EXPECT_GT(xs[1] - xs[2], xs[0] - xs[1]) << "speeding up out of the start";
    EXPECT_LT(xs[28] - xs[29], xs[27] - xs[28]) << "slowing down into the end";
    EXPECT_EQ(Panorama(), (Vec3{-1440, 0, 0}));
    EXPECT_EQ(camera->localPosition, (Vec3{10, 0, 0}));
    EXPECT_EQ(court.currentView, View::Prosecution);
    ASSERT_EQ(world.Count("court-view"), 1);
    EXPECT_EQ(world.Fields("court-view")[0],
              (nlohmann::json{{"view", "Prosecution"}, {"cut", false}}));

    // A pan back also ends with the camera at 10: its travel does not depend on the direction and
    // does not add up over several pans.
    world.Run(court.SetView(View::Defense));
    EXPECT_EQ(camera->localPosition, (Vec3{10, 0, 0}))
        << "the next pan starts the camera at 0 again";
}

TEST_F(CourtroomViewTest, ACutJumpsAtOnceAndLeavesTheCameraWhereItWas) {
    // Three is neither end of the camera's travel in a pan, so any touch by the cut would show.
    camera->localPosition = {3, 0, 0};
    for (bool byCommand : {false, true}) {
        world.events.clear();
        // The two passes aim at different seats, so each is a real change of view and not a repeat
        // of the one on screen.
        const View target = byCommand ? View::Defense : View::Prosecution;
        // The command cuts by itself. On the other path the comma makes sure that the request for
        // a cut is placed before the change starts.
        SequenceHandle change =
            byCommand ? world.Start(CourtroomHandler::YarnCutToCourtView("Defense", ""))
                      : (court.CutToNextView(), world.Start(court.SetView(target)));
        EXPECT_EQ(Panorama(), court.GetLocalPosition(target)) << "in the same frame";
        EXPECT_FALSE(court.nextViewcut) << "every view change clears it";
        EXPECT_EQ(world.FramesUntilDone(change), 1);
        EXPECT_EQ(camera->localPosition, (Vec3{3, 0, 0}));
        EXPECT_EQ(world.Fields("court-view").back()["cut"], true);
    }
}

TEST_F(CourtroomViewTest,
       TheJudgesViewIsMadeOnEntryWithTheJudgeBehindTheBenchAndLeavingItCutsAndDestroysIt) {
    CutTo(View::Prosecution);
    world.Run(court.SetView(View::Judge));
    ASSERT_TRUE(court.judgeBackInstance);
    ASSERT_TRUE(court.judge);
    Object* back = court.judgeBackInstance.Get();
    EXPECT_EQ(back->Parent(), court.GetObject());
    // Children are drawn in order, so the judge has to be child 0 for the bench to cover him.
    EXPECT_EQ(back->Child(0), court.judge->GetObject())
        << "drawn behind the rest of the background";
    EXPECT_EQ(back->Child(1)->Name(), "Bench");
    EXPECT_EQ(court.judge->currentEmotion.emotion, "Neutral") << "a new judge prepares Neutral";
    EXPECT_EQ(court.judge->GetAlpha(), 1.0f);
    EXPECT_EQ(Panorama(), (Vec3{0, 0, 0}));

    // Copies of the refs are needed because the courtroom's own fields may be cleared on leaving;
    // the copies tell whether the objects themselves were destroyed.
    Ref<Object> judgeBack = court.judgeBackInstance;
    Ref<CharacterPortrait> judge = court.judge;
    world.events.clear();
    // No cut is requested here, yet the panorama jumps and the event says cut: leaving the judge
    // forces one.
    SequenceHandle leave = world.Start(court.SetView(View::Defense));
    EXPECT_EQ(Panorama(), (Vec3{1440, 0, 0})) << "leaving the judge cuts";
    world.FramesUntilDone(leave);
    EXPECT_FALSE(judgeBack);
    EXPECT_FALSE(judge);
    EXPECT_EQ(world.Fields("court-view").back(),
              (nlohmann::json{{"view", "Defense"}, {"cut", true}}));
}

TEST_F(CourtroomViewTest, TheJudgesViewExpectedHasTheWallOnScreenNameItsPicturesUntilItIsMade) {
    // The test gives the courtroom a wall with a picture for the witness, so that there is an
    // image on screen whose list of upcoming sprites can be read.
    Object* wall = court.GetObject()->AdoptChild(std::make_unique<Object>("Wall"));
    wall->AddComponent<RectTransform>();
    Object* seat = wall->AdoptChild(std::make_unique<Object>("Witness"));
    seat->AddComponent<RectTransform>();
    Image* witnessWall = seat->AddComponent<Image>();
    // Reads the list afresh at each call, because what is expected changes between the checks.
    const auto upcoming = [&] {
        std::vector<std::string> paths;
        for (const AssetPath& sprite : witnessWall->UpcomingSprites())
            paths.push_back(sprite.path);
        return paths;
    };
    CutTo(View::Witness);
    // Only a view that has yet to be made has pictures worth announcing, so the defence adds
    // nothing to the list.
    court.ExpectView(View::Defense);
    EXPECT_TRUE(upcoming().empty()) << "the seats' views are always there";
    court.ExpectView(View::Judge);
    EXPECT_EQ(upcoming(), std::vector<std::string>{"Art/Judge Back"})
        << "every picture of the judge's background that names one";
    EXPECT_FALSE(court.judgeBackInstance) << "only expected";
    // Making the view must also withdraw the announcement, or the wall would go on naming pictures
    // that are already in use.
    world.Run(court.SetView(View::Judge));
    ASSERT_TRUE(court.judgeBackInstance);
    EXPECT_TRUE(upcoming().empty()) << "made, it is expected no more";
    court.ExpectView(View::Judge);
    EXPECT_TRUE(upcoming().empty()) << "shown already";
}

TEST_F(CourtroomViewTest, TheAssistantStandsInFrontOfItsBackgroundFullyVisible) {
    world.Run(court.SetView(View::Assistant, "Angry"));
    ASSERT_TRUE(court.assistant);
    ASSERT_TRUE(court.assistBackInstance);
    Object* portrait = court.assistant->GetObject();
    // One place after the background among the siblings means that the assistant is drawn on top
    // of it.
    EXPECT_EQ(portrait->SiblingIndex(), court.assistBackInstance->SiblingIndex() + 1);
    EXPECT_EQ(portrait->localPosition.z, -2);
    EXPECT_EQ(court.assistant->GetAlpha(), 1.0f);
    EXPECT_EQ(court.assistant->currentEmotion.emotion, "Angry");
    // Kept so that the destruction of the portrait can be seen after the view has changed.
    Ref<CharacterPortrait> assistant = court.assistant;
    world.Run(court.SetView(View::Witness));
    EXPECT_FALSE(assistant);
    EXPECT_FALSE(court.assistBackInstance);
}

TEST_F(CourtroomViewTest, SettingTheViewAlreadyShownOnlyPreparesAnEmotion) {
    world.Run(court.SetView(View::Judge));
    // These addresses are compared at the end. Setting the same view again must not destroy and
    // remake the judge or the background.
    Object* back = court.judgeBackInstance.Get();
    CharacterPortrait* judge = court.judge.Get();
    world.events.clear();
    struct Case {
        const char* given;
        const char* before;
        const char* after;
    } cases[] = {
        {"", "Angry", "Angry"},    // a named emotion is left alone
        {"", "", "Neutral"},       // a blank one becomes Neutral
        {"Smug", "Angry", "Smug"}, // a given emotion is prepared
    };
    for (const Case& c : cases) {
        // The emotion is written directly to set up each row. A blank request keeps "Angry", a
        // blank request on a blank emotion gives "Neutral", and "Smug" replaces what was there.
        judge->currentEmotion.emotion = c.before;
        EXPECT_EQ(world.Run(court.SetView(View::Judge, c.given)), 1);
        EXPECT_EQ(judge->currentEmotion.emotion, c.after) << c.given << "/" << c.before;
    }
    EXPECT_EQ(court.judgeBackInstance.Get(), back);
    EXPECT_EQ(court.judge.Get(), judge);
    // Preparing an emotion is not a change of view, so no event is recorded.
    EXPECT_EQ(world.Count("court-view"), 0);
}

TEST_F(CourtroomViewTest, TheDialogueBoxIsHiddenDuringAChangeAndComesBackOnlyWhenItWasFullyShown) {
    DialogueGUI& box = *DialogueGUI::instance;
    for (float before : {1.0f, 0.5f}) {
        box.SetAlpha(before);
        // Picks the seat that is not on screen, because setting the current view would only
        // prepare an emotion and never pan. The first pass goes to the defence and the second on
        // to the prosecution.
        SequenceHandle change = world.Start(
            court.SetView(court.currentView == View::Defense ? View::Prosecution : View::Defense));
        // Five frames are well inside the pan of thirty.
        world.Step(5);
        EXPECT_EQ(box.GetAlpha(), 0.0f) << "while panning";
        world.FramesUntilDone(change);
        // A box at 0.5 was not fully shown, so it stays at 0 after the change and does not return
        // to its old alpha.
        EXPECT_EQ(box.GetAlpha(), before == 1.0f ? 1.0f : 0.0f) << before;
    }
}

TEST_F(CourtroomViewTest, TheWitnessViewPreparesTheCurrentCharacterAndAnEmptyStandIsNoFault) {
    // A new courtroom already shows the witness stand, so the view is left first to make coming
    // back a real change.
    CutTo(View::Defense);
    // Nobody has been loaded yet, so "Angry" has no portrait to act on. The change must still
    // finish and centre the panorama.
    CutTo(View::Witness, "Angry");
    EXPECT_EQ(Panorama(), (Vec3{0, 0, 0}));
    world.portraits().LoadCharacter("Dorian Hale");
    ASSERT_NE(Witness(), nullptr);
    EXPECT_EQ(Witness()->GetObject()->Parent(), world.portraits().GetObject());
    CutTo(View::Defense);
    CutTo(View::Witness, "Smug");
    EXPECT_EQ(Witness()->currentEmotion.emotion, "Smug");
}

TEST_F(CourtroomViewTest, CourtViewCommandsKeepTheViewForAnUnknownNameButStillPrepareItsEmotion) {
    CutTo(View::Prosecution);
    // No view has this name, so the prosecution stays on screen and its portrait takes the
    // emotion.
    world.Run(CourtroomHandler::YarnSetCourtView("Gallery", "Angry"));
    EXPECT_EQ(court.currentView, View::Prosecution);
    EXPECT_EQ(court.prosecutor->currentEmotion.emotion, "Angry");
    world.Run(CourtroomHandler::YarnSetCourtView("defense", ""));
    EXPECT_EQ(court.currentView, View::Prosecution) << "names compare exactly";
    world.Run(CourtroomHandler::YarnSetCourtView("Defense", ""));
    EXPECT_EQ(court.currentView, View::Defense);
}

TEST_F(CourtroomViewTest, SetCourtEmotionAndCollapseActOnlyOnASeatOrAViewOnScreen) {
    struct Case {
        const char* view;
        bool acts;
    } cases[] = {{"Defense", true}, {"Prosecution", true}, {"Witness", false},
                 {"Judge", false},  {"Assistant", false},  {"Bailiff", false}};
    // With somebody on the stand, the Witness row shows that the command itself passes the witness
    // over, and not merely that the stand is empty.
    world.portraits().LoadCharacter("Dorian Hale");
    for (const Case& c : cases) {
        // A command that does nothing ends in zero frames, so the number of frames tells whether
        // it acted. The judge and the assistant have not been made at this point.
        EXPECT_EQ(world.Run(CourtroomHandler::YarnSetCourtEmotion(c.view, "Slam")) > 0, c.acts)
            << c.view;
    }
    EXPECT_EQ(court.defense->currentEmotion.emotion, "Slam");
    EXPECT_EQ(court.prosecutor->currentEmotion.emotion, "Slam");
    EXPECT_NE(world.portraits().currentChar->currentEmotion.emotion, "Slam");

    world.Run(court.SetView(View::Judge));
    world.Run(CourtroomHandler::YarnSetCourtEmotion("Judge", "Angry"));
    EXPECT_EQ(court.judge->currentEmotion.emotion, "Angry") << "the judge acts while on screen";

    // The height is noted first because a collapse both lowers the portrait and fades it out, over
    // more than sixty frames, which is a second.
    const float before = court.prosecutor->GetObject()->WorldPosition().y;
    EXPECT_GT(world.Run(CourtroomHandler::YarnCollapseCourtChar("Prosecution", "Thud")), 60);
    EXPECT_EQ(court.prosecutor->GetAlpha(), 0.0f);
    EXPECT_LT(court.prosecutor->GetObject()->WorldPosition().y, before);
    EXPECT_EQ(world.Run(CourtroomHandler::YarnCollapseCourtChar("Witness", "Thud")), 0);
}

TEST_F(CourtroomViewTest, DramaticFlashCutsToTheViewPlaysItAndLeavesTheCoversTransparentAndWhite) {
    // The black cover starts opaque and the dialogue is on, so the checks below can tell that the
    // flash itself cleared the one and hid the other.
    BlackScreenFader::instance->SetAlpha(1);
    Axiom::SetDialogueActive(true);
    world.events.clear();
    SequenceHandle flash = world.Start(CourtroomHandler::YarnDramaticFlash("Defense", "Slam"));
    EXPECT_EQ(Panorama(), (Vec3{1440, 0, 0})) << "a cut";
    EXPECT_EQ(DialogueGUI::instance->GetAlpha(), 0.0f);
    // A result of -1 would mean that the flash did not finish within the frames allowed.
    EXPECT_NE(world.FramesUntilDone(flash), -1);
    EXPECT_EQ(court.defense->currentEmotion.emotion, "Slam");
    EXPECT_FALSE(court.defense->inStartUp) << "its start-up played";
    ScreenFader& fader = *ScreenFader::instance;
    EXPECT_EQ(fader.GetAlpha(), 0.0f);
    // The colour is compared along with the alpha, since a cover left transparent but tinted would
    // pass a check of the alpha alone.
    EXPECT_EQ(fader.imageModule->GetColour(), (Colour{1, 1, 1, 0}));
    EXPECT_EQ(BlackScreenFader::instance->GetAlpha(), 0.0f);
    EXPECT_EQ(world.Fields("court-view").back()["cut"], true);
    EXPECT_TRUE(SFXHandler::instance->IsPlaying("Dramatic Flash"));
}

TEST_F(CourtroomViewTest, SavedStateHoldsTheSeatedEmotionsAndTheViewAndRestoresTheViewByACut) {
    // The defence gets its emotion by command while off screen and the prosecution gets one with
    // its view, so the saved state has to gather both from the seats and not from the view last
    // shown.
    world.Run(CourtroomHandler::YarnSetCourtEmotion("Defense", "Angry"));
    CutTo(View::Prosecution, "Smug");
    world.Run(court.SetView(View::Judge));
    CourtroomState saved = court.SaveState();
    EXPECT_EQ(saved.defenseEmotion, "Angry");
    EXPECT_EQ(saved.prosecutionEmotion, "Smug");
    EXPECT_EQ(saved.view, View::Judge);
    EXPECT_FALSE(saved.wideShot);

    // The address of a new handler may be the old one's, so the old one is watched by a ref.
    Ref<CourtroomHandler> before(&court);
    world.Run(CourtroomLoader::YarnUnloadCourtroom());
    EXPECT_FALSE(before) << "unloading destroys the handler";
    // From here on the old court reference must not be used: its handler is gone, and this one has
    // to receive everything from the saved state.
    CourtroomHandler& again = world.LoadCourt();
    world.Run(again.LoadState(saved));
    EXPECT_EQ(again.currentView, View::Judge);
    EXPECT_TRUE(again.judge);
    EXPECT_EQ(again.defense->currentEmotion.emotion, "Angry");
    EXPECT_EQ(again.prosecutor->currentEmotion.emotion, "Smug");
}

TEST_F(CourtroomViewTest, AStateSavedDuringAGalleryMurmurShowsTheSavedViewAndNotTheWideShot) {
    CutTo(View::Defense);
    SequenceHandle murmur = world.Start(CourtroomLoader::YarnGalleryMurmur());
    // Ten frames are early in a murmur of about two seconds, so the wide shot is still up when the
    // state is saved.
    world.Step(10);
    CourtroomState during = court.SaveState();
    EXPECT_TRUE(during.wideShot);
    EXPECT_TRUE(during.wideShotEnding);
    // A stopped sequence no longer takes its wide shot away, so the test has to unload it by hand
    // before it unloads the courtroom.
    murmur.Stop();
    world.loader().UnloadWideShot();
    world.Run(CourtroomLoader::YarnUnloadCourtroom());

    CourtroomHandler& again = world.LoadCourt();
    world.Run(again.LoadState(during));
    // The saved state says both that a wide shot was up and that it was ending. The second wins,
    // and the view beneath it is restored.
    EXPECT_FALSE(world.loader().IsInWideShot());
    EXPECT_EQ(again.currentView, View::Defense);
    EXPECT_EQ(again.GetObject()->localPosition, (Vec3{1440, 0, 0}));

    CourtroomState shown = during;
    // Only this flag differs from the state restored above, so it alone decides whether the wide
    // shot returns.
    shown.wideShotEnding = false;
    world.Run(again.LoadState(shown));
    EXPECT_TRUE(world.loader().IsInWideShot()) << "a wide shot not on its way out comes back";
    // While a wide shot is up the courtroom beneath it is inactive, and a restored one must hide
    // it in the same way.
    EXPECT_FALSE(again.GetObject()->ActiveSelf());
}

} // namespace
} // namespace corvane::game::courttest
