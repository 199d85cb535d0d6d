/*
 * Follows the player from the logo clip to the title menu, through the episode select and into a
 * started episode. The tests step the game frame by frame and judge it by the events it has
 * recorded, by which GUI elements exist, and by the opacity of the screen fader. Episode buttons
 * are looked up in the live episode select, so it has to be opened and a frame stepped before they
 * are used. The select can be opened without waiting for the menu, as the two lock tests do.
 */
#include "game/support/FrontEndTestSupport.h"

#include "engine/gui/Image.h"
#include "engine/gui/Text.h"
#include "game/audio/VideoHandler.h"
#include "game/effects/FadeModule.h"
#include "game/frontend/EpisodeSelectGUI.h"
#include "game/stage/EpisodeLibrary.h"
#include "game/state/GameStateCommands.h"
#include "game/state/GameStateHandler.h"

using namespace corvane;
using namespace corvane::game;
using namespace corvane::game::testing;

namespace {

class TitleScreenTest : public FrontEndTest {
protected:
    TitleScreen& title() { return *TitleScreen::instance.Get(); }

    // Empty when the episode select is not open, so ButtonOf() then gives nullptr instead of
    // failing on a missing element.
    std::vector<EpisodeButton*> Buttons() {
        Object* select = Element(GUILoader::EPISODES);
        return select ? select->GetComponentsInChildren<EpisodeButton>()
                      : std::vector<EpisodeButton*>{};
    }
    // Finds a button by its episode number, not by its place in the list; nullptr when no button
    // has that number.
    EpisodeButton* ButtonOf(int episode) {
        for (EpisodeButton* b : Buttons())
            if (b->epNum == episode)
                return b;
        return nullptr;
    }
    // Opacity of the cover over the screen: 1 is black, 0 leaves the scene clear.
    float ScreenAlpha() { return ScreenFader::instance->imageModule->GetColour().a; }
};

TEST_F(TitleScreenTest, TheMenuComesUpAfterTheIntroAndTheScreenFadesIn) {
    ASSERT_NE(TitleScreen::instance.Get(), nullptr);
    EXPECT_TRUE(TitleScreen::titleActive);
    EXPECT_FALSE(title().contents->ActiveSelf());
    // The logo clip (2.5 s) plays first, to its end.
    ASSERT_TRUE(StepUntil([&] { return title().MenuShown(); }, 600));
    EXPECT_TRUE(title().contents->ActiveSelf());
    ASSERT_EQ(EventsOf("title").size(), 1u);
    // The default given to value() is the opposite of what is expected, so an event that lacks the
    // field fails too. The check after the second run does the same with true.
    EXPECT_EQ(EventsOf("title")[0].fields.value("logo", false), true);
    std::vector<std::string> clip;
    for (const auto& e : EventsOf("video"))
        clip.push_back(e.fields.value("name", "") + " " + e.fields.value("action", ""));
    EXPECT_EQ(clip, (std::vector<std::string>{"Ondra Logo start", "Ondra Logo end"}));
    // The fade gets a wait of its own, as the menu may be up before the screen is clear.
    ASSERT_TRUE(StepUntil([&] { return ScreenAlpha() == 0; }, 60));
    EXPECT_EQ(EventsOf("music").back().fields.value("name", ""), "Title Screen");
}

TEST_F(TitleScreenTest, AKeySkipsTheLogoClipWhichPlaysOncePerRun) {
    ASSERT_TRUE(StepUntil([&] { return !EventsOf("video").empty(); }, 400));
    // Time is counted from the clip's own start, so the frames before it do not blur the
    // measurement.
    const int64_t started = EventsOf("video")[0].frame;
    Step(10);
    Press(Key::Space);
    ASSERT_TRUE(StepUntil([&] { return title().MenuShown(); }, 60));
    // Ten frames before the key and at most 60 after it leave the menu well short of the clip's
    // end.
    EXPECT_LT(EventsOf("title")[0].frame - started, 90) << "the clip would have lasted 150 frames";
    EXPECT_FALSE(VideoHandler::instance->playing);

    // Back at the title in the same run: straight to the menu.
    Restart();
    // Cleared after the restart, so that the first showing of the clip cannot be taken for a
    // second one.
    events.clear();
    ASSERT_TRUE(StepUntil([&] { return title().MenuShown(); }, 60));
    EXPECT_TRUE(EventsOf("video").empty());
    EXPECT_EQ(EventsOf("title")[0].fields.value("logo", true), false);
}

TEST_F(TitleScreenTest, EpisodesAreListedWithTheirLockFromTheUnlockKeys) {
    // Episodes up to index 3, more than the demo has, so that the keys of later episodes can be
    // tried.
    auto& episodes = EpisodeLibrary::instance->episodes;
    // Copies of episode 1 fill the list up to index 3. The number must be changed because the
    // buttons are found by it, and the name so that the captions can be told apart.
    for (int i = int(episodes.size()); i <= 3; ++i) {
        episodes.push_back(episodes[1]);
        episodes.back().initState.episodeNum = i;
        episodes.back().episodeName = "Episode " + std::to_string(i);
    }
    // A development build opens every episode when the game starts (forced here, so that a
    // release build lists the debug episode too); this player has finished episode 2 only.
    GameStateHandler::instance->forceDebug = true;
    // The step comes before the keys are changed; otherwise the opening of all episodes at the
    // start could undo the deletion.
    Step();
    prefs().DeleteKey(GameStateCommands::EpisodeUnlockKey(2));
    prefs().SetInt(GameStateCommands::EpisodeUnlockKey(3), 1);

    title().EpisodeSelect();
    Step();
    struct Case {
        int episode;
        bool locked;
        const char* caseNumber;
    };
    // Only the key of episode 2 was deleted, so only its button is locked. Episode 3 is open
    // although the one before it is not: the lock goes by an episode's own key.
    for (Case c : {Case{0, false, "Case #0"}, Case{1, false, "Case #1"}, Case{2, true, "Case #2"},
                   Case{3, false, "Case #3"}}) {
        SCOPED_TRACE(c.episode);
        EpisodeButton* button = ButtonOf(c.episode);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->locked, c.locked);
        EXPECT_EQ(button->lockOverlay->ActiveSelf(), c.locked);
        EXPECT_EQ(button->caseNumber->GetText(), c.caseNumber);
        EXPECT_EQ(button->caseName->GetText(), episodes[size_t(c.episode)].episodeName);
    }
    // One button for each of the episodes 0 to 3, with no duplicates among them.
    EXPECT_EQ(Buttons().size(), 4u);
}

TEST_F(TitleScreenTest, ALockedEpisodeOnlySaysSoAndNoKeepsTheSelectOpen) {
    auto& episodes = EpisodeLibrary::instance->episodes;
    episodes.push_back(episodes[1]);
    episodes.back().initState.episodeNum = 2;
    Step();
    prefs().DeleteKey(GameStateCommands::EpisodeUnlockKey(2));
    title().EpisodeSelect();
    Step();
    // The whole state as text, so that a change made by a refused start shows up in the comparison
    // at the end.
    const std::string before = state().ToJson();

    ButtonOf(2)->NewGame();
    EXPECT_EQ(Message(), EpisodeButton::LOCKED_MESSAGE);
    // A locked episode asks nothing: there is a single button to acknowledge the message, and no
    // way to start from it.
    EXPECT_TRUE(Confirmation()->singleButton->GetObject()->ActiveSelf());
    Answer("OK");
    // Frames for the first dialog to go, so that the next question is read from its own dialog.
    Step(3);

    ButtonOf(1)->NewGame();
    EXPECT_EQ(Message(), "Start the game from Episode 1?");
    Answer("No");
    // Ninety frames give a start that was set off in spite of the No time to show itself in the
    // checks below.
    Step(90);
    EXPECT_NE(Element(GUILoader::EPISODES), nullptr);
    EXPECT_NE(Element(GUILoader::TITLE_SCREEN), nullptr);
    EXPECT_EQ(Element(GUILoader::CONFIRMATION), nullptr);
    EXPECT_TRUE(EventsOf("restore").empty());
    EXPECT_EQ(DialogueGUI::progressBlock, 0);
    EXPECT_EQ(state().ToJson(), before);
}

TEST_F(TitleScreenTest, YesStartsTheEpisodeThroughTheRestoreUnderBlack) {
    ASSERT_TRUE(StepUntil([&] { return title().MenuShown(); }, 600));
    title().EpisodeSelect();
    Step();
    ButtonOf(1)->NewGame();
    Answer("Yes");
    // One hold on the dialogue remains right after the answer; it must be gone once the script has
    // reached its first node.
    EXPECT_EQ(DialogueGUI::progressBlock, 1);
    EXPECT_FALSE(EventsOf("sound").empty());
    EXPECT_EQ(EventsOf("sound").back().fields.value("name", ""), "New Game");

    // Black from the moment the title goes until the script has resumed.
    ASSERT_TRUE(StepUntil([&] { return Element(GUILoader::TITLE_SCREEN) == nullptr; }, 120));
    EXPECT_EQ(ScreenAlpha(), 1);
    EXPECT_FALSE(TitleScreen::titleActive);
    EXPECT_EQ(Element(GUILoader::EPISODES), nullptr);
    // A node reached means the script is running again. The fade may just have begun by then,
    // hence a check for above 0.9 and not for exactly 1.
    ASSERT_TRUE(StepUntil([&] { return !lines.nodes.empty(); }, 240));
    EXPECT_GT(ScreenAlpha(), 0.9f) << "black until the script has resumed";
    EXPECT_EQ(DialogueGUI::progressBlock, 0);
    ASSERT_TRUE(StepUntil([&] { return !EventsOf("restore").empty(); }, 60));
    const nlohmann::json restore = EventsOf("restore").front().fields;
    EXPECT_EQ(restore["episode"], 1);
    EXPECT_EQ(restore["slot"], -1);
    // Sixty frames make one second here, and the restore counts its own waiting in frames.
    EXPECT_GT(restore["frames"].get<int>(), 60) << "one second of waiting at least";
    EXPECT_EQ(state().episodeNum, 1);
    EXPECT_EQ(state().location, "Detention Centre");
    // The episode opens with its title card, then its first line (no one is there to press on).
    AutomatedTester::ForceFlags(true, true);
    ASSERT_TRUE(StepUntil([&] { return !lines.texts.empty(); }, 600));
}

} // namespace
