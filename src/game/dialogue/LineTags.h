#pragma once
// What a line's tags ask of the dialogue box, read once when the line starts. A tag is
// "key" or "key:value"; a later tag with the same key wins. Tags the box does not know are left
// to the other views.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::game {

/// Splits "key:value:more" into its key and its value ("value").
std::pair<std::string, std::string> SplitTag(const std::string& tag);

struct LineTags {
    // Read on every line.
    bool noSkip = false;       ///< "noskip": the player cannot hurry the text
    bool autoProgress = false; ///< "autoprog": the line ends the frame after its text completes
    bool shake = false;        ///< "shake": the screen shakes as the text starts
    bool fast = false;         ///< "fast": letters come at half the delay
    bool slow = false;         ///< "slow": letters come at three times the delay
    bool print = false;        ///< "print": the whole text shows on the next frame
    bool skip = false;         ///< "skip:SECONDS": the line ends by itself, unhurried
    float skipSeconds = 0;
    bool hastur = false; ///< "hastur": kept out of the history; a speaker's line ends by itself

    // Read on a speaker's line only.
    bool thought = false;             ///< "thought": thought colour, the mouth stays still
    bool dramatic = false;            ///< "dramatic": the screen shakes
    bool noPortrait = false;          ///< "noportrait": the speaker's portrait leaves the stage
    std::optional<std::string> alias; ///< "alias:Shown_Name", with underscores as spaces
    std::string eyeEmotion;           ///< "eyeemotion:NAME" or "eye:NAME"
    std::string emotion;              ///< "emo:NAME"
    std::string occupation;           ///< "occup:TEXT", shown in place of the library's
    int ageReduction = 0;             ///< "ageminus:YEARS"

    static LineTags Read(const std::vector<std::string>& tags);
};

} // namespace corvane::game
