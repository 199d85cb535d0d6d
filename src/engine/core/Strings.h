#pragma once
// Text helpers shared by the engine and the game (the script runtime keeps to the standard
// library and has its own).

#include <string_view>

namespace corvane {

/// `text` without the white space around it (space, tab, line breaks, form feed, vertical tab).
constexpr std::string_view Trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace corvane
