/*
 * Checks how the game state record stores and looks up overrides, list entries, evidence,
 * variables and seen topics. The tests call the record's methods and then often read its public
 * arrays directly, because entry order, duplicates and emptied entries are part of the stored data
 * and not just of the answers. Where an array holds several entries for one key, the first match
 * answers, except for occupants, where an older override is emptied so that the newest one counts.
 * Letter case is ignored for occupations and evidence but matters for locations.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/state/GameState.h"

namespace corvane::game {
namespace {

using Texts = std::vector<std::string>;

// Replacing an override blanks the old entry in place and appends the new one. Here index 0 turns
// into "" and the Maid lands at index 2, so the Office entry keeps index 1. Code that walks this
// array must therefore accept empty entries.
TEST(GameStateOccupants, ASecondOverrideWinsAndTheFirstStaysAsAnEmptyEntry) {
    GameState state;
    state.OverrideOccupant("Docks", "Fisher", "Neutral");
    state.OverrideOccupant("Office", "Clerk", "Tired");
    state.OverrideOccupant("Docks", "Maid", "Worried");
    EXPECT_EQ(state.GetOccupantOverride("Docks"),
              std::make_pair(std::string("Maid"), std::string("Worried")));
    EXPECT_EQ(state.GetOccupantOverride("Office"),
              std::make_pair(std::string("Clerk"), std::string("Tired")));
    EXPECT_EQ(state.occupantOverrides, (Texts{"", "Office|Clerk|Tired", "Docks|Maid|Worried"}));
    EXPECT_NE(state.ToJson().find(
                  "\"occupantOverrides\":[\"\",\"Office|Clerk|Tired\",\"Docks|Maid|Worried\"]"),
              std::string::npos);
}

TEST(GameStateOccupants, ALocationWithoutOverrideGivesEmptyNames) {
    GameState state;
    state.OverrideOccupant("Docks", "Fisher", "Neutral");
    // The location must match as a whole and in its exact case, so neither "docks" nor the prefix
    // "Dock" finds the entry "Docks|Fisher|Neutral".
    EXPECT_EQ(state.GetOccupantOverride("docks"), std::make_pair(std::string(), std::string()));
    EXPECT_EQ(state.GetOccupantOverride("Dock"), std::make_pair(std::string(), std::string()));
    // An override with empty names reads the same as no override, so a caller can't tell the two
    // apart from this getter.
    state.OverrideOccupant("Docks", "", "");
    EXPECT_EQ(state.GetOccupantOverride("Docks"), std::make_pair(std::string(), std::string()));
}

TEST(GameStateOccupants, AHandEditedEntryWithTooFewFieldsReadsTheMissingOnesAsEmpty) {
    GameState state;
    // Writing the array directly bypasses OverrideOccupant, which takes all three fields.
    // Splitting "Docks|Fisher" gives only a location and a character, and the emotion has to come
    // back empty.
    state.occupantOverrides = {"Docks|Fisher"};
    EXPECT_EQ(state.GetOccupantOverride("Docks"),
              std::make_pair(std::string("Fisher"), std::string()));
}

TEST(GameStateOverrides, TheFirstOccupationGivenForACharacterStaysInEffectAndBothAreKept) {
    GameState state;
    GameState::AppendToArrayUnique(state.occupationOverrides, StringToString{"Maid", "Cook"});
    // A shared key doesn't make two pairs duplicates, so this one is appended too. The lookup
    // stops at the first pair, which means that appending can't change an occupation already
    // given.
    GameState::AppendToArrayUnique(state.occupationOverrides, StringToString{"Maid", "Spy"});
    EXPECT_EQ(state.occupationOverrides.size(), 2u);
    EXPECT_EQ(state.GetOccupationOverride("Maid"), "Cook");
    EXPECT_EQ(state.GetOccupationOverride("MAID"), "Cook");
    EXPECT_EQ(state.GetOccupationOverride("Butler"), "");
    EXPECT_NE(state.ToJson().find(
                  "[{\"key\":\"Maid\",\"value\":\"Cook\"},{\"key\":\"Maid\",\"value\":\"Spy\"}]"),
              std::string::npos);
}

TEST(GameStateOverrides, TheFirstBackgroundGivenForALocationStaysAndLetterCaseCounts) {
    GameState state;
    GameState::AppendToArrayUnique(state.locationBackOverrides, StringToString{"Docks", "Night"});
    GameState::AppendToArrayUnique(state.locationBackOverrides, StringToString{"Docks", "Dawn"});
    EXPECT_EQ(state.GetOverriddenLocationBack("Docks"), "Night");
    // Unlike the occupation lookup, which finds "Maid" under "MAID", this one compares the key
    // exactly.
    EXPECT_EQ(state.GetOverriddenLocationBack("docks"), "");
}

TEST(GameStateArrays, TextEntriesCompareByValue) {
    Texts clues = {"Key", "Letter", "Key"};
    EXPECT_TRUE(GameState::ArrayContains(clues, std::string("Letter")));
    EXPECT_FALSE(GameState::ArrayContains(clues, std::string("letter")));

    // An equal text is already present, so the list stays as it is; AppendToArray below skips that
    // check and adds a second "Letter".
    GameState::AppendToArrayUnique(clues, std::string("Letter"));
    EXPECT_EQ(clues, (Texts{"Key", "Letter", "Key"}));
    GameState::AppendToArray(clues, std::string("Letter"));
    EXPECT_EQ(clues, (Texts{"Key", "Letter", "Key", "Letter"}));

    GameState::RemoveFromArray(clues, std::string("Knife"));
    EXPECT_EQ(clues, (Texts{"Key", "Letter", "Key", "Letter"}));
    // Only the first equal entry goes: the "Key" at index 0 is removed, and the one from index 2
    // remains at index 1.
    GameState::RemoveFromArray(clues, std::string("Key"));
    EXPECT_EQ(clues, (Texts{"Letter", "Key", "Letter"}));
}

// For records, the helpers ask whether the argument is the very element in the array. A separate
// record with the same fields is never found, so it is appended as new and can't be used to remove
// anything.
TEST(GameStateArrays, RecordEntriesCompareByIdentityNotByContent) {
    std::vector<StringToBool> flags = {{"$a", true}, {"$a", true}};
    StringToBool sameContent{"$a", true};
    EXPECT_FALSE(GameState::ArrayContains(flags, sameContent));
    EXPECT_TRUE(GameState::ArrayContains(flags, flags[1]));

    GameState::AppendToArrayUnique(flags, sameContent);
    EXPECT_EQ(flags.size(), 3u);

    GameState::RemoveFromArray(flags, sameContent);
    EXPECT_EQ(flags.size(), 3u);
    // The changed value marks the middle record, as the three are otherwise alike. Two true values
    // afterwards prove that exactly this one was removed.
    flags[1].value = false;
    GameState::RemoveFromArray(flags, flags[1]);
    ASSERT_EQ(flags.size(), 2u);
    EXPECT_TRUE(flags[0].value);
    EXPECT_TRUE(flags[1].value);
}

TEST(GameStateEvidence, HasEvidenceTrimsIgnoresCaseAndSearchesProfilesToo) {
    GameState state;
    state.unlockedClues = {"Torn Letter"};
    state.unlockedSpells = {"Detect Magic"};
    state.unlockedProfiles = {"Maid"};
    EXPECT_TRUE(state.HasEvidence("  tORN letter\t"));
    EXPECT_TRUE(state.HasEvidence("detect magic"));
    EXPECT_TRUE(state.HasEvidence("MAID "));
    // A name has to match in full: part of it isn't enough, empty text matches nothing, and only
    // outer whitespace is trimmed, so the double space inside "Torn  Letter" counts.
    EXPECT_FALSE(state.HasEvidence("Torn"));
    EXPECT_FALSE(state.HasEvidence(""));
    EXPECT_FALSE(state.HasEvidence("Torn  Letter"));
}

// The argument's type picks the array, and a write leaves the other arrays alone. The second
// number replaces 1 by 2 while the text stays, so floatVars and stringVars end with one entry
// each.
TEST(GameStateVariables, OneNameCanHoldANumberAndATextSideBySide) {
    GameState state;
    state.SetValue("$clue", 1.0f);
    state.SetValue("$clue", "found");
    state.SetValue("$clue", 2.0f);
    ASSERT_EQ(state.floatVars.size(), 1u);
    ASSERT_EQ(state.stringVars.size(), 1u);
    // In C++ a string literal converts to bool in preference to std::string, so this also shows
    // that "found" was not stored as a flag.
    EXPECT_TRUE(state.boolVars.empty());
    EXPECT_EQ(state.GetFloat("$clue"), 2.0f);
    EXPECT_EQ(state.GetString("$clue"), "found");
    EXPECT_FALSE(state.GetBool("$clue"));
}

TEST(GameStateVariables, SettingChangesTheFirstMatchingPairOnly) {
    GameState state;
    // Duplicate names can only be set up by hand here, since SetValue updates an existing pair.
    // Reads and writes both use the first pair, so they agree with each other.
    state.boolVars = {{"$met", false}, {"$met", false}};
    state.SetValue("$met", true);
    EXPECT_TRUE(state.boolVars[0].value);
    EXPECT_FALSE(state.boolVars[1].value);
    EXPECT_TRUE(state.GetBool("$met"));
}

TEST(GameStateVariables, AnAbsentVariableReadsAsNothingZeroOrFalse) {
    GameState state;
    state.SetValue("$empty", "");
    // Text lookups keep "set to empty" and "absent" apart. Numbers and flags have no such
    // distinction: an absent one reads like a stored 0 or false.
    EXPECT_EQ(state.GetString("$empty"), std::optional<std::string>(""));
    EXPECT_EQ(state.GetString("$missing"), std::nullopt);
    EXPECT_EQ(state.GetFloat("$missing"), 0.0f);
    EXPECT_FALSE(state.GetBool("$missing"));
}

TEST(GameStateSeen, TopicsAreMarkedOncePerLocationAndKeptApartFromExaminations) {
    GameState state;
    EXPECT_FALSE(state.IsConvoSeen("Docks", "Fisher", "Boats"));
    state.MarkConvoSeen("Docks", "Fisher", "Boats");
    state.MarkConvoSeen("Docks", "Fisher", "Boats");
    state.MarkConvoSeen("Docks", "Fisher", "Weather");
    state.MarkConvoSeen("Office", "Fisher", "Boats");
    EXPECT_TRUE(state.IsConvoSeen("Docks", "Fisher", "Boats"));
    EXPECT_FALSE(state.IsConvoSeen("Docks", "Clerk", "Boats"));
    EXPECT_FALSE(state.IsExamineSeen("Docks", "Fisher", "Boats"));
    // Four marks, one of them a repeat, give two location entries: Docks with two topics and
    // Office with one. Each topic is stored as the character, a bar and the topic.
    ASSERT_EQ(state.locationDialogues.size(), 2u);
    EXPECT_EQ(state.locationDialogues[0].name, "Docks");
    EXPECT_EQ(state.locationDialogues[0].convos, (Texts{"Fisher|Boats", "Fisher|Weather"}));

    // With no character the bar is still written, so the entry is "|Desk".
    state.MarkExamineSeen("Office", "", "Desk");
    EXPECT_TRUE(state.IsExamineSeen("Office", "", "Desk"));
    EXPECT_EQ(state.locationExaminations.at(0).convos, (Texts{"|Desk"}));
}

TEST(GameStateSeen, OnlyTheFirstEntryOfALocationAnswers) {
    GameState state;
    // The second Docks entry holds the topic, yet the search ends at the first, which is empty.
    // Marking uses that same first entry, so the topic is then found.
    state.locationDialogues = {{"Docks", {}}, {"Docks", {"Fisher|Boats"}}};
    EXPECT_FALSE(state.IsConvoSeen("Docks", "Fisher", "Boats"));
    state.MarkConvoSeen("Docks", "Fisher", "Boats");
    EXPECT_EQ(state.locationDialogues[0].convos, (Texts{"Fisher|Boats"}));
}

} // namespace
} // namespace corvane::game
