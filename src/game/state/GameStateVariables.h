#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "game/state/GameState.h"
#include "script/VariableStorage.h"

namespace corvane::game {

/// A script variable was asked for as one kind but is held as another.
/// Message: Variable NAME exists, but is the wrong type (expected WANTED, got HELD
class VariableCastException : public std::runtime_error {
public:
    VariableCastException(const std::string& variableName, const char* expected, const char* got);
};

/// The dialogue runtime's variable storage, kept in the playthrough record: text variables in
/// `stringVars`, numbers in `floatVars`, booleans in `boolVars`, so they are saved and restored
/// with everything else. It always works on the record that is live at the moment of the call,
/// which the restore may replace between two calls.
///
/// One name may exist once in each kind. A lookup takes the first kind that has the name, text
/// before number before boolean; asking for another kind than the one found is the storage's only
/// failure (VariableCastException), while a missing variable is simply absent.
class GameStateVariables : public script::VariableStorage {
public:
    /// Works on whatever record `live` returns at each call.
    explicit GameStateVariables(std::function<GameState&()> live);
    /// Works on `record` for as long as this storage lives.
    explicit GameStateVariables(GameState& record);

    bool TryGetValue(const std::string& variableName, float& result) override;
    bool TryGetValue(const std::string& variableName, std::string& result) override;
    bool TryGetValue(const std::string& variableName, bool& result) override;
    /// Any kind fits: the value found first, text before number before boolean.
    bool TryGetValue(const std::string& variableName, script::Value& result) override;

    void SetValue(const std::string& variableName, const std::string& stringValue) override;
    void SetValue(const std::string& variableName, float floatValue) override;
    void SetValue(const std::string& variableName, bool boolValue) override;

    /// Forgets every variable of every kind.
    void Clear() override;
    /// True when a text variable has the name; numbers and booleans are not looked at.
    bool Contains(const std::string& variableName) override;

    /// Every variable, by kind, in the order of the record's arrays. A name listed twice in one
    /// array (only a hand-edited save can do that) appears once, with its first value.
    struct AllVariables {
        std::vector<std::pair<std::string, float>> floats;
        std::vector<std::pair<std::string, std::string>> strings;
        std::vector<std::pair<std::string, bool>> bools;
    };
    AllVariables GetAllVariables();

    /// Clears first when `clear`; then sets every number, then every text, then every boolean,
    /// each in the order given.
    void SetAllVariables(const std::vector<std::pair<std::string, float>>& floats,
                         const std::vector<std::pair<std::string, std::string>>& strings,
                         const std::vector<std::pair<std::string, bool>>& bools, bool clear = true);

private:
    std::function<GameState&()> live;
};

} // namespace corvane::game
