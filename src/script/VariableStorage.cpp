/*
 * Keeps variables in one hash map from name to Value, so a name holds one value of one kind at a
 * time. The typed lookups reset the result first and fill it when the stored kind matches; nothing
 * is converted, so a stored number 5 is not found as a text. The setters wrap their argument and
 * replace whatever the name held.
 */
#include "script/VariableStorage.h"

namespace corvane::script {

bool MemoryVariableStorage::TryGetValue(const std::string& name, float& result) {
    auto found = values.find(name);
    result = 0;
    if (found == values.end() || !found->second.IsNumber())
        return false;
    result = found->second.AsNumber();
    return true;
}

bool MemoryVariableStorage::TryGetValue(const std::string& name, std::string& result) {
    auto found = values.find(name);
    result.clear();
    if (found == values.end() || !found->second.IsString())
        return false;
    result = found->second.AsString();
    return true;
}

bool MemoryVariableStorage::TryGetValue(const std::string& name, bool& result) {
    auto found = values.find(name);
    result = false;
    if (found == values.end() || !found->second.IsBool())
        return false;
    result = found->second.AsBool();
    return true;
}

// Unlike the typed lookups, this leaves the result untouched when the name is absent.
bool MemoryVariableStorage::TryGetValue(const std::string& name, Value& result) {
    auto found = values.find(name);
    if (found == values.end())
        return false;
    result = found->second;
    return true;
}

void MemoryVariableStorage::SetValue(const std::string& name, const std::string& value) {
    values[name] = Value(value);
}

void MemoryVariableStorage::SetValue(const std::string& name, float value) {
    values[name] = Value(value);
}

void MemoryVariableStorage::SetValue(const std::string& name, bool value) {
    values[name] = Value(value);
}

} // namespace corvane::script
