/*
 * Exercises the state commands as plain functions on a GameState passed in, so no scene or handler
 * is needed. Commands change the record or return a value derived from it, and the tests then
 * compare fields or the whole record as JSON. Names are matched exactly here, including case.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/state/GameStateCommands.h"

namespace corvane::game {
namespace {

using Texts = std::vector<std::string>;

TEST(GameStateCommandsTest, SetProtagStoresTheNameAndGivesTheDefaultForABlankOne) {
    GameState state;
    EXPECT_EQ(GameStateCommands::SetProtag(state, "Mira Voss"), "Mira Voss");
    EXPECT_EQ(state.protagonist, "Mira Voss");
    EXPECT_EQ(GameStateCommands::SetProtag(state, ""), "Alder Penwick");
    // The record keeps the blank text as given; the default is only returned to the caller and
    // never stored.
    EXPECT_EQ(state.protagonist, "");
    EXPECT_EQ(GameStateCommands::SetProtag(state, " \t "), "Alder Penwick");
    EXPECT_EQ(state.protagonist, " \t ");
}

TEST(GameStateCommandsTest, DiscreteRemoveEvidenceTakesTheFirstEntryFromCluesAndFromSpells) {
    GameState state;
    state.unlockedClues = {"Key", "Letter", "Key"};
    state.unlockedSpells = {"Key"};
    state.unlockedProfiles = {"Key"};
    GameStateCommands::DiscreteRemoveEvidence(state, "Key");
    // Only the first "Key" goes, so the duplicate at the end stays. Clues and spells are both
    // searched in one call, and profiles are left alone.
    EXPECT_EQ(state.unlockedClues, (Texts{"Letter", "Key"}));
    EXPECT_TRUE(state.unlockedSpells.empty());
    EXPECT_EQ(state.unlockedProfiles, (Texts{"Key"}));

    GameState untouched = state;
    GameStateCommands::DiscreteRemoveEvidence(state, "Knife");
    GameStateCommands::DiscreteRemoveEvidence(state, "letter");
    // Comparing the JSON covers all saved fields at once: neither an absent name nor one differing
    // in case may change anything.
    EXPECT_EQ(state.ToJson(), untouched.ToJson());
}

TEST(GameStateCommandsTest, DiscreteUnlockProfileAddsANameOnce) {
    GameState state;
    GameStateCommands::DiscreteUnlockProfile(state, "Maid");
    GameStateCommands::DiscreteUnlockProfile(state, "Maid");
    GameStateCommands::DiscreteUnlockProfile(state, "maid");
    EXPECT_EQ(state.unlockedProfiles, (Texts{"Maid", "maid"}));
}

TEST(GameStateCommandsTest, OverridesKeepEveryPairAndTheFirstStaysInEffect) {
    GameState state;
    GameStateCommands::OverrideOccupation(state, "Maid", "Cook");
    GameStateCommands::OverrideOccupation(state, "Maid", "Spy");
    GameStateCommands::OverrideLocBack(state, "Docks", "Backs/Night");
    GameStateCommands::OverrideLocBack(state, "Docks", "Backs/Dawn");
    // Overrides are appended, not replaced, and the lookup takes the first match. A second
    // override for the same name is therefore stored but has no effect.
    EXPECT_EQ(state.occupationOverrides.size(), 2u);
    EXPECT_EQ(state.locationBackOverrides.size(), 2u);
    EXPECT_EQ(state.GetOccupationOverride("Maid"), "Cook");
    EXPECT_EQ(state.GetOverriddenLocationBack("Docks"), "Backs/Night");
}

TEST(GameStateCommandsTest, SimpleCommandsSetTheirFields) {
    GameState state;
    state.testimonyIndex = 5;
    GameStateCommands::ResetTestimony(state);
    EXPECT_EQ(state.testimonyIndex, 0);
    GameStateCommands::SetDetectMagic(state, true);
    EXPECT_TRUE(state.detectMagicUnlocked);
    GameStateCommands::SetDetectMagic(state, false);
    EXPECT_FALSE(state.detectMagicUnlocked);
}

TEST(GameStateCommandsTest, FinishingAnEpisodeUnlocksTheFollowingOne) {
    GameState state;
    state.episodeNum = 1;
    // The key is built from episodeNum + 1, so finishing episode 1 gives "EP #2".
    EXPECT_EQ(GameStateCommands::NextEpisodeUnlockKey(state), "EP #2");
    EXPECT_EQ(GameStateCommands::EpisodeUnlockKey(0), "EP #0");
}

TEST(GameStateCommandsTest, TheUserNameIsTheFirstWordWithoutDigitsOrHyphens) {
    struct Case {
        const char* os;
        const char* name;
    };
    // The name ends at the first space, so a leading space leaves nothing. Digits and hyphens are
    // dropped from what remains: "jean-luc42 Picard" gives "jeanluc". Underscores and the bytes of
    // UTF-8 letters are kept.
    const Case cases[] = {
        {"jean-luc42 Picard", "jeanluc"},
        {"ada", "ada"},
        {"Ada Lovelace", "Ada"},
        {"r2-d2", "rd"},
        {"", ""},
        {" leading", ""},
        {"caf\xC3\xA9_9", "caf\xC3\xA9_"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GameStateCommands::UserNameFrom(c.os), c.name) << c.os;
    }
}

TEST(GameStateCommandsTest, TheScriptsEvidenceCheckIsExactAndSkipsProfiles) {
    GameState state;
    state.unlockedClues = {"Torn Letter"};
    state.unlockedSpells = {"Detect Magic"};
    state.unlockedProfiles = {"Maid"};
    EXPECT_TRUE(GameStateCommands::HasEvidence(state, "Torn Letter"));
    EXPECT_TRUE(GameStateCommands::HasEvidence(state, "Detect Magic"));
    EXPECT_FALSE(GameStateCommands::HasEvidence(state, "torn letter"));
    EXPECT_FALSE(GameStateCommands::HasEvidence(state, " Torn Letter"));
    EXPECT_FALSE(GameStateCommands::HasEvidence(state, "Maid"));
    // The record's own HasEvidence does find profiles, so the two checks are not interchangeable.
    EXPECT_TRUE(state.HasEvidence("Maid"));
}

TEST(GameStateCommandsTest, GaugesCountAsFilledWhenTheirPointsReachTheMaximum) {
    GameState state;
    // A new record has 0 points of a maximum of 0, and since reaching the maximum is enough, both
    // gauges count as filled before any maximum is set.
    EXPECT_TRUE(GameStateCommands::IsPsychFilled(state));
    EXPECT_TRUE(GameStateCommands::IsInsightFilled(state));
    state.psychMax = 3;
    state.insightMax = 4;
    state.psychValue = 2;
    state.insight = 4;
    EXPECT_FALSE(GameStateCommands::IsPsychFilled(state));
    EXPECT_TRUE(GameStateCommands::IsInsightFilled(state));
    // Points may exceed the maximum, so the test is "at least" and not "equal": 5 of 3 is filled.
    state.psychValue = 5;
    EXPECT_TRUE(GameStateCommands::IsPsychFilled(state));
}

TEST(GameStateCommandsTest, LocationAndTestimonyIndexAreReadFromTheRecord) {
    GameState state;
    state.location = "Docks";
    state.testimonyIndex = 3;
    EXPECT_EQ(GameStateCommands::GetLocation(state), "Docks");
    EXPECT_EQ(GameStateCommands::TestimonyIndex(state), 3);
}

} // namespace
} // namespace corvane::game
