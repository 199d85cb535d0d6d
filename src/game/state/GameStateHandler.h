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
#include "game/state/GameStateCommands.h"
#include "game/state/GameStateVariables.h"
#include "script/VariableStorage.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {
class PreferenceStore;
}

namespace corvane::game {

class GameStateHandler : public Component, public script::VariableStorage {
public:
    static inline Ref<GameStateHandler> instance;

    /// Authored: open every episode at start, as a debug build does.
    bool forceDebug = false;
    /// The live record. A restore replaces it with the record being loaded.
    GameState gameState;

    /// Told of the protagonist's name whenever the script sets it (empty or blank given as the
    /// default name), after the portrait handler has taken it.
    static inline std::function<void(const std::string& name)> protagonistListener;

    void Fields(FieldVisitor& f) override;

    // --- variable storage, over the live record (see GameStateVariables) -----------------------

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

    /// Every variable by kind: floats, texts, flags.
    GameStateVariables::AllVariables GetAllVariables();
    /// Clears first when `clear`; then sets every number, then every text, then every flag.
    void SetAllVariables(const std::vector<std::pair<std::string, float>>& floats,
                         const std::vector<std::pair<std::string, std::string>>& strings,
                         const std::vector<std::pair<std::string, bool>>& bools, bool clear = true);

    // --- episode unlocks ------------------------------------------------------------------------

    /// Whether the episode select opens episode `index`: 0 and 1 always; from 2 on, when its
    /// unlock key ("EP #" and the index) exists, which finishing the episode before it writes.
    static bool IsEpisodeUnlocked(const PreferenceStore& prefs, int index);

    // --- script commands (none holds the script) ------------------------------------------------

    /// Writes the unlock key of the episode after the one being played.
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

    /// The live record; DoesntExistException when no handler is in the scene.
    static GameState& Live();
    /// The live record, or nullptr when no handler is in the scene.
    static GameState* LiveOrNone() {
        GameStateHandler* handler = instance.Get();
        return handler ? &handler->gameState : nullptr;
    }

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    GameStateVariables variables{[this]() -> GameState& { return gameState; }};
};

} // namespace corvane::game
