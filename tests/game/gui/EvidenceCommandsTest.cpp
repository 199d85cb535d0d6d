// Taking evidence away and clearing it, through the script commands.

#include "game/support/StoryTestSupport.h"

namespace corvane::game::testing {
namespace {

using Names = std::vector<std::string>;

class EvidenceCommandsTest : public StoryTest {};

TEST_F(EvidenceCommandsTest, RemoveEvidenceTakesTheFirstMatchFromCluesAndThenFromSpells) {
    struct Case {
        Names clues, spells;
        Names cluesAfter, spellsAfter;
    };
    // In the first case one of two Lamps leaves the clues, and the Lamp among the spells goes too:
    // a match in the first list does not end the search. The second case has no match. The third
    // shows that names are compared exactly, with case and leading spaces counting.
    const std::vector<Case> cases = {
        {{"Key", "Lamp", "Lamp"}, {"Lamp", "Ward"}, {"Key", "Lamp"}, {"Ward"}},
        {{"Key"}, {"Ward"}, {"Key"}, {"Ward"}},
        {{"lamp"}, {" Lamp"}, {"lamp"}, {" Lamp"}},
    };
    for (const Case& c : cases) {
        state().unlockedClues = c.clues;
        state().unlockedSpells = c.spells;
        runner->StartDialogue("Remove");
        EXPECT_EQ(state().unlockedClues, c.cluesAfter);
        EXPECT_EQ(state().unlockedSpells, c.spellsAfter);
    }
    // The script goes on to its line in all three cases, also when there was nothing to remove.
    EXPECT_EQ(lines.texts, (Names{"Removed.", "Removed.", "Removed."}));
    EXPECT_EQ(EventsOf("evidence-removed").front(), R"({"name":"Lamp"})");
}

TEST_F(EvidenceCommandsTest, ClearingEmptiesCluesAndSpellsButKeepsProfiles) {
    state().unlockedClues = {"Key", "Lamp"};
    state().unlockedSpells = {"Ward"};
    state().unlockedProfiles = {"Aster"};
    runner->StartDialogue("Clear");
    EXPECT_TRUE(state().unlockedClues.empty());
    EXPECT_TRUE(state().unlockedSpells.empty());
    EXPECT_EQ(state().unlockedProfiles, Names{"Aster"});
    // Each collection reports its own clearing, clues before spells.
    EXPECT_EQ(EventsOf("evidence-cleared"), (Names{R"({"kind":"clues"})", R"({"kind":"spells"})"}));
    EXPECT_EQ(lines.texts, Names{"Cleared."});
}

} // namespace
} // namespace corvane::game::testing
