/*
 * Turns the tag strings of one line into a LineTags value. Each tag is split into a key and a
 * value, and the key selects the field to set. Tags are applied in list order, so a later text or
 * number replaces an earlier one, while a flag once set stays set.
 */
#include "game/dialogue/LineTags.h"

#include "engine/core/Strings.h"

#include <algorithm>
#include <cctype>

namespace corvane::game {

namespace {

// A value that is not a number in whole reads as 0, as an authored typo should not stop a line.
template <class Number> Number ReadNumber(const std::string& text) {
    Number value{};
    // Whatever a failed parse may have left in `value` is dropped, and 0 is returned instead.
    return ParseNumber(Trim(text), value) ? value : Number{};
}

} // namespace

std::pair<std::string, std::string> SplitTag(const std::string& tag) {
    size_t first = tag.find(':');
    if (first == std::string::npos)
        return {tag, ""};
    size_t second = tag.find(':', first + 1);
    // For "skip:2.5:x" the colons are at 4 and 8, so the value is the 3 characters from index 5,
    // "2.5".
    return {tag.substr(0, first),
            tag.substr(first + 1,
                       second == std::string::npos ? std::string::npos : second - first - 1)};
}

LineTags LineTags::Read(const std::vector<std::string>& tags) {
    LineTags read;
    for (const auto& tag : tags) {
        auto [key, value] = SplitTag(tag);
        if (key == "noskip") {
            read.noSkip = true;
        } else if (key == "autoprog") {
            read.autoProgress = true;
        } else if (key == "shake") {
            read.shake = true;
        } else if (key == "fast") {
            read.fast = true;
        } else if (key == "slow") {
            read.slow = true;
        } else if (key == "print") {
            read.print = true;
        } else if (key == "skip") {
            read.skip = true;
            read.skipSeconds = ReadNumber<float>(value);
        } else if (key == "hastur") {
            read.hastur = true;
        } else if (key == "thought") {
            read.thought = true;
        } else if (key == "dramatic") {
            read.dramatic = true;
        } else if (key == "noportrait") {
            read.noPortrait = true;
        } else if (key == "alias") {
            // `value` is a copy, so the caller's tag keeps its underscores. A bare "alias" still
            // sets the optional, to an empty text.
            std::replace(value.begin(), value.end(), '_', ' ');
            read.alias = value;
        } else if (key == "eyeemotion" || key == "eye") {
            // Both spellings fill one field, so the later of the two wins.
            read.eyeEmotion = value;
        } else if (key == "emo") {
            read.emotion = value;
        } else if (key == "occup") {
            read.occupation = value;
        } else if (key == "ageminus") {
            read.ageReduction = ReadNumber<int>(value);
        }
    }
    return read;
}

} // namespace corvane::game
