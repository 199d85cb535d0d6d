#include "game/state/GameStateHandler.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/runtime/Engine.h"
#include "engine/services/Platform.h"
#include "engine/services/PreferenceStore.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/stage/EpisodeLibrary.h"

#include <algorithm>

namespace corvane::game {

namespace {

enum class Kind { Text, Number, Flag };

const char* KindName(Kind kind) {
    switch (kind) {
    case Kind::Text:
        return "string";
    case Kind::Number:
        return "float";
    case Kind::Flag:
        return "bool";
    }
    return "?";
}

template <class Pair>
const Pair* FirstWithKey(const std::vector<Pair>& pairs, const std::string& key) {
    for (const Pair& pair : pairs)
        if (pair.key == key)
            return &pair;
    return nullptr;
}

// Where a variable is held: the text array is searched first, then numbers, then flags.
struct Held {
    Kind kind = Kind::Text;
    const StringToString* text = nullptr;
    const StringToFloat* number = nullptr;
    const StringToBool* flag = nullptr;
    bool found = false;
};

Held Find(const GameState& state, const std::string& name) {
    Held held;
    if ((held.text = FirstWithKey(state.stringVars, name))) {
        held.kind = Kind::Text;
    } else if ((held.number = FirstWithKey(state.floatVars, name))) {
        held.kind = Kind::Number;
    } else if ((held.flag = FirstWithKey(state.boolVars, name))) {
        held.kind = Kind::Flag;
    } else {
        return held;
    }
    held.found = true;
    return held;
}

[[noreturn]] void WrongKind(const std::string& name, Kind asked, Kind held) {
    throw VariableCastException("Variable " + name + " exists, but is the wrong type (expected " +
                                KindName(asked) + ", got " + KindName(held));
}

bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

} // namespace

void GameStateHandler::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("forceDebug", forceDebug);
}

void GameStateHandler::OnCreate() { instance = this; }

void GameStateHandler::OnStart() {
    if (!Platform::IsDebugBuild() && !forceDebug)
        return;
    Engine* engine = Engine::Instance();
    EpisodeLibrary* library = EpisodeLibrary::instance.Get();
    if (engine == nullptr || library == nullptr)
        return;
    PreferenceStore::Batch batch(engine->Prefs());
    for (int i = 0; i < static_cast<int>(library->episodes.size()); ++i)
        engine->Prefs().SetInt(EpisodeUnlockKey(i), 1);
}

GameState& GameStateHandler::Live() {
    GameStateHandler* handler = instance.Get();
    if (handler == nullptr)
        throw DoesntExistException("Component", "GameStateHandler");
    return handler->gameState;
}

// --- variable storage ---------------------------------------------------------------------------

bool GameStateHandler::TryGetValue(const std::string& variableName, float& result) {
    result = 0.0f;
    Held held = Find(gameState, variableName);
    if (!held.found)
        return false;
    if (held.kind != Kind::Number)
        WrongKind(variableName, Kind::Number, held.kind);
    result = held.number->value;
    return true;
}

bool GameStateHandler::TryGetValue(const std::string& variableName, std::string& result) {
    result.clear();
    Held held = Find(gameState, variableName);
    if (!held.found)
        return false;
    if (held.kind != Kind::Text)
        WrongKind(variableName, Kind::Text, held.kind);
    result = held.text->value;
    return true;
}

bool GameStateHandler::TryGetValue(const std::string& variableName, bool& result) {
    result = false;
    Held held = Find(gameState, variableName);
    if (!held.found)
        return false;
    if (held.kind != Kind::Flag)
        WrongKind(variableName, Kind::Flag, held.kind);
    result = held.flag->value;
    return true;
}

bool GameStateHandler::TryGetValue(const std::string& variableName, script::Value& result) {
    result = script::Value();
    Held held = Find(gameState, variableName);
    if (!held.found)
        return false;
    switch (held.kind) {
    case Kind::Text:
        result = script::Value(held.text->value);
        break;
    case Kind::Number:
        result = script::Value(held.number->value);
        break;
    case Kind::Flag:
        result = script::Value(held.flag->value);
        break;
    }
    return true;
}

void GameStateHandler::SetValue(const std::string& variableName, const std::string& stringValue) {
    gameState.SetValue(variableName, std::string_view(stringValue));
}

void GameStateHandler::SetValue(const std::string& variableName, float floatValue) {
    gameState.SetValue(variableName, floatValue);
}

void GameStateHandler::SetValue(const std::string& variableName, bool boolValue) {
    gameState.SetValue(variableName, boolValue);
}

void GameStateHandler::Clear() {
    gameState.stringVars = {};
    gameState.floatVars = {};
    gameState.boolVars = {};
}

bool GameStateHandler::Contains(const std::string& variableName) {
    return FirstWithKey(gameState.stringVars, variableName) != nullptr;
}

GameStateHandler::Variables GameStateHandler::GetAllVariables() const {
    Variables all;
    for (const auto& pair : gameState.floatVars)
        all.floats.emplace(pair.key, pair.value);
    for (const auto& pair : gameState.stringVars)
        all.strings.emplace(pair.key, pair.value);
    for (const auto& pair : gameState.boolVars)
        all.bools.emplace(pair.key, pair.value);
    return all;
}

void GameStateHandler::SetAllVariables(const std::map<std::string, float>& floats,
                                       const std::map<std::string, std::string>& strings,
                                       const std::map<std::string, bool>& bools, bool clear) {
    if (clear)
        Clear();
    for (const auto& [name, value] : floats)
        SetValue(name, value);
    for (const auto& [name, value] : strings)
        SetValue(name, value);
    for (const auto& [name, value] : bools)
        SetValue(name, value);
}

// --- episode unlocks ----------------------------------------------------------------------------

std::string GameStateHandler::EpisodeUnlockKey(int index) {
    return std::string(EPISODE_UNLOCK) + std::to_string(index);
}

bool GameStateHandler::IsEpisodeUnlocked(const PreferenceStore& prefs, int index) {
    return index <= 1 || prefs.HasKey(EpisodeUnlockKey(index - 1));
}

// --- script commands ----------------------------------------------------------------------------

void GameStateHandler::UnlockNextEp() {
    int played = Live().episodeNum;
    if (Engine* engine = Engine::Instance())
        engine->Prefs().SetInt(EpisodeUnlockKey(played), 1);
    else
        throw DoesntExistException("Preference store", EpisodeUnlockKey(played));
}

void GameStateHandler::ResetTestimony() { Live().testimonyIndex = 0; }

void GameStateHandler::SetDetectMagic(bool enable) { Live().detectMagicUnlocked = enable; }

void GameStateHandler::OverrideOccupation(std::string char_name, std::string occupation) {
    GameState& state = Live();
    GameState::AppendToArrayUnique(state.occupationOverrides,
                                   StringToString{std::move(char_name), std::move(occupation)});
}

void GameStateHandler::DiscreteRemoveEvidence(std::string evidence_name) {
    GameState& state = Live();
    if (GameState::ArrayContains(state.unlockedClues, evidence_name))
        GameState::RemoveFromArray(state.unlockedClues, evidence_name);
    if (GameState::ArrayContains(state.unlockedSpells, evidence_name))
        GameState::RemoveFromArray(state.unlockedSpells, evidence_name);
}

void GameStateHandler::DiscreteUnlockProfile(std::string char_name) {
    GameState::AppendToArrayUnique(Live().unlockedProfiles, char_name);
}

void GameStateHandler::SetProtag(std::string protag) {
    Live().protagonist = protag;
    if (protagonistListener)
        protagonistListener(ShownProtagonist(protag));
}

void GameStateHandler::OverrideLocBack(std::string location, std::string back_path) {
    GameState& state = Live();
    GameState::AppendToArrayUnique(state.locationBackOverrides,
                                   StringToString{std::move(location), std::move(back_path)});
}

std::string GameStateHandler::ShownProtagonist(std::string_view protag) {
    return IsBlank(protag) ? std::string(DEFAULT_PROTAGONIST) : std::string(protag);
}

// --- script functions ---------------------------------------------------------------------------

std::string GameStateHandler::ScriptUserName(std::string_view osName) {
    std::string_view firstWord = osName.substr(0, osName.find(' '));
    std::string name;
    for (char c : firstWord)
        if (!(c >= '0' && c <= '9') && c != '-')
            name += c;
    return name;
}

std::string GameStateHandler::GetUserName() { return ScriptUserName(Platform::UserName()); }

std::string GameStateHandler::GetLocation() { return Live().location; }

int GameStateHandler::TestimonyIndex() { return Live().testimonyIndex; }

bool GameStateHandler::HasEvidence(std::string evidence) {
    const GameState& state = Live();
    return GameState::ArrayContains(state.unlockedClues, evidence) ||
           GameState::ArrayContains(state.unlockedSpells, evidence);
}

bool GameStateHandler::IsPsychFilled() {
    const GameState& state = Live();
    return state.psychValue >= state.psychMax;
}

bool GameStateHandler::IsInsightFilled() {
    const GameState& state = Live();
    return state.insight >= state.insightMax;
}

CORVANE_COMPONENT(GameStateHandler);

CORVANE_SCRIPT_COMMAND("UnlockNextEp", GameStateHandler::UnlockNextEp);
CORVANE_SCRIPT_COMMAND("ResetTestimony", GameStateHandler::ResetTestimony);
CORVANE_SCRIPT_COMMAND("SetDetectMagic", GameStateHandler::SetDetectMagic);
CORVANE_SCRIPT_COMMAND("OverrideOccupation", GameStateHandler::OverrideOccupation);
CORVANE_SCRIPT_COMMAND("DiscreteRemoveEvidence", GameStateHandler::DiscreteRemoveEvidence);
CORVANE_SCRIPT_COMMAND("DiscreteUnlockProfile", GameStateHandler::DiscreteUnlockProfile);
CORVANE_SCRIPT_COMMAND("SetProtag", GameStateHandler::SetProtag);
CORVANE_SCRIPT_COMMAND("OverrideLocBack", GameStateHandler::OverrideLocBack);

CORVANE_SCRIPT_FUNCTION("getUserName", GameStateHandler::GetUserName);
CORVANE_SCRIPT_FUNCTION("GetLocation", GameStateHandler::GetLocation);
CORVANE_SCRIPT_FUNCTION("testimonyIndex", GameStateHandler::TestimonyIndex);
CORVANE_SCRIPT_FUNCTION("hasEvidence", GameStateHandler::HasEvidence);
CORVANE_SCRIPT_FUNCTION("isPsychFilled", GameStateHandler::IsPsychFilled);
CORVANE_SCRIPT_FUNCTION("isInsightFilled", GameStateHandler::IsInsightFilled);

} // namespace corvane::game
