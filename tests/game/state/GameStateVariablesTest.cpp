/*
 * Checks the storage that lets scripts keep their variables in the game state record. A write
 * through the storage lands in the record's text, number or flag array according to its type, and
 * reads search those same arrays, so saving the record saves the script's variables too. The
 * storage works on a record given to it directly or through a function that is asked for the live
 * one. The last test drives the whole path: compile a script, run it to its end, then read its
 * variables from a copy of the record.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/state/GameStateVariables.h"
#include "script/Compiler.h"
#include "script/Dialogue.h"

namespace corvane::game {
namespace {

TEST(GameStateVariablesTest, ValuesLiveInTheArraysOfTheirKind) {
    GameState state;
    GameStateVariables storage(state);
    storage.SetValue("$name", std::string("Ada"));
    storage.SetValue("$count", 2.5f);
    storage.SetValue("$met", true);
    // Writing a name again updates its pair, so floatVars still has one entry, now 3.
    storage.SetValue("$count", 3.0f);
    ASSERT_EQ(state.stringVars.size(), 1u);
    ASSERT_EQ(state.floatVars.size(), 1u);
    ASSERT_EQ(state.boolVars.size(), 1u);
    EXPECT_EQ(state.floatVars[0].value, 3.0f);

    float count = 0;
    std::string name;
    bool met = false;
    EXPECT_TRUE(storage.TryGetValue("$count", count));
    EXPECT_TRUE(storage.TryGetValue("$name", name));
    EXPECT_TRUE(storage.TryGetValue("$met", met));
    EXPECT_EQ(count, 3.0f);
    EXPECT_EQ(name, "Ada");
    EXPECT_TRUE(met);
}

TEST(GameStateVariablesTest, AMissingVariableIsAbsentWithTheDefaultValue) {
    GameState state;
    GameStateVariables storage(state);
    // The outputs start with values other than their defaults, so the checks below prove that a
    // failed read resets them instead of leaving old content behind.
    float number = 7;
    std::string text = "left over";
    bool flag = true;
    script::Value any("left over");
    EXPECT_FALSE(storage.TryGetValue("$none", number));
    EXPECT_FALSE(storage.TryGetValue("$none", text));
    EXPECT_FALSE(storage.TryGetValue("$none", flag));
    EXPECT_FALSE(storage.TryGetValue("$none", any));
    EXPECT_EQ(number, 0.0f);
    EXPECT_EQ(text, "");
    EXPECT_FALSE(flag);
}

// A variable of another kind is an error, not an absence: the typed read throws where a missing
// name would just return false.
TEST(GameStateVariablesTest, AskingForAnotherKindThanTheHeldOneFailsWithTheVariableNamed) {
    GameState state;
    GameStateVariables storage(state);
    storage.SetValue("$name", std::string("Ada"));
    storage.SetValue("$count", 1.0f);
    storage.SetValue("$met", false);
    float number = 0;
    bool flag = false;
    std::string text;
    struct Case {
        std::function<void()> ask;
        const char* message;
    };
    const Case cases[] = {
        {[&] { storage.TryGetValue("$name", number); },
         "Variable $name exists, but is the wrong type (expected number, got string"},
        {[&] { storage.TryGetValue("$count", flag); },
         "Variable $count exists, but is the wrong type (expected bool, got number"},
        {[&] { storage.TryGetValue("$met", text); },
         "Variable $met exists, but is the wrong type (expected string, got bool"},
    };
    for (const Case& c : cases) {
        try {
            c.ask();
            // Reached only when the call returned without throwing, which would otherwise let the
            // case pass unnoticed.
            ADD_FAILURE() << "no failure for: " << c.message;
        } catch (const VariableCastException& failure) {
            // Compares the full message, so the variable's name and both the expected and the held
            // kind have to be right.
            EXPECT_STREQ(failure.what(), c.message);
        }
    }
}

TEST(GameStateVariablesTest, ANameHeldAsTextAndAsNumberAnswersWithTheText) {
    GameState state;
    // The record is filled directly to give one name two kinds.
    state.SetValue("$clue", 4.0f);
    state.SetValue("$clue", "found");
    GameStateVariables storage(state);
    script::Value any;
    EXPECT_TRUE(storage.TryGetValue("$clue", any));
    EXPECT_EQ(any, script::Value("found"));
    float number = 0;
    // The text decides the kind of the variable, so asking for a number throws even though
    // floatVars holds 4 under this name.
    EXPECT_THROW(storage.TryGetValue("$clue", number), VariableCastException);
}

// A false answer doesn't mean that the name is free: numbers and flags are not considered. To find
// those, read the value with TryGetValue instead.
TEST(GameStateVariablesTest, ContainsLooksAtTextVariablesOnly) {
    GameState state;
    GameStateVariables storage(state);
    storage.SetValue("$count", 1.0f);
    storage.SetValue("$met", true);
    EXPECT_FALSE(storage.Contains("$count"));
    EXPECT_FALSE(storage.Contains("$met"));
    storage.SetValue("$count", std::string("one"));
    EXPECT_TRUE(storage.Contains("$count"));
}

TEST(GameStateVariablesTest, ClearForgetsEveryKindButNothingElse) {
    GameState state;
    // A clue lives in the same record as the variables, so it shows that clearing the storage
    // doesn't reset the whole record.
    state.unlockedClues = {"Key"};
    GameStateVariables storage(state);
    storage.SetValue("$a", std::string("x"));
    storage.SetValue("$b", 1.0f);
    storage.SetValue("$c", true);
    storage.Clear();
    EXPECT_TRUE(state.stringVars.empty());
    EXPECT_TRUE(state.floatVars.empty());
    EXPECT_TRUE(state.boolVars.empty());
    EXPECT_EQ(state.unlockedClues.size(), 1u);
}

TEST(GameStateVariablesTest, AllVariablesComeOutByKindInArrayOrderAndGoBackIn) {
    GameState state;
    state.floatVars = {{"$b", 2.0f}, {"$a", 1.0f}, {"$b", 9.0f}};
    state.stringVars = {{"$s", "text"}};
    state.boolVars = {{"$t", true}};
    GameStateVariables storage(state);
    GameStateVariables::AllVariables all = storage.GetAllVariables();
    using Floats = std::vector<std::pair<std::string, float>>;
    // The later "$b" with 9 is left out because the first pair is the one that reads answer with.
    // The order stays that of the array, not of the alphabet.
    EXPECT_EQ(all.floats, (Floats{{"$b", 2.0f}, {"$a", 1.0f}}));
    EXPECT_EQ(all.strings.size(), 1u);
    EXPECT_EQ(all.bools.size(), 1u);

    GameState other;
    other.SetValue("$old", true);
    GameStateVariables otherStorage(other);
    // Passing false merges into what is there: "$old" stays next to "$t", which makes two flags.
    otherStorage.SetAllVariables(all.floats, all.strings, all.bools, false);
    EXPECT_EQ(other.boolVars.size(), 2u);
    EXPECT_EQ(other.floatVars.size(), 2u);

    // Without the last argument the old variables are cleared first, so "$old" is gone and only
    // "$t" is left.
    otherStorage.SetAllVariables(all.floats, all.strings, all.bools);
    EXPECT_EQ(other.boolVars.size(), 1u);
    EXPECT_EQ(other.GetFloat("$b"), 2.0f);
}

TEST(GameStateVariablesTest, SettingAllWithClearAndNothingLeavesNoVariables) {
    GameState state;
    GameStateVariables storage(state);
    storage.SetValue("$a", 1.0f);
    storage.SetValue("$b", std::string("b"));
    // Clearing doesn't depend on there being something to store, so three empty lists wipe the
    // variables.
    storage.SetAllVariables({}, {}, {});
    EXPECT_TRUE(state.floatVars.empty());
    EXPECT_TRUE(state.stringVars.empty());
    EXPECT_TRUE(state.boolVars.empty());
}

TEST(GameStateVariablesTest, TheStorageFollowsTheRecordThatIsLiveAtEachCall) {
    GameState first;
    GameState second;
    GameState* live = &first;
    // The lambda captures the pointer by reference and is asked at each call. Pointing live at
    // another record redirects the same storage, with no need to build a new one, and the first
    // record keeps what was written to it.
    GameStateVariables storage([&]() -> GameState& { return *live; });
    storage.SetValue("$where", std::string("first"));
    live = &second;
    EXPECT_FALSE(storage.Contains("$where"));
    storage.SetValue("$where", std::string("second"));
    EXPECT_EQ(first.GetString("$where"), "first");
    EXPECT_EQ(second.GetString("$where"), "second");
}

// Lines are over as soon as they arrive; their texts are kept.
class RecordingView : public script::DialogueView {
public:
    std::vector<std::string> lines;
    void RunLine(const script::Line& line, std::function<void()> done) override {
        lines.push_back(line.text);
        done();
    }
};

TEST(GameStateVariablesTest, AScriptKeepsItsVariablesInTheRecordAndSurvivesASaveTextCopy) {
    // The script sets one variable of each kind, then uses them in a line and in a condition. With
    // section 2 and accused true, both parts of the condition hold, so "Accused." is expected as
    // the second line.
    script::CompileResult compiled = script::Compile({{"episode.yarn", R"(title: Start
---
<<set $section to 2>>
<<set $culprit to "the clerk">>
<<set $accused to true>>
Section {$section}, {$culprit}.
<<if $accused and $section > 1>>
Accused.
<<endif>>
===
)"}});
    ASSERT_TRUE(compiled.Succeeded()) << compiled.errors.size();

    GameState state;
    GameStateVariables storage(state);
    script::Dialogue dialogue(storage);
    RecordingView view;
    dialogue.AddView(view);
    std::vector<std::string> errors;
    dialogue.SetErrorHandler([&](const std::string& message) { errors.push_back(message); });
    dialogue.SetProgram(compiled.project);
    ASSERT_TRUE(dialogue.Start("Start"));
    // The limit turns a script that never ends into a failed check below instead of a test run
    // that hangs.
    for (int step = 0; step < 100 && dialogue.IsActive(); ++step) {
        dialogue.Continue();
    }
    EXPECT_FALSE(dialogue.IsActive());
    // The streamed part is evaluated only if the check fails, and then there is at least one error
    // for front() to return.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(view.lines, (std::vector<std::string>{"Section 2, the clerk.", "Accused."}));

    GameState copy = state.Copy();
    // One variable of each kind is read back, so a copy that lost any of the three arrays would be
    // noticed.
    EXPECT_EQ(copy.GetFloat("$section"), 2.0f);
    EXPECT_EQ(copy.GetString("$culprit"), "the clerk");
    EXPECT_TRUE(copy.GetBool("$accused"));
}

} // namespace
} // namespace corvane::game
