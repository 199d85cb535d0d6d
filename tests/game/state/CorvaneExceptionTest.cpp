/*
 * Pins the exact wording of the game's exceptions and the way CorvaneDictionary raises them. The
 * dictionary differs from std::map in that adding a present key or indexing an absent one throws,
 * and its entries iterate in the order they were added. MessageOf turns a thrown failure into text
 * so that the dictionary tests can compare whole messages.
 */
#include <string>

#include <gtest/gtest.h>

#include "game/state/CorvaneDictionary.h"
#include "game/state/CorvaneException.h"
#include "game/state/GameState.h"

namespace corvane::game {
namespace {

TEST(CorvaneExceptions, EachKindSpellsItsFixedMessage) {
    // The kind is put in upper case ("gui" becomes GUI) while the name keeps its spelling; an
    // empty name still gets its quotes.
    EXPECT_STREQ(AlreadyExistsException("gui", "Toolbar").what(),
                 "The GUI \"Toolbar\" already exists and should not be added again.");
    EXPECT_STREQ(DoesntExistException("GUI", "NPC Toolbar").what(),
                 "The GUI \"NPC Toolbar\" does not exist but an attempt was made to access it.");
    EXPECT_STREQ(DoesntExistException("Character", "").what(),
                 "The CHARACTER \"\" does not exist but an attempt was made to access it.");
    EXPECT_STREQ(BadParseException("12x").what(),
                 "Attempt to parse a string went bad. The string was \"12x\"");
    EXPECT_EQ(CorvaneException("plain words").Message(), "plain words");
}

TEST(CorvaneExceptions, EveryKindIsCaughtAsTheBase) {
    EXPECT_THROW(throw AlreadyExistsException("a", "b"), CorvaneException);
    EXPECT_THROW(throw DoesntExistException("a", "b"), CorvaneException);
    EXPECT_THROW(throw BadParseException("x"), CorvaneException);
}

template <class F> std::string MessageOf(F&& action) {
    try {
        action();
    } catch (const CorvaneException& failure) {
        return failure.what();
    }
    // A fixed text rather than an empty string, so a missing throw shows up plainly in the
    // comparison.
    return "(nothing thrown)";
}

TEST(CorvaneDictionaryTest, AddingAPresentKeyFailsWithTheFullValueTypeAndKeepsTheFirstValue) {
    CorvaneDictionary<std::string, GameState> states;
    GameState first;
    first.currentNode = "First";
    states.Add("Save 1", first);
    std::string message = MessageOf([&] { states.Add("Save 1", GameState{}); });
    // Add spells the value type with its namespaces, while indexing an absent key uses the short
    // name, GAMESTATE.
    EXPECT_EQ(message, "The CORVANE::GAME::GAMESTATE \"Save 1\" already exists and should not be "
                       "added again.");
    EXPECT_EQ(states["Save 1"].currentNode, "First");
    EXPECT_EQ(states.Count(), 1u);
}

TEST(CorvaneDictionaryTest, ReadingOrAssigningAnAbsentKeyFailsWithTheShortValueTypeAndNeverAdds) {
    CorvaneDictionary<std::string, GameState> states;
    EXPECT_EQ(MessageOf([&] { (void)states["Save 9"]; }),
              "The GAMESTATE \"Save 9\" does not exist but an attempt was made to access it.");
    // The index operator throws before anything is assigned, so new keys can only come in through
    // Add.
    EXPECT_EQ(MessageOf([&] { states["Save 9"] = GameState{}; }),
              "The GAMESTATE \"Save 9\" does not exist but an attempt was made to access it.");
    EXPECT_FALSE(states.ContainsKey("Save 9"));
    EXPECT_EQ(states.Count(), 0u);

    // Binding the temporary to a const reference keeps it alive to the end of the test and selects
    // the const index operator. The int key is spelled as digits.
    const CorvaneDictionary<int, std::string>& names = CorvaneDictionary<int, std::string>{};
    EXPECT_EQ(MessageOf([&] { (void)names[42]; }),
              "The STRING \"42\" does not exist but an attempt was made to access it.");
}

TEST(CorvaneDictionaryTest, APresentKeyIsReadAndReplaced) {
    CorvaneDictionary<std::string, int> counts;
    counts.Add("Docks", 1);
    counts["Docks"] = 5;
    EXPECT_EQ(counts["Docks"], 5);
    int found = 0;
    EXPECT_TRUE(counts.TryGetValue("Docks", found));
    EXPECT_EQ(found, 5);
    EXPECT_FALSE(counts.TryGetValue("Office", found));
    EXPECT_EQ(counts.Find("Office"), nullptr);
}

TEST(CorvaneDictionaryTest, EntriesKeepTheOrderInWhichTheyWereAddedAcrossRemovals) {
    CorvaneDictionary<std::string, int> order;
    order.Add("c", 1);
    order.Add("a", 2);
    order.Add("b", 3);
    EXPECT_TRUE(order.Remove("a"));
    EXPECT_FALSE(order.Remove("a"));
    order.Add("a", 4);
    std::string keys;
    for (const auto& [key, value] : order) {
        keys += key + std::to_string(value);
    }
    // Removing "a" closes the gap and adding it again puts it last, so c, a, b becomes c, b, a.
    // The lookup of "b" that follows shows that keys still find their entries after others have
    // moved.
    EXPECT_EQ(keys, "c1b3a4");
    EXPECT_EQ(order["b"], 3);
    order.Clear();
    EXPECT_TRUE(order.Empty());
}

} // namespace
} // namespace corvane::game
