#pragma once
// Text helpers shared by the engine and the game (the script runtime keeps to the standard
// library and has its own).

#include <charconv>
#include <string_view>
#include <system_error>

namespace corvane {

/// `text` without the white space around it (space, tab, line breaks, form feed, vertical tab).
constexpr std::string_view Trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

/// Reads all of `text` as one number of type `Number` (decimal digits, a leading '-', and for a
/// floating-point type a fraction and exponent); false, `value` unspecified, for anything else,
/// white space and a leading '+' included.
template <class Number> bool ParseNumber(std::string_view text, Number& value) {
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}

} // namespace corvane
