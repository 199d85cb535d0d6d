#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "game/state/CourtroomState.h"

namespace corvane::game {

/// A text variable or a text override: `key` to `value`.
struct StringToString {
    std::string key;
    std::string value;
};

/// A number variable: `key` to `value`.
struct StringToFloat {
    std::string key;
    float value = 0.0f;
};

/// A boolean variable or flag: `key` to `value`.
struct StringToBool {
    std::string key;
    bool value = false;
};

/// Topics (or examination points) seen at one location. Each entry of `convos` is an occupant's
/// name and a topic tag joined by "|".
struct LocationDialogues {
    std::string name;
    std::vector<std::string> convos;

    /// Records that `occupant` was asked about `convo` here; a second mark changes nothing.
    void MarkConvoSeen(std::string_view occupant, std::string_view convo);
    bool ConvoSeen(std::string_view occupant, std::string_view convo) const;
};

/// The whole state of one playthrough: the script position, what is on stage, what the player
/// has collected and seen, the script's variables and the automated playthrough's bookkeeping.
///
/// Plain data that every component reads and writes by name. Its JSON text (ToJson / FromJson)
/// is the save format. Fields stand in the order of the keys of the save text.
class GameState {
public:
    /// Name of the number variable that counts the act of the episode.
    static constexpr std::string_view EPISODE_SECTION = "$epSection";

    std::string currentNode;
    int currentProgram = 0;
    int episodeNum = 0;
    bool detectMagicUnlocked = false;
    std::string protagonist;
    std::string location;
    std::string saveDate;
    int courtroom = -1;
    CourtroomState courtState;
    bool testimony = false;
    std::string deduction;
    std::vector<std::string> deductionFields;
    int testimonyIndex = 0;
    std::string currentMusic;
    int pushes = 0;
    std::string loadedChar;
    std::string charEmotion;
    bool blackScreen = false;
    bool flashback = false;
    bool anger = false;
    std::string loadedCG;
    std::string psychLocation;
    std::string typewriter;
    bool typewriterHovered = false;
    int psychValue = 0;
    int psychMax = 0;
    int insight = 0;
    int insightMax = 0;
    int autoOptionIndex = 0;
    int autoTestimonyIndex = 0;
    int autoTalkIndex = 0;
    int autoNPCIndex = 0;
    int autoLocIndex = 0;
    bool autoOptionInit = false;
    bool autoPresentInit = false;
    bool autoLocInit = false;
    bool autoNPCActDone = false;
    bool autoNPCTalkDone = false;
    bool autoTestimony = false;
    bool autoPressDone = false;
    std::vector<std::string> occupantOverrides;
    std::vector<std::string> unlockedClues;
    std::vector<std::string> unlockedSpells;
    std::vector<std::string> unlockedProfiles;
    std::vector<LocationDialogues> locationDialogues;
    std::vector<LocationDialogues> locationExaminations;
    std::vector<StringToString> stringVars;
    std::vector<StringToFloat> floatVars;
    std::vector<StringToBool> boolVars;
    std::vector<StringToString> occupationOverrides;
    std::vector<StringToString> locationBackOverrides;
    std::vector<StringToBool> altCloseUps;

    /// True when `ev_name`, trimmed of surrounding white space, names a collected clue, spell or
    /// profile, letter case aside.
    bool HasEvidence(std::string_view ev_name) const;

    /// Makes `occupant` (showing `emotion`) the occupant of `location`. Earlier overrides of the
    /// location become empty entries, which stay in the array.
    void OverrideOccupant(std::string_view location, std::string_view occupant,
                          std::string_view emotion);
    /// (occupant, emotion) set for `location`, or ("", "") when none.
    std::pair<std::string, std::string> GetOccupantOverride(std::string_view location) const;

    /// Background path given first for `location`, or "".
    std::string GetOverriddenLocationBack(std::string_view location) const;
    /// Occupation given first for `char_name` (letter case aside), or "".
    std::string GetOccupationOverride(std::string_view char_name) const;

    /// Set the first variable of that kind named `variableName`, or append one. The other kinds
    /// are not looked at, so one name may exist once in each kind.
    void SetValue(std::string_view variableName, std::string_view stringValue);
    void SetValue(std::string_view variableName, const char* stringValue) {
        SetValue(variableName, std::string_view(stringValue));
    }
    void SetValue(std::string_view variableName, float floatValue);
    void SetValue(std::string_view variableName, bool boolValue);

    /// The text variable, or nothing when there is none.
    std::optional<std::string> GetString(std::string_view variableName) const;
    /// The number variable, or 0.
    float GetFloat(std::string_view variableName) const;
    /// The boolean variable, or false.
    bool GetBool(std::string_view variableName) const;

    void MarkConvoSeen(std::string_view location, std::string_view occupant,
                       std::string_view convo);
    bool IsConvoSeen(std::string_view location, std::string_view occupant,
                     std::string_view convo) const;
    void MarkExamineSeen(std::string_view location, std::string_view occupant,
                         std::string_view examine);
    bool IsExamineSeen(std::string_view location, std::string_view occupant,
                       std::string_view examine) const;

    /// Array helpers. Text entries compare by value; the element records (variables, overrides,
    /// seen topics) compare by identity: an entry equals `element` only when it is that very
    /// object, so a newly made record is never "already there".
    template <class T> static bool ArrayContains(const std::vector<T>& array, const T& element) {
        return Find(array, element) != array.size();
    }
    template <class T> static void AppendToArray(std::vector<T>& array, T element) {
        array.push_back(std::move(element));
    }
    template <class T> static void AppendToArrayUnique(std::vector<T>& array, const T& element) {
        if (!ArrayContains(array, element)) {
            array.push_back(element);
        }
    }
    /// Removes the first entry equal to `element`; nothing when there is none.
    template <class T> static void RemoveFromArray(std::vector<T>& array, const T& element) {
        std::size_t position = Find(array, element);
        if (position != array.size()) {
            array.erase(array.begin() + static_cast<std::ptrdiff_t>(position));
        }
    }

    /// The save text: one JSON object, keys in field order, no white space between tokens.
    std::string ToJson() const;
    /// Appends the save text to `out` (lets a caller reuse one buffer).
    void WriteJson(std::string& out) const;

    /// Reads a save text. Unknown keys are ignored and a missing key keeps the value of a new
    /// record. Text that is not JSON, not an object, or holds a value of the wrong JSON type for
    /// a field gives nothing, with the reason (naming the place) in `error` when it is given.
    static std::optional<GameState> FromJson(std::string_view text, std::string* error = nullptr);
    /// Reads a record that sits inside a larger JSON document (an episode's authored record).
    /// The reason names the place inside the record; the caller adds the file and where in it.
    static std::optional<GameState> FromJsonValue(const nlohmann::json& value,
                                                  std::string* error = nullptr);

    /// Reads a save text into an existing record: on success `state` holds exactly what the text
    /// says, fields it does not name at the value of a new record. On failure `state` is left as
    /// it was.
    static bool FromJsonInto(std::string_view text, GameState& state, std::string* error = nullptr);

    /// An independent record that equals what this one's save text reads back as: this record
    /// field by field, with any byte of a text that is not well-formed UTF-8 as U+FFFD.
    GameState Copy() const;
    /// Makes `target` such a copy in place: its buffers serve again, so refreshing a copy that is
    /// taken after every line hardly allocates. Nothing is shared with this record afterwards.
    void CopyInto(GameState& target) const;

private:
    template <class T>
    static constexpr bool ComparedByIdentity =
        std::is_same_v<T, StringToString> || std::is_same_v<T, StringToFloat> ||
        std::is_same_v<T, StringToBool> || std::is_same_v<T, LocationDialogues>;

    template <class T> static std::size_t Find(const std::vector<T>& array, const T& element) {
        for (std::size_t i = 0; i < array.size(); ++i) {
            if constexpr (ComparedByIdentity<T>) {
                if (&array[i] == &element) {
                    return i;
                }
            } else {
                if (array[i] == element) {
                    return i;
                }
            }
        }
        return array.size();
    }
};

} // namespace corvane::game
