#pragma once
// Name matching across the game is done without regard to letter case in ASCII: character,
// location, topic and spot names are authored in English and compared by their lower case.

#include <cctype>
#include <string>
#include <string_view>

namespace corvane::game {

/// `text` lower-cased (ASCII letters only; other bytes stay as they are).
inline std::string ToLowerText(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

} // namespace corvane::game
