/*
 * Gives script values their conversions: a value is read as the kind it holds, or turned into
 * text, a number or a boolean by fixed rules. The As readers fall back to a neutral default when
 * another kind is held, while the To converters test the held kind first and translate what the
 * matching reader returns. Numbers become text through FormatNumber and are read back through
 * ParseNumber, both built on the charconv functions.
 */
#include "script/Value.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace corvane::script {

const char* TypeName(Type type) {
    switch (type) {
    case Type::Number:
        return "number";
    case Type::String:
        return "string";
    case Type::Bool:
        return "bool";
    case Type::Any:
        break;
    }
    return "any";
}

Type Value::GetType() const {
    if (IsNumber())
        return Type::Number;
    if (IsString())
        return Type::String;
    return Type::Bool;
}

float Value::AsNumber() const {
    const float* number = std::get_if<float>(&data);
    return number ? *number : 0.0f;
}

const std::string& Value::AsString() const {
    // Static, so that the reference returned for a value of another kind stays valid after the
    // call.
    static const std::string empty;
    const std::string* text = std::get_if<std::string>(&data);
    return text ? *text : empty;
}

bool Value::AsBool() const {
    const bool* flag = std::get_if<bool>(&data);
    return flag ? *flag : false;
}

std::string FormatNumber(float number) {
    if (std::isnan(number))
        return "NaN";
    if (std::isinf(number))
        return number > 0 ? "Infinity" : "-Infinity";
    if (number == 0.0f)
        return "0";
    // Whole numbers of up to five digits, the most common in scripts, are written as integers,
    // which is what the shortest form below gives for them too.
    if (number > -100000.0f && number < 100000.0f &&
        number == static_cast<float>(static_cast<int>(number))) {
        // The range test above keeps the int conversion defined and the text to six characters at
        // most, as in "-99999".
        char digits[8];
        auto written = std::to_chars(digits, digits + sizeof digits, static_cast<int>(number));
        return std::string(digits, written.ptr);
    }
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    return std::string(buffer, result.ptr);
}

bool ParseNumber(const std::string& text, float& out) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    if (begin == end)
        return false;
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    // from_chars accepts a minus sign but no plus sign, so a leading plus is stepped over here.
    if (*first == '+')
        ++first;
    float value = 0;
    // The fixed format takes no exponent: "1e5" stops at the "e", short of the end, and is
    // refused. The caller's number is written on success alone.
    auto result = std::from_chars(first, last, value, std::chars_format::fixed);
    if (result.ec != std::errc() || result.ptr != last)
        return false;
    out = value;
    return true;
}

std::string Value::ToString() const {
    if (IsNumber())
        return FormatNumber(AsNumber());
    if (IsBool())
        return AsBool() ? "True" : "False";
    return AsString();
}

void Value::WriteText(std::string& out) const {
    if (IsNumber()) {
        // Whole numbers, by far the most common inline values, are written in place.
        float number = AsNumber();
        // NaN fails these comparisons and goes to FormatNumber, as do zero, fractions and larger
        // numbers.
        if (number > -100000.0f && number < 100000.0f && number != 0.0f &&
            number == static_cast<float>(static_cast<int>(number))) {
            char digits[8];
            auto written = std::to_chars(digits, digits + sizeof digits, static_cast<int>(number));
            out.assign(digits, written.ptr);
        } else {
            out = FormatNumber(number);
        }
    } else if (IsBool())
        out = AsBool() ? "True" : "False";
    else
        out = AsString();
}

float Value::ToNumber() const {
    if (IsNumber())
        return AsNumber();
    if (IsBool())
        return AsBool() ? 1.0f : 0.0f;
    float number = 0;
    return ParseNumber(AsString(), number) ? number : 0.0f;
}

bool Value::ToBool() const {
    if (IsBool())
        return AsBool();
    // NaN counts as false, although it differs from 0.
    if (IsNumber())
        return AsNumber() != 0.0f && !std::isnan(AsNumber());
    const std::string& text = AsString();
    if (text.empty())
        return false;
    // The comparison ignores case, so "FALSE" is false as well, while "0" and "no" are true.
    std::string lower;
    for (char c : text)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower != "false";
}

} // namespace corvane::script
