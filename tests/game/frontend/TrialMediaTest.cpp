// The trial's music and clips in the demo's own scene: the argument's track and opening clip,
// the toolbar's save button hidden while an argument runs, and the gallery murmurs that end on
// the judge's gavel or on a clip.

#include "game/support/FrontEndTestSupport.h"

#include "game/audio/MusicHandler.h"
#include "game/audio/VideoHandler.h"
#include "game/dialogue/Axiom.h"
#include "game/gui/MainToolbar.h"
#include "game/stage/CourtroomLoader.h"
#include "game/trial/ArgumentHealthBars.h"

using namespace corvane;
using namespace corvane::game;
using namespace corvane::game::testing;

namespace {

class TrialMediaTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        TitleScreen::logo = true; // the logo clip and the title's music are not the trial's
        ASSERT_TRUE(StepUntil([] { return TitleScreen::instance->MenuShown(); }, 200));
        events.clear();
    }
    /// The music and video events so far as "name action", in order.
    std::vector<std::string> Media() const {
        std::vector<std::string> out;
        for (const Event& e : events)
            if (e.kind == "music" || e.kind == "video")
                out.push_back(e.kind + " " + e.fields.value("name", "") + " " +
                              e.fields.value("action", ""));
        return out;
    }
    /// Runs `sequence` on the scene's lasting component; the number of frames it took.
    int Run(Sequence sequence, int limit = 1200) {
        SequenceHandle running = Axiom::instance->StartSequence(std::move(sequence));
        int frames = 0;
        while (running.IsRunning() && frames < limit) {
            Step();
            ++frames;
        }
        return frames;
    }
};

TEST_F(TrialMediaTest, AnArgumentOpensWithItsTrackAndClipAndKeepsTheSaveButtonAwayUntilItEnds) {
    auto* toolbar = loader().LoadGUIElement<MainToolbar>(GUILoader::TOOLBAR);
    ASSERT_NE(toolbar, nullptr);
    Object* save = toolbar->saveButton.Get();
    ASSERT_NE(save, nullptr);
    struct Case {
        bool cornered;
        const char* track;
        const char* before; // the track playing when the argument starts
    };
    for (const Case c :
         {Case{false, "Argument", "Title Screen"}, Case{true, "Cornered Witness", "Argument"}}) {
        SCOPED_TRACE(c.track);
        events.clear();
        const int frames = Run(c.cornered ? GUILoader::YarnStartCorneredWitness("Dorian Hale", 3)
                                          : GUILoader::YarnStartArgument("Dorian Hale", 3));
        const std::string track = c.track;
        EXPECT_EQ(Media(),
                  (std::vector<std::string>{"music " + std::string(c.before) + " stop",
                                            "music " + track + " play", "video " + track + " start",
                                            "video " + track + " end"}));
        EXPECT_GT(frames, 30) << "the bars come after the clip";
        EXPECT_NE(ArgumentHealthBars::instance.Get(), nullptr);
        EXPECT_FALSE(save->ActiveSelf());
        events.clear();
        Run(GUILoader::YarnEndArgument());
        EXPECT_TRUE(save->ActiveSelf());
        EXPECT_TRUE(Media().empty()) << "the end of an argument leaves the music playing";
        EXPECT_EQ(state().currentMusic, track);
    }
}

TEST_F(TrialMediaTest, AGalleryMurmurEndsOnTheGavelOrOnAClipAndWaitsForIt) {
    Run(CourtroomLoader::YarnLoadCourtroomByIndex(0));
    ASSERT_EQ(state().courtroom, 0);
    MusicHandler::instance->PlayMusic("Trial");
    events.clear();
    Run(CourtroomLoader::YarnGalleryMurmurJudgeEnd());
    EXPECT_EQ(Media(), (std::vector<std::string>{"video Gavel start", "video Gavel end"}));
    EXPECT_FALSE(VideoHandler::instance->gavel);
    EXPECT_FALSE(CourtroomLoader::instance->IsInWideShot());

    events.clear();
    Run(CourtroomLoader::YarnGalleryMurmurAnimEnd("Objection"));
    EXPECT_EQ(Media(), (std::vector<std::string>{"music Trial fade", "video Objection start",
                                                 "video Objection end"}));
    EXPECT_FALSE(CourtroomLoader::instance->IsInWideShot());
    EXPECT_EQ(state().currentMusic, "");
}

} // namespace
