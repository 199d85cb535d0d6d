/*
 * Holds the live playthrough record in the scene and connects it to the dialogue scripts. Variable
 * reads and writes are forwarded to `variables`, which works on gameState. Script commands and
 * functions are static; apart from GetUserName they find the record through Live() and leave the
 * work on it to GameStateCommands. They therefore need OnCreate to have set `instance` first.
 * Effects beyond the record are carried out here: unlock keys go to the engine's preference store,
 * and the protagonist's name goes to the portrait handler and the listener.
 */
#include "game/state/GameStateHandler.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/runtime/Engine.h"
#include "engine/services/Platform.h"
#include "engine/services/PreferenceStore.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/stage/EpisodeLibrary.h"
#include "game/stage/PortraitHandler.h"

namespace corvane::game {

// Only forceDebug is named to the visitor besides the base's fields. The record is left out; its
// stored form is the JSON text of GameState.
void GameStateHandler::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("forceDebug", forceDebug);
}

void GameStateHandler::OnCreate() {
    // Set without a check, so a handler created later takes the place of an earlier one, and
    // Live() then returns the later one's record.
    instance = this;
}

void GameStateHandler::OnStart() {
    // In a release build without forceDebug nothing is written, and episodes from index 2 on
    // depend on the keys that UnlockNextEp leaves.
    if (!Platform::IsDebugBuild() && !forceDebug)
        return;
    Engine* engine = Engine::Instance();
    EpisodeLibrary* library = EpisodeLibrary::instance.Get();
    if (engine == nullptr || library == nullptr)
        return;
    // Named and declared before the loop so that it lives until the function returns and spans all
    // the writes.
    PreferenceStore::Batch batch(engine->Prefs());
    // Runs over the library's own list, so three episodes give "EP #0", "EP #1" and "EP #2". The
    // first two keys are not needed by IsEpisodeUnlocked, which opens those indexes anyway.
    for (int i = 0; i < static_cast<int>(library->episodes.size()); ++i)
        engine->Prefs().SetInt(GameStateCommands::EpisodeUnlockKey(i), 1);
}

// The reference points into the handler, so use it at once and don't keep it beyond the handler's
// life. Code that can do without a record should call LiveOrNone() instead of catching the
// exception.
GameState& GameStateHandler::Live() {
    GameStateHandler* handler = instance.Get();
    if (handler == nullptr)
        throw DoesntExistException("Component", "GameStateHandler");
    return handler->gameState;
}

// --- variable storage ---------------------------------------------------------------------------

bool GameStateHandler::TryGetValue(const std::string& variableName, float& result) {
    return variables.TryGetValue(variableName, result);
}

bool GameStateHandler::TryGetValue(const std::string& variableName, std::string& result) {
    return variables.TryGetValue(variableName, result);
}

bool GameStateHandler::TryGetValue(const std::string& variableName, bool& result) {
    return variables.TryGetValue(variableName, result);
}

bool GameStateHandler::TryGetValue(const std::string& variableName, script::Value& result) {
    return variables.TryGetValue(variableName, result);
}

// Pass a std::string when calling this on the handler: a bare string literal converts to bool more
// readily than to std::string and would pick the flag overload.
void GameStateHandler::SetValue(const std::string& variableName, const std::string& stringValue) {
    variables.SetValue(variableName, stringValue);
}

void GameStateHandler::SetValue(const std::string& variableName, float floatValue) {
    variables.SetValue(variableName, floatValue);
}

void GameStateHandler::SetValue(const std::string& variableName, bool boolValue) {
    variables.SetValue(variableName, boolValue);
}

void GameStateHandler::Clear() {
    variables.Clear();
}

bool GameStateHandler::Contains(const std::string& variableName) {
    return variables.Contains(variableName);
}

GameStateVariables::AllVariables GameStateHandler::GetAllVariables() {
    return variables.GetAllVariables();
}

void GameStateHandler::SetAllVariables(
    const std::vector<std::pair<std::string, float>>& floats,
    const std::vector<std::pair<std::string, std::string>>& strings,
    const std::vector<std::pair<std::string, bool>>& bools, bool clear) {
    variables.SetAllVariables(floats, strings, bools, clear);
}

// --- episode unlocks ----------------------------------------------------------------------------

bool GameStateHandler::IsEpisodeUnlocked(const PreferenceStore& prefs, int index) {
    // The key's presence decides, not its value, so a key holding 0 still opens the episode. The
    // comparison comes first, which spares indexes up to 1 the store lookup.
    return index <= 1 || prefs.HasKey(GameStateCommands::EpisodeUnlockKey(index));
}

// --- script commands ----------------------------------------------------------------------------

void GameStateHandler::UnlockNextEp() {
    // Built before the engine is looked up because the exception below also names the key. While
    // episode 1 is being played this is "EP #2"; episodeNum itself is not changed, so running the
    // command again writes the same key.
    std::string key = GameStateCommands::NextEpisodeUnlockKey(Live());
    Engine* engine = Engine::Instance();
    if (engine == nullptr)
        throw DoesntExistException("Preference store", key);
    engine->Prefs().SetInt(key, 1);
}

void GameStateHandler::ResetTestimony() {
    GameStateCommands::ResetTestimony(Live());
}

void GameStateHandler::SetDetectMagic(bool enable) {
    GameStateCommands::SetDetectMagic(Live(), enable);
}

void GameStateHandler::OverrideOccupation(std::string char_name, std::string occupation) {
    GameStateCommands::OverrideOccupation(Live(), char_name, occupation);
}

void GameStateHandler::DiscreteRemoveEvidence(std::string evidence_name) {
    // Passes this function's own copy of the name, which stays intact while entries are erased
    // from the record's lists.
    GameStateCommands::DiscreteRemoveEvidence(Live(), evidence_name);
}

void GameStateHandler::DiscreteUnlockProfile(std::string char_name) {
    GameStateCommands::DiscreteUnlockProfile(Live(), char_name);
}

void GameStateHandler::SetProtag(std::string protag) {
    // From here on `shown` is used instead of `protag`, so the portraits and the listener get the
    // default name for a blank one while the record keeps the blank.
    std::string shown = GameStateCommands::SetProtag(Live(), protag);
    // A scene without a portrait handler is allowed: the record is already updated and the
    // listener is still told.
    if (PortraitHandler* portraits = PortraitHandler::instance.Get())
        portraits->protagonist = shown;
    if (protagonistListener)
        protagonistListener(shown);
}

void GameStateHandler::OverrideLocBack(std::string location, std::string back_path) {
    GameStateCommands::OverrideLocBack(Live(), location, back_path);
}

// --- script functions ---------------------------------------------------------------------------

std::string GameStateHandler::GetUserName() {
    // Needs no live record, so unlike the other script functions it also works when no handler is
    // in the scene.
    return GameStateCommands::UserNameFrom(Platform::UserName());
}

std::string GameStateHandler::GetLocation() {
    return GameStateCommands::GetLocation(Live());
}

int GameStateHandler::TestimonyIndex() {
    return GameStateCommands::TestimonyIndex(Live());
}

bool GameStateHandler::HasEvidence(std::string evidence) {
    // This is the exact match over clues and spells, not the looser GameState::HasEvidence, so a
    // script must spell the entry as it is stored.
    return GameStateCommands::HasEvidence(Live(), evidence);
}

bool GameStateHandler::IsPsychFilled() {
    return GameStateCommands::IsPsychFilled(Live());
}

bool GameStateHandler::IsInsightFilled() {
    return GameStateCommands::IsInsightFilled(Live());
}

CORVANE_COMPONENT(GameStateHandler);

// The quoted text is the name scripts use, independent of the C++ method's name. Renaming a method
// needs no change to the scripts, but altering the text does.
CORVANE_SCRIPT_COMMAND("UnlockNextEp", GameStateHandler::UnlockNextEp);
CORVANE_SCRIPT_COMMAND("ResetTestimony", GameStateHandler::ResetTestimony);
CORVANE_SCRIPT_COMMAND("SetDetectMagic", GameStateHandler::SetDetectMagic);
CORVANE_SCRIPT_COMMAND("OverrideOccupation", GameStateHandler::OverrideOccupation);
CORVANE_SCRIPT_COMMAND("DiscreteRemoveEvidence", GameStateHandler::DiscreteRemoveEvidence);
CORVANE_SCRIPT_COMMAND("DiscreteUnlockProfile", GameStateHandler::DiscreteUnlockProfile);
CORVANE_SCRIPT_COMMAND("SetProtag", GameStateHandler::SetProtag);
CORVANE_SCRIPT_COMMAND("OverrideLocBack", GameStateHandler::OverrideLocBack);

// The script names differ in letter case from one another and from their methods, as "getUserName"
// and "GetLocation" show; keep each as it is written.
CORVANE_SCRIPT_FUNCTION("getUserName", GameStateHandler::GetUserName);
CORVANE_SCRIPT_FUNCTION("GetLocation", GameStateHandler::GetLocation);
CORVANE_SCRIPT_FUNCTION("testimonyIndex", GameStateHandler::TestimonyIndex);
CORVANE_SCRIPT_FUNCTION("hasEvidence", GameStateHandler::HasEvidence);
CORVANE_SCRIPT_FUNCTION("isPsychFilled", GameStateHandler::IsPsychFilled);
CORVANE_SCRIPT_FUNCTION("isInsightFilled", GameStateHandler::IsInsightFilled);

} // namespace corvane::game
