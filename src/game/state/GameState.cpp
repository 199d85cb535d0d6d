/*
 * Keeps the playthrough's records in plain lists and answers questions about them by linear
 * search. Variables are key and value pairs handled by SetPair and FindPair; occupant overrides
 * and seen conversations are single strings joined with "|", built and split here. Asking for
 * something not recorded gives an empty, zero or false answer, save for GetString, whose nullopt
 * tells a missing variable from an empty one.
 */
#include "game/state/GameState.h"

#include "engine/core/Strings.h"

namespace corvane::game {

namespace {

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Names are authored in Latin letters; bytes beyond ASCII must match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

bool AnyEqualsIgnoringCase(const std::vector<std::string>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& entry) { return EqualsIgnoringCase(entry, name); });
}

// The field of an entry split at "|"; missing fields read as empty, so a hand-edited entry with
// fewer fields answers instead of failing.
std::string_view Field(std::string_view entry, std::size_t wanted) {
    // Each turn cuts one field off the front. For "Dock|Mira", field 1 is "Mira", since substr
    // with npos runs to the end; asking for field 2 finds no further bar and gives an empty view.
    // The view points into the entry's text, so it must not outlive that string.
    for (std::size_t field = 0;; ++field) {
        std::size_t bar = entry.find('|');
        if (field == wanted) {
            return entry.substr(0, bar);
        }
        if (bar == std::string_view::npos) {
            return {};
        }
        entry.remove_prefix(bar + 1);
    }
}

// Gives for example "Mira|Greeting". Marking and asking must produce the same string for the same
// pair, so both go through here.
std::string SeenEntry(std::string_view occupant, std::string_view convo) {
    std::string entry;
    entry.reserve(occupant.size() + 1 + convo.size());
    entry += occupant;
    entry += '|';
    entry += convo;
    return entry;
}

// Replaces the value in place when the key exists, so a key set through here has one entry and
// keeps its position. The comparison is exact, letter case included.
template <class Pair, class Value>
void SetPair(std::vector<Pair>& pairs, std::string_view key, Value value) {
    for (Pair& pair : pairs) {
        if (pair.key == key) {
            pair.value = std::move(value);
            return;
        }
    }
    pairs.push_back(Pair{std::string(key), std::move(value)});
}

template <class Pair> const Pair* FindPair(const std::vector<Pair>& pairs, std::string_view key) {
    for (const Pair& pair : pairs) {
        if (pair.key == key) {
            return &pair;
        }
    }
    return nullptr;
}

// Serves conversations and examinations alike; the caller picks the list. A location gets its
// record with the first entry marked in it.
void MarkSeen(std::vector<LocationDialogues>& seen, std::string_view location,
              std::string_view occupant, std::string_view entry) {
    for (LocationDialogues& place : seen) {
        if (place.name == location) {
            place.MarkConvoSeen(occupant, entry);
            return;
        }
    }
    LocationDialogues place{std::string(location), {}};
    place.MarkConvoSeen(occupant, entry);
    seen.push_back(std::move(place));
}

bool IsSeen(const std::vector<LocationDialogues>& seen, std::string_view location,
            std::string_view occupant, std::string_view entry) {
    for (const LocationDialogues& place : seen) {
        if (place.name == location) {
            return place.ConvoSeen(occupant, entry);
        }
    }
    return false;
}

} // namespace

void LocationDialogues::MarkConvoSeen(std::string_view occupant, std::string_view convo) {
    std::string entry = SeenEntry(occupant, convo);
    // Marking twice leaves one entry, so the list does not grow when a conversation is repeated.
    if (std::find(convos.begin(), convos.end(), entry) == convos.end()) {
        convos.push_back(std::move(entry));
    }
}

bool LocationDialogues::ConvoSeen(std::string_view occupant, std::string_view convo) const {
    std::string entry = SeenEntry(occupant, convo);
    return std::find(convos.begin(), convos.end(), entry) != convos.end();
}

bool GameState::HasEvidence(std::string_view ev_name) const {
    // Only the name asked for is trimmed; the stored names are compared as they are, save for
    // letter case.
    std::string_view name = Trim(ev_name);
    return AnyEqualsIgnoringCase(unlockedClues, name) ||
           AnyEqualsIgnoringCase(unlockedSpells, name) ||
           AnyEqualsIgnoringCase(unlockedProfiles, name);
}

void GameState::OverrideOccupant(std::string_view location, std::string_view occupant,
                                 std::string_view emotion) {
    // Earlier entries for the location are blanked rather than erased, so the others keep their
    // positions. GetOccupantOverride returns the first match, and without the blanking it would go
    // on giving the old occupant after the new one is appended.
    for (std::string& entry : occupantOverrides) {
        if (Field(entry, 0) == location) {
            entry.clear();
        }
    }
    std::string entry;
    entry.reserve(location.size() + occupant.size() + emotion.size() + 2);
    entry += location;
    entry += '|';
    entry += occupant;
    entry += '|';
    entry += emotion;
    occupantOverrides.push_back(std::move(entry));
}

std::pair<std::string, std::string>
GameState::GetOccupantOverride(std::string_view location) const {
    for (const std::string& entry : occupantOverrides) {
        if (Field(entry, 0) == location) {
            return {std::string(Field(entry, 1)), std::string(Field(entry, 2))};
        }
    }
    return {};
}

std::string GameState::GetOverriddenLocationBack(std::string_view location) const {
    const StringToString* pair = FindPair(locationBackOverrides, location);
    return pair ? pair->value : std::string();
}

std::string GameState::GetOccupationOverride(std::string_view char_name) const {
    for (const StringToString& pair : occupationOverrides) {
        // Character names match in any letter case, whereas the location lookups above are exact.
        if (EqualsIgnoringCase(pair.key, char_name)) {
            return pair.value;
        }
    }
    return {};
}

// Each type has its own list, so one name can hold a string, a number and a bool at once; setting
// one leaves the others alone.
void GameState::SetValue(std::string_view variableName, std::string_view stringValue) {
    SetPair(stringVars, variableName, std::string(stringValue));
}

void GameState::SetValue(std::string_view variableName, float floatValue) {
    SetPair(floatVars, variableName, floatValue);
}

void GameState::SetValue(std::string_view variableName, bool boolValue) {
    SetPair(boolVars, variableName, boolValue);
}

std::optional<std::string> GameState::GetString(std::string_view variableName) const {
    const StringToString* pair = FindPair(stringVars, variableName);
    if (pair == nullptr) {
        return std::nullopt;
    }
    return pair->value;
}

float GameState::GetFloat(std::string_view variableName) const {
    const StringToFloat* pair = FindPair(floatVars, variableName);
    return pair ? pair->value : 0.0f;
}

bool GameState::GetBool(std::string_view variableName) const {
    const StringToBool* pair = FindPair(boolVars, variableName);
    return pair ? pair->value : false;
}

void GameState::MarkConvoSeen(std::string_view location, std::string_view occupant,
                              std::string_view convo) {
    MarkSeen(locationDialogues, location, occupant, convo);
}

bool GameState::IsConvoSeen(std::string_view location, std::string_view occupant,
                            std::string_view convo) const {
    return IsSeen(locationDialogues, location, occupant, convo);
}

// Examinations have their own list, so one that shares its name with a conversation isn't counted
// as seen along with it.
void GameState::MarkExamineSeen(std::string_view location, std::string_view occupant,
                                std::string_view examine) {
    MarkSeen(locationExaminations, location, occupant, examine);
}

bool GameState::IsExamineSeen(std::string_view location, std::string_view occupant,
                              std::string_view examine) const {
    return IsSeen(locationExaminations, location, occupant, examine);
}

} // namespace corvane::game
