/*
 * Gives script variables typed access to the three lists in a GameState: strings, floats and
 * booleans. A read fetches the current state through the stored callback, finds the name's first
 * entry, and then checks its kind against the one the caller asked for. A missing name is an
 * ordinary false result, while a typed read of a name held as another kind throws. Writes go to
 * the state's own SetValue, and bulk export and import move whole lists in and out.
 */
#include "game/state/GameStateVariables.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace corvane::game {

namespace {

enum class Held { None, Text, Number, Boolean };

// The outcome of one lookup. Only the member matching `held` carries a value. `text` points into
// the state's own list, so it must be used before that list changes.
struct Found {
    Held held = Held::None;
    const std::string* text = nullptr;
    float number = 0.0f;
    bool flag = false;
};

// Linear search in which the earliest entry with the key wins. The result is null if there is
// none, and otherwise points into the vector.
template <class Pair> const Pair* First(const std::vector<Pair>& pairs, const std::string& key) {
    auto found =
        std::find_if(pairs.begin(), pairs.end(), [&](const Pair& pair) { return pair.key == key; });
    return found == pairs.end() ? nullptr : &*found;
}

// The order of the tests settles a name present in several lists: strings come before floats, and
// floats before booleans. With "x" in both stringVars and floatVars, the string is found and a
// float read of "x" throws.
Found Look(const GameState& state, const std::string& variableName) {
    Found found;
    if (const StringToString* text = First(state.stringVars, variableName)) {
        found.held = Held::Text;
        found.text = &text->value;
    } else if (const StringToFloat* number = First(state.floatVars, variableName)) {
        found.held = Held::Number;
        found.number = number->value;
    } else if (const StringToBool* flag = First(state.boolVars, variableName)) {
        found.held = Held::Boolean;
        found.flag = flag->value;
    }
    return found;
}

const char* KindName(Held held) {
    switch (held) {
    case Held::Text:
        return script::TypeName(script::Type::String);
    case Held::Number:
        return script::TypeName(script::Type::Number);
    case Held::Boolean:
        return script::TypeName(script::Type::Bool);
    case Held::None:
        break;
    }
    return "nothing";
}

// Present but held as another kind than `wanted`: the only failure of the storage.
bool Fits(const Found& found, Held wanted, const std::string& variableName) {
    // A missing name must return here, before the comparison below, or it would be reported as a
    // wrong type.
    if (found.held == Held::None) {
        return false;
    }
    if (found.held != wanted) {
        throw VariableCastException(variableName, KindName(wanted), KindName(found.held));
    }
    return true;
}

// Keeps the entry that a lookup would find: from x=1, x=2 only x=1 is added. The set holds views
// of the keys in `pairs`, which stays unchanged during the loop.
template <class Pair, class Value>
void AddFirstOnly(std::vector<std::pair<std::string, Value>>& into,
                  const std::vector<Pair>& pairs) {
    std::unordered_set<std::string_view> seen;
    for (const Pair& pair : pairs) {
        if (seen.insert(pair.key).second) {
            into.emplace_back(pair.key, pair.value);
        }
    }
}

} // namespace

VariableCastException::VariableCastException(const std::string& variableName, const char* expected,
                                             const char* got)
    : std::runtime_error("Variable " + variableName + " exists, but is the wrong type (expected " +
                         expected + ", got " + got) {}

// The callback runs anew for every operation, so it may return a different state from one call to
// the next. An empty one makes the first access throw std::bad_function_call.
GameStateVariables::GameStateVariables(std::function<GameState&()> live) : live(std::move(live)) {}

// Keeps a reference and no copy, so the record must outlive this object.
GameStateVariables::GameStateVariables(GameState& record)
    : live([&record]() -> GameState& { return record; }) {}

bool GameStateVariables::TryGetValue(const std::string& variableName, float& result) {
    // Reset before the lookup, so the caller sees 0 both after a false return and after the
    // exception.
    result = 0.0f;
    Found found = Look(live(), variableName);
    if (!Fits(found, Held::Number, variableName)) {
        return false;
    }
    result = found.number;
    return true;
}

bool GameStateVariables::TryGetValue(const std::string& variableName, std::string& result) {
    result.clear();
    Found found = Look(live(), variableName);
    if (!Fits(found, Held::Text, variableName)) {
        return false;
    }
    result = *found.text;
    return true;
}

bool GameStateVariables::TryGetValue(const std::string& variableName, bool& result) {
    result = false;
    Found found = Look(live(), variableName);
    if (!Fits(found, Held::Boolean, variableName)) {
        return false;
    }
    result = found.flag;
    return true;
}

// Accepts whichever kind is held, so it skips Fits and has no type mismatch to throw for.
bool GameStateVariables::TryGetValue(const std::string& variableName, script::Value& result) {
    Found found = Look(live(), variableName);
    switch (found.held) {
    case Held::Text:
        result = script::Value(*found.text);
        return true;
    case Held::Number:
        result = script::Value(found.number);
        return true;
    case Held::Boolean:
        result = script::Value(found.flag);
        return true;
    case Held::None:
        break;
    }
    result = script::Value();
    return false;
}

void GameStateVariables::SetValue(const std::string& variableName, const std::string& stringValue) {
    live().SetValue(variableName, std::string_view(stringValue));
}

void GameStateVariables::SetValue(const std::string& variableName, float floatValue) {
    live().SetValue(variableName, floatValue);
}

void GameStateVariables::SetValue(const std::string& variableName, bool boolValue) {
    live().SetValue(variableName, boolValue);
}

void GameStateVariables::Clear() {
    GameState& state = live();
    state.stringVars = {};
    state.floatVars = {};
    state.boolVars = {};
}

bool GameStateVariables::Contains(const std::string& variableName) {
    return First(live().stringVars, variableName) != nullptr;
}

// Duplicates are dropped within each list separately, so a name held in two lists is exported
// under both kinds.
GameStateVariables::AllVariables GameStateVariables::GetAllVariables() {
    const GameState& state = live();
    AllVariables all;
    AddFirstOnly(all.floats, state.floatVars);
    AddFirstOnly(all.strings, state.stringVars);
    AddFirstOnly(all.bools, state.boolVars);
    return all;
}

void GameStateVariables::SetAllVariables(
    const std::vector<std::pair<std::string, float>>& floats,
    const std::vector<std::pair<std::string, std::string>>& strings,
    const std::vector<std::pair<std::string, bool>>& bools, bool clear) {
    // Clearing has to come first, or it would wipe the values set below.
    if (clear) {
        Clear();
    }
    for (const auto& [name, value] : floats) {
        SetValue(name, value);
    }
    for (const auto& [name, value] : strings) {
        SetValue(name, value);
    }
    for (const auto& [name, value] : bools) {
        SetValue(name, value);
    }
}

} // namespace corvane::game
