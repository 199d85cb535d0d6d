#pragma once
// Values that scripts compute with: 32-bit numbers, texts and booleans.

#include <string>
#include <variant>

namespace corvane::script {

/// The static type of an expression or variable. `Any` is used where the type is only known at
/// run time (a host function that was not declared to the compiler).
enum class Type { Number, String, Bool, Any };

/// Returns the script name of a type: "number", "string", "bool" or "any".
const char* TypeName(Type type);

/// A run-time value: a number (float), a text or a boolean.
class Value {
public:
    Value() : data(0.0f) {}
    Value(float number) : data(number) {}
    Value(double number) : data(static_cast<float>(number)) {}
    Value(int number) : data(static_cast<float>(number)) {}
    Value(bool flag) : data(flag) {}
    Value(std::string text) : data(std::move(text)) {}
    Value(const char* text) : data(std::string(text)) {}

    /// The kind of value held (never `Type::Any`).
    Type GetType() const;
    bool IsNumber() const { return std::holds_alternative<float>(data); }
    bool IsString() const { return std::holds_alternative<std::string>(data); }
    bool IsBool() const { return std::holds_alternative<bool>(data); }

    /// The held number; 0 for a value of another kind.
    float AsNumber() const;
    /// The held text; "" for a value of another kind.
    const std::string& AsString() const;
    /// The held boolean; false for a value of another kind.
    bool AsBool() const;

    /// The value as a line or command shows it: numbers in their shortest exact decimal form
    /// ("1", "-1", "45.1"), booleans as "True" or "False", texts unchanged.
    std::string ToString() const;
    /// Writes `ToString()` into `out`, reusing its storage.
    void WriteText(std::string& out) const;

    /// Converts to a number: texts are parsed (unreadable gives 0), true is 1, false is 0.
    float ToNumber() const;
    /// Converts to a boolean: numbers other than 0, non-empty texts other than "false".
    bool ToBool() const;

    bool operator==(const Value& other) const { return data == other.data; }

private:
    std::variant<float, std::string, bool> data;
};

/// Formats a number the way scripts show it (shortest form that reads back exactly).
std::string FormatNumber(float number);

/// Parses a decimal number with "." as the decimal point. Returns false when the whole text is
/// not a number (leading and trailing white space is allowed).
bool ParseNumber(const std::string& text, float& out);

} // namespace corvane::script
