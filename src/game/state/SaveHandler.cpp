/*
 * Keeps a snapshot of the running game, writes it to numbered slots in the preference store, and
 * brings a stored record back into play. OverwriteLastValidSave copies the live record into
 * `lastValid`, and SaveToSlot writes that snapshot, not the live record, so changes made since are
 * not saved. Loading goes the other way: GetDataFromSlot parses the slot's text, and
 * InstallAndResume replaces the live record, then sets up portrait, stage and dialogue from it.
 */
#include "game/state/SaveHandler.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/runtime/Engine.h"
#include "engine/services/Log.h"
#include "engine/services/Platform.h"
#include "engine/services/PreferenceStore.h"
#include "game/GameEvents.h"
#include "game/dialogue/AutomatedTester.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/dialogue/LineLoader.h"
#include "game/stage/CharacterLibrary.h"
#include "game/stage/CourtroomHandler.h"
#include "game/stage/CourtroomLoader.h"
#include "game/stage/EpisodeLibrary.h"
#include "game/stage/LocationDisplay.h"
#include "game/stage/PortraitHandler.h"
#include "game/state/GameStateHandler.h"

#include <stdexcept>

namespace corvane::game {

namespace {

// Lets a refusal be written as one return statement; `error` may be null when the caller wants no
// reason.
bool Fail(std::string* error, std::string message) {
    if (error)
        *error = std::move(message);
    return false;
}

} // namespace

void SaveHandler::OnCreate() {
    instance = this;
}

PreferenceStore& SaveHandler::Prefs() {
    Engine* engine = Engine::Instance();
    if (engine == nullptr)
        throw DoesntExistException("Preference store", "Save slots");
    return engine->Prefs();
}

// The slot number replaces all three characters of "/x/", slashes included. SAVE_FILE_NAME has to
// contain that mark, since replace throws std::out_of_range when find comes back empty-handed.
std::string SaveHandler::SlotKey(int slot) {
    std::string key(SAVE_FILE_NAME);
    key.replace(key.find("/x/"), 3, std::to_string(slot));
    return key;
}

// Portrait and courtroom are read from the stage into the live record first, so that the copy
// holds them as well. Without a GameStateHandler the previous snapshot stays as it is.
void SaveHandler::OverwriteLastValidSave() {
    GameStateHandler* handler = GameStateHandler::instance.Get();
    if (handler == nullptr)
        return;
    GameState& live = handler->gameState;
    std::optional<std::pair<std::string, std::string>> portrait;
    // `portraitOnStage`, when set, takes the place of the portrait handler altogether: if it
    // returns nothing, the handler is not asked and both fields become empty.
    if (portraitOnStage)
        portrait = portraitOnStage();
    else if (const PortraitHandler* portraits = PortraitHandler::instance.Get())
        portrait = portraits->PortraitOnStage();
    live.loadedChar = portrait ? portrait->first : "";
    live.charEmotion = portrait ? portrait->second : "";
    if (courtroomState) {
        // Unlike the portrait, an absent courtroom state clears nothing; the record keeps the one
        // it had.
        if (std::optional<CourtroomState> court = courtroomState())
            live.courtState = *court;
    } else if (const CourtroomHandler* court = CourtroomHandler::instance.Get();
               court && !court->IsDestroyed()) {
        live.courtState = court->SaveState();
    }
    if (lastValid)
        live.CopyInto(*lastValid);
    else
        lastValid = live.Copy();
}

bool SaveHandler::SaveToSlot(int slot) {
    std::string key = SlotKey(slot);
    if (!lastValid) {
        Log::Warn(key + ": nothing to save yet (no line has been shown)");
        return false;
    }
    // The date goes into the snapshot itself, so each attempt to save renews it, whichever slot is
    // written.
    lastValid->saveDate = Platform::Now().Format("%m/%d/%Y - %H:%M");
    try {
        if (!Prefs().SetText(key, lastValid->ToJson()))
            return false;
        // Sent only once the store has accepted the text, so listeners do not hear of a save that
        // failed.
        GameEvents::Emit("save", {{"slot", slot}});
        return true;
    } catch (const std::invalid_argument& e) {
        Log::Error(key + ": not saved: " + e.what());
        return false;
    }
}

// An empty slot gives nullopt silently, as that is an ordinary case. A slot that holds something
// unreadable gives nullopt too, but logs why.
std::optional<GameState> SaveHandler::GetDataFromSlot(int slot) const {
    std::string key = SlotKey(slot);
    PreferenceStore& prefs = Prefs();
    std::optional<PreferenceType> type = prefs.TypeOf(key);
    if (!type)
        return std::nullopt;
    if (*type != PreferenceType::Text) {
        Log::Warn(key + ": unreadable save: the slot holds a number, not a save text");
        return std::nullopt;
    }
    std::string error;
    std::optional<GameState> state = GameState::FromJson(prefs.GetText(key), &error);
    if (!state)
        Log::Warn(key + ": unreadable save: " + error);
    return state;
}

// Tells only that the key exists; GetDataFromSlot may still find its contents unreadable.
bool SaveHandler::HasSlot(int slot) const {
    return Prefs().HasKey(SlotKey(slot));
}

void SaveHandler::DeleteDataAtSlot(int slot) {
    Prefs().DeleteKey(SlotKey(slot));
}

bool SaveHandler::InstallAndResume(GameState state, std::string* error) {
    // Checked before anything is touched, so a refused record leaves the running game as it was.
    if (std::string why = CheckRestorable(state); !why.empty())
        return Fail(error, std::move(why));
    GameStateHandler* handler = GameStateHandler::instance.Get();
    LineLoader* loader = LineLoader::instance.Get();
    DialogueRunner* runner = loader->Runner();
    const EpisodeData* episode = EpisodeLibrary::instance->GetEpisode(state.episodeNum);

    // Copied out now because `state` is moved into the handler below, while these values are
    // needed after that.
    std::string node = state.currentNode;
    int line = state.currentProgram;
    int pushes = state.pushes;
    std::string loadedChar = state.loadedChar;
    std::string charEmotion = state.charEmotion;
    // The record goes live before the stage is rebuilt: the steps below read the episode number
    // from it, and the sequences restore from the record.
    handler->gameState = std::move(state);
    runner->SetProject(episode->project);
    if (PortraitHandler* portraits = PortraitHandler::instance.Get()) {
        // The old portrait goes even when the record names no character, so nobody from the
        // earlier scene stays on stage.
        portraits->DestroyCurrentPortrait();
        if (!IsBlankText(loadedChar))
            portraits->LoadCharacter(loadedChar, charEmotion);
    }
    // The stage follows the record: the automated walk of this episode, no examination left
    // open, and the record's location with its scene picture.
    if (AutomatedTester* tester = AutomatedTester::instance.Get())
        tester->LoadEpisodeOrder(handler->gameState.episodeNum);
    if (LocationDisplay* display = LocationDisplay::instance.Get()) {
        LocationDisplay::EndExamine();
        display->StartSequence(LocationDisplay::RestoreFromRecord());
    }
    if (CourtroomLoader* court = CourtroomLoader::instance.Get())
        court->StartSequence(CourtroomLoader::RestoreFromRecord());
    loader->UpdateProject();
    // Dialogue resumes last, at the saved node and line, once the project and the stage are in
    // place.
    loader->LoadProgramCounter(node, line, pushes);
    return true;
}

bool SaveHandler::LoadSlotAndResume(int slot, std::string* error) {
    std::optional<GameState> state = GetDataFromSlot(slot);
    if (!state)
        return Fail(error, SlotKey(slot) + " holds no readable save");
    // Sent once the slot has proved readable but before the record is installed, so listeners
    // still see the old game state.
    GameEvents::Emit("load", {{"slot", slot}});
    return InstallAndResume(std::move(*state), error);
}

// Null and already destroyed objects are passed over, so callers may hand in whatever they hold.
void SaveHandler::CheckToRemove(std::vector<Object*>& removals, Object* go) {
    if (go != nullptr && !go->IsDestroyed())
        removals.push_back(go);
}

CORVANE_COMPONENT(SaveHandler);

} // namespace corvane::game
