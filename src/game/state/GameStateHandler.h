#pragma once
// The owner of the live playthrough record and the dialogue runtime's variable storage. The
// scripts' variables live in the record's text, number and flag arrays, so they are saved and
// restored with everything else. It also declares the script commands and functions that read or
// change the record directly. One lives in the scene, as long as the scene; every other
// component reaches the record as GameStateHandler::instance->gameState.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/state/CorvaneException.h"
#include "game/state/GameState.h"
#include "script/VariableStorage.h"

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvane {
class PreferenceStore;
}

namespace corvane::game {

/// A variable asked for as one kind while the record holds it as another.
class VariableCastException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class GameStateHandler : public Component, public script::VariableStorage {
public:
    static inline Ref<GameStateHandler> instance;

    /// Prefix of the preference keys that open episodes on the episode select.
    static constexpr std::string_view EPISODE_UNLOCK = "EP #";
    /// The name the portrait handler gives the protagonist when the script gives none.
    static constexpr std::string_view DEFAULT_PROTAGONIST = "Alder Penwick";

    /// Authored: open every episode at start, as a debug build does.
    bool forceDebug = false;
    /// The live record. A restore replaces it with the record being loaded.
    GameState gameState;

    /// Told of the protagonist's name whenever the script sets it (empty or blank given as the
    /// default name). The portrait handler listens here; with no listener the name is only kept
    /// in the record.
    static inline std::function<void(const std::string& name)> protagonistListener;

    void Fields(FieldVisitor& f) override;

    // --- variable storage ---------------------------------------------------------------------
    // Variables are looked for among the texts, then the numbers, then the flags; the first found
    // answers. Found as another kind than asked: VariableCastException
    // "Variable $x exists, but is the wrong type (expected <asked>, got <held>".

    bool TryGetValue(const std::string& variableName, float& result) override;
    bool TryGetValue(const std::string& variableName, std::string& result) override;
    bool TryGetValue(const std::string& variableName, bool& result) override;
    /// Any kind fits: never throws.
    bool TryGetValue(const std::string& variableName, script::Value& result) override;

    void SetValue(const std::string& variableName, const std::string& stringValue) override;
    void SetValue(const std::string& variableName, float floatValue) override;
    void SetValue(const std::string& variableName, bool boolValue) override;

    /// Forgets every text, number and flag variable of the live record.
    void Clear() override;
    /// True when a text variable of that name exists (numbers and flags are not searched).
    bool Contains(const std::string& variableName) override;

    /// Every variable by kind, built from the record's arrays (the first pair of a name wins).
    struct Variables {
        std::map<std::string, float> floats;
        std::map<std::string, std::string> strings;
        std::map<std::string, bool> bools;
    };
    Variables GetAllVariables() const;
    /// Clears first when `clear`; then sets every number, then every text, then every flag.
    void SetAllVariables(const std::map<std::string, float>& floats,
                         const std::map<std::string, std::string>& strings,
                         const std::map<std::string, bool>& bools, bool clear = true);

    // --- episode unlocks ------------------------------------------------------------------------

    /// "EP #" followed by the decimal index.
    static std::string EpisodeUnlockKey(int index);
    /// Whether the episode select opens episode `index`: 0 and 1 always; from 2 on, once the
    /// episode before it has been finished, which writes the key of that episode's own index.
    static bool IsEpisodeUnlocked(const PreferenceStore& prefs, int index);

    // --- script commands (none holds the script) ------------------------------------------------

    /// Writes the unlock key of the episode being played, which opens the one after it.
    static void UnlockNextEp();
    static void ResetTestimony();
    static void SetDetectMagic(bool enable);
    static void OverrideOccupation(std::string char_name, std::string occupation);
    static void DiscreteRemoveEvidence(std::string evidence_name);
    static void DiscreteUnlockProfile(std::string char_name);
    static void SetProtag(std::string protag);
    static void OverrideLocBack(std::string location, std::string back_path);

    // --- script functions -----------------------------------------------------------------------

    static std::string GetUserName();
    static std::string GetLocation();
    static int TestimonyIndex();
    static bool HasEvidence(std::string evidence);
    static bool IsPsychFilled();
    static bool IsInsightFilled();

    /// The part of an operating system user name that scripts see: the first word, without
    /// decimal digits and hyphens.
    static std::string ScriptUserName(std::string_view osName);
    /// The protagonist name the portrait handler shows for `protag`.
    static std::string ShownProtagonist(std::string_view protag);

    /// The live record; DoesntExistException when no handler is in the scene.
    static GameState& Live();

protected:
    void OnCreate() override;
    void OnStart() override;
};

} // namespace corvane::game
