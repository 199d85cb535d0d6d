/*
 * Checks the save and load screen and its slot panels, from the texts on a panel to loading a game
 * back. Play starts episode 1 through the title's episode list and runs it until a line has shown;
 * OpenScreen then puts the screen over the game. The panels' buttons ask a question before they
 * act on a slot, so tests press, step, read the message, answer, and then look at the slot and the
 * panel. While the screen is open it holds one count of DialogueGUI::progressBlock.
 */
#include "game/support/FrontEndTestSupport.h"

#include "engine/gui/Image.h"
#include "engine/services/PreferenceStore.h"
#include "game/dialogue/Axiom.h"
#include "game/frontend/EpisodeSelectGUI.h"
#include "game/frontend/SaveLoadGUI.h"
#include "game/stage/EpisodeLibrary.h"
#include "game/stage/LocationLibrary.h"

using namespace corvane;
using namespace corvane::game;
using namespace corvane::game::testing;

namespace {

class SaveLoadTest : public FrontEndTest {
protected:
    /// A game of episode 1 that has shown its first line (so there is something to save).
    void Play() {
        AutomatedTester::ForceFlags(true, true);
        TitleScreen::instance->EpisodeSelect();
        Step();
        for (auto* b : Element(GUILoader::EPISODES)->GetComponentsInChildren<EpisodeButton>())
            if (b->epNum == 1)
                b->NewGame();
        Answer("Yes");
        ASSERT_TRUE(StepUntil([&] { return !lines.texts.empty(); }, 1000));
        // Turned off again so that the dialogue stops advancing by itself and the record stays
        // still while a test works.
        AutomatedTester::ForceFlags(false, false);
    }
    SaveLoadGUI* OpenScreen() {
        auto* screen = loader().LoadGUIElement<SaveLoadGUI>(GUILoader::SAVE_LOAD);
        Step();
        return screen;
    }
    // Slots count from 0 but the shown numbers from 1: slot 3 reads "Save #4".
    SaveFile& Panel(SaveLoadGUI* screen, int slot) {
        return *screen->saveFiles[size_t(slot)].Get();
    }
    // Looks at the first object only, which stands for the whole group; an empty group counts as
    // not shown.
    bool Shown(const std::vector<Ref<Object>>& objects) {
        return !objects.empty() && objects.front()->ActiveSelf();
    }
    bool SaveShown(SaveFile& panel) { return panel.saveButtons.front()->GetObject()->ActiveSelf(); }
};

TEST_F(SaveLoadTest, APanelNamesTheSlotTheEpisodeAndSectionAndTheKindOfPlay) {
    GameState state = EpisodeLibrary::instance->GetEpisode(1)->initState;
    EXPECT_EQ(SaveFile::SaveNumText(0), "Save #1");
    EXPECT_EQ(SaveFile::SaveNumText(9), "Save #10");
    struct Case {
        float section;
        int courtroom;
        const char* episode;
        const char* mode;
    };
    // The expected numbers take halves to the even neighbour: section 2.5 shows as 2 but 3.5 as 4,
    // and 1.0 stays 1. A courtroom of -1 means investigation, while 0 is already a trial.
    for (Case c : {Case{2.5f, -1, "Episode 1 - 2: The Missing Lantern", "Investigation"},
                   Case{3.5f, 0, "Episode 1 - 4: The Missing Lantern", "Trial"},
                   Case{1.0f, 1, "Episode 1 - 1: The Missing Lantern", "Trial"}}) {
        state.SetValue(GameState::EPISODE_SECTION, c.section);
        state.courtroom = c.courtroom;
        EXPECT_EQ(SaveFile::EpisodeText(state), c.episode);
        EXPECT_EQ(SaveFile::GameModeText(state), c.mode);
    }
    // The section is still 1 from the last case above, hence "9 - 1"; an unknown episode gets a
    // substitute title and does not fail.
    state.episodeNum = 9;
    EXPECT_EQ(SaveFile::EpisodeText(state), "Episode 9 - 1: (not in this game)");
}

TEST_F(SaveLoadTest, SavingAsksFirstAndThePanelShowsTheSaveAtOnce) {
    Play();
    SaveLoadGUI* screen = OpenScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(DialogueGUI::progressBlock, 1) << "the dialogue waits under the screen";
    SaveFile& panel = Panel(screen, 3);
    EXPECT_TRUE(Shown(panel.dataNull));
    EXPECT_TRUE(SaveShown(panel));

    panel.saveButtons.front()->Press();
    Step();
    EXPECT_EQ(Message(), panel.saveMessage);
    // Refusing first shows that the button alone writes nothing; the same press answered with
    // "Yes" then fills the slot.
    Answer("No");
    Step(2);
    EXPECT_FALSE(SaveHandler::instance->HasSlot(3));

    panel.saveButtons.front()->Press();
    Step();
    Answer("Yes");
    Step(2);
    ASSERT_TRUE(SaveHandler::instance->HasSlot(3));
    EXPECT_TRUE(Shown(panel.dataExists));
    EXPECT_EQ(panel.saveNum->GetText(), "Save #4");
    EXPECT_EQ(panel.date->GetText(), SaveHandler::instance->GetDataFromSlot(3)->saveDate);
    EXPECT_EQ(panel.episode->GetText(), "Episode 1 - 1: The Missing Lantern");
    EXPECT_EQ(panel.game_mode->GetText(), "Investigation");
    EXPECT_EQ(panel.location->GetText(),
              LocationLibrary::instance->GetLocation(state().location, 1)->displayName);
    EXPECT_FALSE(panel.locationImage->Sprite().path.empty());

    screen->Close();
    Step();
    EXPECT_EQ(DialogueGUI::progressBlock, 0);
}

TEST_F(SaveLoadTest, DeletingAsksFirstAndTheSlotIsGoneOnlyAfterYes) {
    Play();
    // The slot is filled through the handler before the screen opens, so the panel has to pick up
    // the save by itself.
    SaveHandler::instance->SaveToSlot(0);
    SaveLoadGUI* screen = OpenScreen();
    SaveFile& panel = Panel(screen, 0);
    ASSERT_TRUE(Shown(panel.dataExists));
    panel.deleteButtons.front()->Press();
    Step();
    EXPECT_EQ(Message(), panel.deleteMessage);
    Answer("No");
    Step(2);
    EXPECT_TRUE(SaveHandler::instance->HasSlot(0));
    panel.deleteButtons.front()->Press();
    Step();
    Answer("Yes");
    Step(2);
    EXPECT_FALSE(SaveHandler::instance->HasSlot(0));
    EXPECT_TRUE(Shown(panel.dataNull));
}

TEST_F(SaveLoadTest, FromTheTitleTheScreenCannotSave) {
    TitleScreen::instance->LoadGame();
    Step();
    auto* screen = loader().GetGUIElement<SaveLoadGUI>(GUILoader::SAVE_LOAD);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->saveDisabled);
    for (const Ref<SaveFile>& panel : screen->saveFiles)
        EXPECT_FALSE(SaveShown(*panel.Get()));
}

TEST_F(SaveLoadTest, ADamagedSlotIsShownSoCannotBeLoadedAndStaysAsItWas) {
    // Two kinds of damage: slot 2 holds JSON cut off before its closing brace, slot 5 a number
    // where text belongs.
    prefs().SetText(SaveHandler::SlotKey(2), "{\"currentNode\": 12");
    prefs().SetInt(SaveHandler::SlotKey(5), 3);
    SaveLoadGUI* screen = OpenScreen();
    for (int slot : {2, 5}) {
        SCOPED_TRACE(slot);
        SaveFile& panel = Panel(screen, slot);
        EXPECT_TRUE(Shown(panel.dataDamaged));
        EXPECT_FALSE(Shown(panel.dataNull));
        EXPECT_FALSE(Shown(panel.dataExists));
        EXPECT_FALSE(panel.HoldsSave());
        EXPECT_FALSE(panel.loadButtons.front()->GetObject()->ActiveInHierarchy());
        // The load button is hidden, so the confirm handler is called directly to show that the
        // load itself refuses as well.
        panel.OnLoadConfirm(0);
        Step();
        EXPECT_TRUE(EventsOf("restore").empty());
        EXPECT_NE(Message().find("cannot be loaded"), std::string::npos);
        Answer("OK");
        Step(2);
    }
    // The raw values must be the same afterwards: showing a damaged slot and trying to load it
    // neither repairs nor clears it.
    EXPECT_EQ(prefs().GetText(SaveHandler::SlotKey(2)), "{\"currentNode\": 12");
    EXPECT_EQ(prefs().GetInt(SaveHandler::SlotKey(5)), 3);
    EXPECT_EQ(DialogueGUI::progressBlock, 1) << "only the open screen holds the dialogue";
}

TEST_F(SaveLoadTest, ASaveOfAnEpisodeTheGameNoLongerHasIsRefusedWithAMessage) {
    Play();
    events.clear();
    // The save is written from lastValid, so changing the episode there puts a readable record of
    // an absent episode into slot 1. Being readable, it shows as a normal save, and the refusal
    // comes only when it is loaded.
    SaveHandler::instance->lastValid->episodeNum = 6;
    SaveHandler::instance->SaveToSlot(1);
    SaveLoadGUI* screen = OpenScreen();
    SaveFile& panel = Panel(screen, 1);
    EXPECT_TRUE(Shown(panel.dataExists));
    panel.loadButtons.front()->Press();
    Step();
    Answer("Yes");
    Step();
    EXPECT_NE(Message().find("episode 6"), std::string::npos) << Message();
    EXPECT_TRUE(EventsOf("restore").empty());
    EXPECT_NE(Element(GUILoader::SAVE_LOAD), nullptr);
}

TEST_F(SaveLoadTest, LoadingASlotFromTheTitleResumesItThroughTheRestore) {
    Play();
    SaveHandler::instance->SaveToSlot(4);
    // Copied by value before Restart, as the comparisons below need the record after the first
    // game is gone.
    const GameState saved = *SaveHandler::instance->GetDataFromSlot(4);
    Restart();
    // Drops earlier events, so that the wait below can end only on this load's restore.
    events.clear();
    TitleScreen::instance->LoadGame();
    Step();
    SaveFile& panel = Panel(loader().GetGUIElement<SaveLoadGUI>(GUILoader::SAVE_LOAD), 4);
    panel.loadButtons.front()->Press();
    Step();
    EXPECT_EQ(Message(), panel.loadMessage);
    Answer("Yes");
    ASSERT_TRUE(StepUntil([&] { return !EventsOf("restore").empty(); }, 400));
    EXPECT_EQ(EventsOf("restore").back().fields["slot"], 4);
    EXPECT_EQ(Element(GUILoader::SAVE_LOAD), nullptr);
    EXPECT_EQ(Element(GUILoader::TITLE_SCREEN), nullptr);
    EXPECT_EQ(state().currentNode, saved.currentNode);
    EXPECT_EQ(state().location, saved.location);
    EXPECT_EQ(DialogueGUI::progressBlock, 0);
}

} // namespace
