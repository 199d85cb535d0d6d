/*
 * Works out what the script commands and functions do to a playthrough record, keeping no state of
 * its own. The record comes in as a parameter, so the code needs neither a scene nor an engine.
 * Where an effect lies outside the record, the function returns what the caller needs for it: the
 * preference key to write, or the protagonist's name to show. GameStateHandler supplies the live
 * record and carries out those effects.
 */
#include "game/state/GameStateCommands.h"

#include <algorithm>

namespace corvane::game {

// The handler uses this key both to write unlocks and to test them, so a change of spelling here
// also orphans the keys already stored.
std::string GameStateCommands::EpisodeUnlockKey(int episodeIndex) {
    return std::string(EPISODE_UNLOCK_KEY) + std::to_string(episodeIndex);
}

std::string GameStateCommands::NextEpisodeUnlockKey(const GameState& state) {
    // The record carries the index of the episode being played; the episode select opens an
    // episode when the key of its own index exists, so the following episode's index is written.
    return EpisodeUnlockKey(state.episodeNum + 1);
}

void GameStateCommands::ResetTestimony(GameState& state) {
    state.testimonyIndex = 0;
}

void GameStateCommands::SetDetectMagic(GameState& state, bool enable) {
    state.detectMagicUnlocked = enable;
}

void GameStateCommands::OverrideOccupation(GameState& state, std::string_view char_name,
                                           std::string_view occupation) {
    // Pairs are compared by address, so this newly built one never matches and is always appended:
    // two calls for one name leave two entries.
    GameState::AppendToArrayUnique(state.occupationOverrides,
                                   StringToString{std::string(char_name), std::string(occupation)});
}

// A name held in both lists leaves both, but only one entry of each: with clues a, b, a and spells
// a, removing a leaves clues b, a and no spells. `evidence_name` must not refer to an entry of the
// clues, because the erase would change it before the spells are searched.
void GameStateCommands::DiscreteRemoveEvidence(GameState& state, const std::string& evidence_name) {
    if (GameState::ArrayContains(state.unlockedClues, evidence_name)) {
        GameState::RemoveFromArray(state.unlockedClues, evidence_name);
    }
    if (GameState::ArrayContains(state.unlockedSpells, evidence_name)) {
        GameState::RemoveFromArray(state.unlockedSpells, evidence_name);
    }
}

void GameStateCommands::DiscreteUnlockProfile(GameState& state, const std::string& char_name) {
    // Names are text and so compare by value: a repeated unlock adds nothing, while a different
    // letter case counts as another profile.
    GameState::AppendToArrayUnique(state.unlockedProfiles, char_name);
}

std::string GameStateCommands::SetProtag(GameState& state, std::string_view protag) {
    state.protagonist = std::string(protag);
    // all_of is true for an empty range, so an empty name counts as blank without a test of its
    // own. The record keeps the text as given; only the returned name is replaced.
    bool blank = std::all_of(protag.begin(), protag.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    });
    return blank ? std::string(DEFAULT_PROTAGONIST) : std::string(protag);
}

void GameStateCommands::OverrideLocBack(GameState& state, std::string_view location,
                                        std::string_view back_path) {
    GameState::AppendToArrayUnique(state.locationBackOverrides,
                                   StringToString{std::string(location), std::string(back_path)});
}

std::string GameStateCommands::UserNameFrom(std::string_view osUserName) {
    // Without a space, find gives npos and substr takes the whole name; with a leading space the
    // result is empty. For example, "player-01 desk" is cut to "player-01" and then filtered to
    // "player".
    std::string_view firstWord = osUserName.substr(0, osUserName.find(' '));
    std::string name;
    name.reserve(firstWord.size());
    for (char c : firstWord) {
        if ((c < '0' || c > '9') && c != '-') {
            name += c;
        }
    }
    return name;
}

std::string GameStateCommands::GetLocation(const GameState& state) {
    return state.location;
}

int GameStateCommands::TestimonyIndex(const GameState& state) {
    return state.testimonyIndex;
}

bool GameStateCommands::HasEvidence(const GameState& state, std::string_view evidence) {
    auto holds = [&](const std::vector<std::string>& names) {
        return std::find(names.begin(), names.end(), evidence) != names.end();
    };
    return holds(state.unlockedClues) || holds(state.unlockedSpells);
}

bool GameStateCommands::IsPsychFilled(const GameState& state) {
    // Reaching the maximum is enough: 5 of 5 is filled, 4 of 5 is not.
    return state.psychValue >= state.psychMax;
}

bool GameStateCommands::IsInsightFilled(const GameState& state) {
    return state.insight >= state.insightMax;
}

} // namespace corvane::game
