#pragma once
// Where a dialogue keeps its variables: an interface the host implements.

#include <map>
#include <string>
#include <unordered_map>

#include "script/Value.h"

namespace corvane::script {

/// Variable storage supplied by the host. Names include the leading "$". The dialogue reads a
/// variable with the `TryGetValue` of its static type (the `Value` form when the type is only
/// known at run time) and falls back to the program's initial value when the storage has none.
/// An implementation may throw for a variable of the wrong kind; the exception reaches the
/// caller of the dialogue operation that read it.
class VariableStorage {
public:
    virtual ~VariableStorage() = default;

    /// Looks up a number. Returns false (and leaves `result` 0) when the variable is absent.
    virtual bool TryGetValue(const std::string& name, float& result) = 0;
    /// Looks up a text. Returns false (and leaves `result` "") when the variable is absent.
    virtual bool TryGetValue(const std::string& name, std::string& result) = 0;
    /// Looks up a bool. Returns false (and leaves `result` false) when the variable is absent.
    virtual bool TryGetValue(const std::string& name, bool& result) = 0;
    /// Looks up a value of any kind. Returns false when the variable is absent.
    virtual bool TryGetValue(const std::string& name, Value& result) = 0;

    /// Sets a variable to a text, a number or a bool.
    virtual void SetValue(const std::string& name, const std::string& value) = 0;
    virtual void SetValue(const std::string& name, float value) = 0;
    virtual void SetValue(const std::string& name, bool value) = 0;

    /// Forgets every variable.
    virtual void Clear() = 0;
    /// Returns whether the storage holds the variable.
    virtual bool Contains(const std::string& name) = 0;
};

/// A plain in-memory storage. Setting a variable replaces any earlier value of another kind.
/// Asking for a kind other than the stored one answers false.
class MemoryVariableStorage : public VariableStorage {
public:
    bool TryGetValue(const std::string& name, float& result) override;
    bool TryGetValue(const std::string& name, std::string& result) override;
    bool TryGetValue(const std::string& name, bool& result) override;
    bool TryGetValue(const std::string& name, Value& result) override;
    void SetValue(const std::string& name, const std::string& value) override;
    void SetValue(const std::string& name, float value) override;
    void SetValue(const std::string& name, bool value) override;
    void Clear() override { values.clear(); }
    bool Contains(const std::string& name) override { return values.count(name) > 0; }

    /// Every variable, by name, sorted.
    std::map<std::string, Value> Values() const { return {values.begin(), values.end()}; }

private:
    std::unordered_map<std::string, Value> values;
};

} // namespace corvane::script
