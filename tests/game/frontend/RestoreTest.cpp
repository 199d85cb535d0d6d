/*
 * Exercises the load sequence that rebuilds a game from a saved record: location, open screens,
 * headlines, deduction, music, screen looks and text log. Most tests take episode 1's initial
 * state, change the fields that matter and hand it to Restore, which raises the dialogue block and
 * steps until a "restore" or "error" event arrives; two also go through a real save slot. The
 * recorded events are the signal for the wait, so they have to be cleared before a second load in
 * one test. Results are then read from the current state and the GUI elements present.
 */
#include "game/support/FrontEndTestSupport.h"

#include "engine/effects/PostProcessVolume.h"
#include "game/audio/MusicHandler.h"
#include "game/dialogue/Axiom.h"
#include "game/dialogue/TextLogGUI.h"
#include "game/effects/ScreenFilter.h"
#include "game/gui/TypewriterDisplay.h"
#include "game/stage/EpisodeLibrary.h"
#include "game/stage/LocationLibrary.h"
#include "game/trial/DeductionField.h"
#include "game/trial/DeductionGUI.h"
#include "game/trial/GUIBar.h"
#include "game/trial/PsychologicalProfile.h"

using namespace corvane;
using namespace corvane::game;
using namespace corvane::game::testing;

namespace {

class RestoreTest : public FrontEndTest {
protected:
    GameState NewGame() { return EpisodeLibrary::instance->GetEpisode(1)->initState; }

    /// Starts the restore as its callers do and steps until it has ended or given up.
    void Restore(GameState state) {
        DialogueGUI::progressBlock += 1;
        Axiom::instance->StartSequence(SaveHandler::LoadGameState(std::move(state)));
        StepUntil([&] { return !EventsOf("restore").empty() || !EventsOf("error").empty(); }, 400);
    }
};

TEST_F(RestoreTest, ARecordWithoutALocationShowsTheEpisodesFirstLocation) {
    GameState state = NewGame();
    // Blanks only, not an empty text: a location made of spaces must count as missing too.
    state.location = "  ";
    Restore(state);
    ASSERT_EQ(EventsOf("restore").size(), 1u);
    const Location* first = LocationLibrary::instance->GetLocation(0, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(this->state().location, first->name);
    EXPECT_EQ(EventsOf("location").back().fields["name"], first->name);
}

TEST_F(RestoreTest, WhatTheLastPlayLeftOpenIsClosedAndTheBlockIsBackWhereItWas) {
    loader().LoadGUIElement(GUILoader::NPC_TOOLBAR);
    ASSERT_NE(Element(GUILoader::NPC_TOOLBAR), nullptr);
    // Read before Restore raises it, so equality afterwards means that the one raise was taken
    // back exactly once.
    const int before = DialogueGUI::progressBlock;
    Restore(NewGame());
    EXPECT_EQ(Element(GUILoader::NPC_TOOLBAR), nullptr);
    EXPECT_EQ(Element(GUILoader::TITLE_SCREEN), nullptr);
    EXPECT_FALSE(TitleScreen::titleActive);
    EXPECT_EQ(DialogueGUI::progressBlock, before);
}

TEST_F(RestoreTest, AGaugeOrBattleMapLeftOpenIsClosedSinceTheRecordDoesNotRebuildThem) {
    loader().LoadGUIElement(GUILoader::INSIGHT_GAUGE);
    loader().LoadGUIElement(GUILoader::BATTLE_MAP);
    Restore(NewGame());
    ASSERT_EQ(EventsOf("restore").size(), 1u);
    EXPECT_EQ(Element(GUILoader::INSIGHT_GAUGE), nullptr);
    EXPECT_EQ(Element(GUILoader::BATTLE_MAP), nullptr);
}

TEST_F(RestoreTest, TheProfileComesBackWithItsFillAtItsLocationOnly) {
    // The profile belongs to Mansion Hall in both rounds and only the current location changes, so
    // Garden must leave it absent. The second round also shows that the profile opened by the
    // first is removed.
    for (const char* location : {"Mansion Hall", "Garden"}) {
        SCOPED_TRACE(location);
        events.clear();
        GameState state = NewGame();
        state.location = location;
        state.psychLocation = "Mansion Hall";
        state.psychValue = 1;
        state.psychMax = 3;
        Restore(state);
        ASSERT_EQ(EventsOf("restore").size(), 1u);
        auto* profile = loader().GetGUIElement<PsychologicalProfile>(GUILoader::PSYCH_PROFILE);
        ASSERT_EQ(profile != nullptr, std::string(location) == "Mansion Hall");
        if (profile) {
            EXPECT_FLOAT_EQ(profile->progressBar->Fill(), 1 / 3.0f);
        }
    }
}

TEST_F(RestoreTest, TheAutomatedWalkGoesOnFromWhereTheSaveWasAtItsLocation) {
    GameState state = NewGame();
    state.location = "Mansion Hall";
    // These three fields say how far the walk had come at this location; the load must show the
    // location without resetting them.
    state.autoLocInit = true;
    state.autoNPCIndex = 1;
    state.autoNPCTalkDone = true;
    Restore(state);
    ASSERT_EQ(EventsOf("restore").size(), 1u);
    EXPECT_TRUE(this->state().autoLocInit) << "showing the saved location again is no arrival";
    EXPECT_EQ(this->state().autoNPCIndex, 1);
    EXPECT_TRUE(this->state().autoNPCTalkDone);
}

TEST_F(RestoreTest, TheHeadlinesOfTheRecordAreShownAgainAsTheyWere) {
    struct Case {
        bool hovered;
        const char* shownIn;
    };
    for (Case c : {Case{false, "sentence"}, Case{true, "hover"}}) {
        SCOPED_TRACE(c.shownIn);
        events.clear();
        GameState state = NewGame();
        state.typewriter = "The witness lied";
        state.typewriterHovered = c.hovered;
        // With no deductionFields in the record, the question comes back as a headline in the
        // deduction typewriter; the next test has fields and expects the deduction screen instead.
        state.deduction = "Who opened the window?";
        Restore(state);
        ASSERT_EQ(EventsOf("restore").size(), 1u);
        auto* headline = loader().GetGUIElement<TypewriterDisplay>(GUILoader::TYPEWRITER);
        ASSERT_NE(headline, nullptr);
        const Text* shown = c.hovered ? headline->hoverText.Get() : headline->fullSentence.Get();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetText(), "The witness lied");
        auto* question = loader().GetGUIElement<TypewriterDisplay>(GUILoader::DEDUCTION_TYPEWRITER);
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->fullSentence->GetText(), "Who opened the window?");
    }
}

TEST_F(RestoreTest, ADeductionInProgressComesBackWithItsFieldsInOrderAndTakesTheOptions) {
    // Each entry is a field index, a bar and the comma-separated options. They stand in the order
    // they were set, 2, 0, 1, not in index order: "1|broke,buried,hid,sold" fills the second
    // field, which is `choices[1]` below.
    const std::vector<std::string> fields = {"2|the paintbrush,the key,the lantern",
                                             "0|Wren,The butler,Victor Crane,Pip",
                                             "1|broke,buried,hid,sold"};
    GameState state = NewGame();
    state.deduction = "Who hid [b]what[/b], and where?";
    state.deductionFields = fields;
    state.currentNode = "HaleDeduce"; // the retry, whose options come first
    state.currentProgram = 1;
    Restore(state);
    ASSERT_EQ(EventsOf("restore").size(), 1u);
    // The restore can end before the resumed script has delivered its options, so a few more
    // frames pass before init and solution are read.
    Step(5);
    EXPECT_EQ(this->state().deductionFields, fields) << "set again in the order they were set";
    auto* view = loader().GetGUIElement<DeductionGUI>(GUILoader::DEDUCTION);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(loader().GetGUIElement(GUILoader::DEDUCTION_TYPEWRITER), nullptr);
    EXPECT_EQ(view->question->GetText(), "Who hid <b>what</b>, and where?");
    EXPECT_TRUE(view->init) << "the resumed script's options reached the restored screen";
    EXPECT_EQ(view->solution, "the butler hid the lantern in the shed");
    const std::vector<std::vector<std::string>> choices = {
        {"Wren", "The butler", "Victor Crane", "Pip"},
        {"broke", "buried", "hid", "sold"},
        {"the paintbrush", "the key", "the lantern"}};
    for (size_t i = 0; i < view->deductionFields.size(); ++i) {
        const DeductionField& field = *view->deductionFields[i];
        // Slots from index 3 on have no entry in the record and must stay hidden.
        EXPECT_EQ(field.GetObject()->ActiveSelf(), i < 3) << i;
        if (i < 3) {
            EXPECT_EQ(field.deductionOptions, choices[i]) << i;
        }
    }
}

TEST_F(RestoreTest, ASaveTakenAfterAWrongDeductionLoadsTheSameFieldsAndTheScreenTakesTheRetry) {
    GameState start = NewGame();
    start.currentNode = "HaleDeduction";
    start.currentProgram = 1;
    Restore(start);
    // Fetched anew on each use, since the screen is created, hidden and rebuilt in the course of
    // this test and a kept pointer would go stale.
    auto view = [&] { return loader().GetGUIElement<DeductionGUI>(GUILoader::DEDUCTION); };
    // The player reads on until the deduction's options have come.
    auto readOnToTheOptions = [&] {
        // At most 40 presses with 20 frames after each; the loop stops as soon as the options are
        // in, so no further press goes to the finished screen.
        for (int i = 0; i < 40 && !(view() && view()->init); ++i) {
            Press(Key::Space);
            Step(20);
        }
        return view() && view()->init;
    };
    ASSERT_TRUE(readOnToTheOptions());
    std::vector<std::vector<std::string>> before;
    for (const Ref<DeductionField>& field : view()->deductionFields)
        if (field->GetObject()->ActiveSelf())
            before.push_back(field->deductionOptions);
    ASSERT_EQ(before.size(), 4u);
    // A copy, because the live list is filled again by the retry and by the load.
    const std::vector<std::string> recorded = state().deductionFields;
    ASSERT_EQ(recorded.size(), 4u);

    // Sets a choice that is sure to be wrong, so that confirming leads the script to the retry
    // node.
    view()->TurnAwayFromSolution();
    view()->confirmButton->Press();
    // The save must contain the retry's fields as well as its node, so both are awaited; the node
    // name alone would not show that the fields are set.
    ASSERT_TRUE(StepUntil(
        [&] { return state().currentNode == "HaleDeduce" && !state().deductionFields.empty(); },
        600));
    ASSERT_TRUE(SaveHandler::instance->SaveToSlot(0)) << "saved while the retry's line shows";

    events.clear();
    DialogueGUI::progressBlock += 1;
    Axiom::instance->StartSequence(SaveHandler::instance->LoadSaveFromSlot(0));
    ASSERT_TRUE(StepUntil([&] { return !EventsOf("restore").empty(); }, 600));
    EXPECT_EQ(state().deductionFields, recorded) << "the fields set again, in their order";
    ASSERT_NE(view(), nullptr);
    EXPECT_FALSE(view()->init) << "the screen waits for the resumed script's options";
    ASSERT_TRUE(readOnToTheOptions()) << "the retry's options reach the restored screen";
    std::vector<std::vector<std::string>> after;
    for (const Ref<DeductionField>& field : view()->deductionFields)
        if (field->GetObject()->ActiveSelf())
            after.push_back(field->deductionOptions);
    EXPECT_EQ(after, before);
    EXPECT_EQ(view()->solution, "the butler hid the lantern in the shed");

    // Solving it at the end shows that the rebuilt screen is connected to the resumed script and
    // not merely filled with the right texts.
    ASSERT_TRUE(view()->TurnToSolution());
    view()->confirmButton->Press();
    EXPECT_TRUE(StepUntil([&] { return view() == nullptr; }, 600)) << "solved, and hidden";
}

TEST_F(RestoreTest, ARecordThatCannotResumeChangesNothingAndLowersTheBlock) {
    const std::string before = state().ToJson();
    // Each edit breaks one thing in a fresh record: the episode number, the node name or the
    // program index. The load must find it before it changes the game, so the state compared as
    // JSON is the same and the title is still there.
    for (auto edit : std::vector<std::function<void(GameState&)>>{
             [](GameState& s) { s.episodeNum = 7; },
             [](GameState& s) { s.currentNode = "NoSuchNode"; },
             [](GameState& s) { s.currentProgram = 100000; }}) {
        events.clear();
        GameState state = NewGame();
        edit(state);
        Restore(state);
        EXPECT_TRUE(EventsOf("restore").empty());
        ASSERT_EQ(EventsOf("error").size(), 1u);
        EXPECT_NE(EventsOf("error")[0].fields.value("message", "").find("cannot resume"),
                  std::string::npos);
        EXPECT_EQ(DialogueGUI::progressBlock, 0);
        EXPECT_EQ(this->state().ToJson(), before);
        EXPECT_NE(Element(GUILoader::TITLE_SCREEN), nullptr);
    }
}

TEST_F(RestoreTest, TheSavedMusicPlaysAgainFromItsStartAndTheLooksComeBackAsSaved) {
    // Gives the first round a track to stop. The second round finds "Investigation" playing from
    // the first, and it is stopped and started anew even though the saved name is the same.
    MusicHandler::instance->PlayMusic("Trial");
    Step();
    struct Case {
        bool flashback, anger;
    };
    // Flashback comes first, so the second round also shows that a look which the new record lacks
    // is switched off.
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.flashback ? "flashback" : "anger");
        events.clear();
        GameState state = NewGame();
        state.currentMusic = "Investigation";
        state.flashback = c.flashback;
        state.anger = c.anger;
        Restore(state);
        ASSERT_EQ(EventsOf("restore").size(), 1u);
        std::vector<std::string> music;
        for (const auto& e : EventsOf("music"))
            music.push_back(e.fields.value("name", "") + " " + e.fields.value("action", ""));
        // The old track stops at once under the fade to black; the saved one starts anew.
        ASSERT_GE(music.size(), 2u);
        EXPECT_EQ(music[0], (c.flashback ? "Trial stop" : "Investigation stop"));
        EXPECT_EQ(music[1], "Investigation play");
        EXPECT_EQ(this->state().currentMusic, "Investigation");
        EXPECT_FLOAT_EQ(FlashbackEffect::instance->effect->weight, c.flashback ? 1.0f : 0.0f);
        EXPECT_EQ(AngerEffect::instance->enabled, c.anger);
        EXPECT_EQ(this->state().flashback, c.flashback);
        EXPECT_EQ(this->state().anger, c.anger);
    }
}

TEST_F(RestoreTest, TheTextLogAfterALoadHoldsOnlyTheLinesSinceTheLoad) {
    AutomatedTester::ForceFlags(true, true);
    Restore(NewGame());
    ASSERT_TRUE(StepUntil([&] { return DialogueGUI::instance->History().size() >= 3; }, 2000));
    SaveHandler::instance->SaveToSlot(0);
    // The newest line at the time of the save. The play then goes on until the log holds at least
    // six lines, so a log that was not emptied by the load would start with an older line than
    // this one.
    const std::string saved = DialogueGUI::instance->History().back().text;
    ASSERT_TRUE(StepUntil([&] { return DialogueGUI::instance->History().size() >= 6; }, 2000));

    events.clear();
    DialogueGUI::progressBlock += 1;
    Axiom::instance->StartSequence(SaveHandler::instance->LoadSaveFromSlot(0));
    ASSERT_TRUE(StepUntil([&] { return !EventsOf("restore").empty(); }, 400));
    ASSERT_TRUE(StepUntil([&] { return !DialogueGUI::instance->History().empty(); }, 400));
    const auto& history = DialogueGUI::instance->History();
    EXPECT_EQ(history.front().text, saved) << "the log starts with the line the save was taken at";

    loader().LoadGUIElement(GUILoader::TEXT_LOG);
    Step();
    Object* log = Element(GUILoader::TEXT_LOG);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->GetComponentsInChildren<TextLogEntry>().size(), history.size());
}

} // namespace
