#pragma once

#include <string>
#include <string_view>

#include "game/state/GameState.h"

namespace corvane::game {

/// What the state commands and state functions of the scripts do to the playthrough record.
/// The variable storage's component binds them to their script names and hands them the live
/// record; the parts that reach outside the record (the preference store, the portrait handler,
/// the operating system) are left to the caller, which gets what it needs from here.
class GameStateCommands {
public:
    /// The name the portrait handler shows for a protagonist given without a name.
    static constexpr std::string_view DEFAULT_PROTAGONIST = "Alder Penwick";
    /// Prefix of the preference key that unlocks an episode; the episode's index follows.
    static constexpr std::string_view EPISODE_UNLOCK_KEY = "EP #";

    /// The preference key that unlocks the episode of index `episodeIndex` ("EP #2").
    static std::string EpisodeUnlockKey(int episodeIndex);
    /// "UnlockNextEp": the key to set to 1 so that finishing the episode being played opens the
    /// one after it on the episode select.
    static std::string NextEpisodeUnlockKey(const GameState& state);

    /// "ResetTestimony": back to the first statement.
    static void ResetTestimony(GameState& state);
    /// "SetDetectMagic".
    static void SetDetectMagic(GameState& state, bool enable);
    /// "OverrideOccupation": adds a new pair; the first occupation given for a name stays shown.
    static void OverrideOccupation(GameState& state, std::string_view char_name,
                                   std::string_view occupation);
    /// "DiscreteRemoveEvidence": removes the first equal entry from the clues, then from the
    /// spells, without a notification.
    static void DiscreteRemoveEvidence(GameState& state, const std::string& evidence_name);
    /// "DiscreteUnlockProfile": adds the profile unless it is there; no notification.
    static void DiscreteUnlockProfile(GameState& state, const std::string& char_name);
    /// "SetProtag": stores `protag` and returns the name the portrait handler takes, which is
    /// DEFAULT_PROTAGONIST when `protag` is empty or only white space.
    static std::string SetProtag(GameState& state, std::string_view protag);
    /// "OverrideLocBack": adds a new pair; the first background given for a location stays.
    static void OverrideLocBack(GameState& state, std::string_view location,
                                std::string_view back_path);

    /// "getUserName", from the operating system's name of the user: the part before the first
    /// space, without decimal digits and without "-".
    static std::string UserNameFrom(std::string_view osUserName);
    /// "GetLocation".
    static std::string GetLocation(const GameState& state);
    /// "testimonyIndex".
    static int TestimonyIndex(const GameState& state);
    /// "hasEvidence": an exact entry of the clues or the spells. Unlike GameState::HasEvidence it
    /// neither trims nor ignores letter case, and profiles do not count.
    static bool HasEvidence(const GameState& state, std::string_view evidence);
    /// "isPsychFilled": the profile's points reach its maximum (true while neither is set).
    static bool IsPsychFilled(const GameState& state);
    /// "isInsightFilled": the gauge's points reach its maximum (true while neither is set).
    static bool IsInsightFilled(const GameState& state);
};

} // namespace corvane::game
