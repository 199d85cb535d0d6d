/*
 * Runs compiled scripts through a Dialogue and checks what views, commands, functions and the
 * host's storage get to see. The fixture holds the storage, the dialogue, a recording view and the
 * error messages, and Load connects them and compiles the script. Start then runs the script
 * within the call until something holds it: a line whose done is outstanding, an option set
 * without a choice, or a command that returned Hold. Calling the stored callback, or
 * CommandFinished, carries the run on inside that call, so results can be checked straight after
 * it. Failures arrive as messages at the error handler and end the dialogue.
 */
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"

namespace corvane::script {
namespace {

using testing::CompileOrFail;
using testing::RecordingView;
using Strings = std::vector<std::string>;

// Shared by all tests here and built anew for each one. `storage` must be declared before
// `dialogue`, which is constructed from it and is destroyed first.
struct DialogueFixture : ::testing::Test {
    MemoryVariableStorage storage;
    Dialogue dialogue{storage};
    RecordingView view;
    std::vector<std::string> errors;

    // Adds `view` after the views a test added itself, and views get a line in the order they were
    // added. Commands and functions may be bound before this call, as they belong to the dialogue
    // and not to the program.
    void Load(const std::string& script) {
        dialogue.SetErrorHandler([this](const std::string& message) { errors.push_back(message); });
        dialogue.AddView(view);
        dialogue.SetProgram(CompileOrFail(script));
    }
};

TEST_F(DialogueFixture, StartingRunsUpToTheFirstLineBeforeReturning) {
    // Makes the view keep each done callback in pendingDone instead of calling it, so the test
    // decides when a line ends.
    view.holdLines = true;
    Load("title: Start\n---\n<<set $a = 1>>\nFirst {$a}\nSecond\n===\n");
    ASSERT_TRUE(dialogue.Start("Start"));
    // Already true when Start returns: the <<set>> has run, and the line shows its value.
    EXPECT_EQ(view.Texts(), Strings{"First 1"});
    EXPECT_TRUE(dialogue.IsActive());
    EXPECT_EQ(dialogue.CurrentNode(), "Start");
    // The next line is delivered inside this call, before done returns.
    view.pendingDone[0]();
    EXPECT_EQ(view.Texts(), (Strings{"First 1", "Second"}));
    // Nothing follows "Second", so ending it completes the dialogue, and the view is told once.
    view.pendingDone[1]();
    EXPECT_FALSE(dialogue.IsActive());
    EXPECT_EQ(view.completions, 1);
    EXPECT_TRUE(errors.empty());
}

// `view` finishes its lines at once while `slow` holds them, so "One" stays until `slow` is done
// too.
TEST_F(DialogueFixture, ALineIsOverOnlyWhenEveryViewHasCalledDone) {
    RecordingView slow;
    slow.holdLines = true;
    dialogue.AddView(slow);
    Load("title: Start\n---\nOne\nTwo\n===\n");
    dialogue.Start("Start");
    EXPECT_EQ(view.Texts(), Strings{"One"});
    ASSERT_EQ(slow.pendingDone.size(), 1u);
    slow.pendingDone[0]();
    // A repeated done belongs to a line that is already over. If it counted for "Two", that line
    // would end as well and the dialogue would no longer be active.
    slow.pendingDone[0]();
    EXPECT_EQ(view.Texts(), (Strings{"One", "Two"}));
    EXPECT_TRUE(dialogue.IsActive());
}

TEST_F(DialogueFixture, InterruptingALineAsksEveryViewAndEndsTheLine) {
    RecordingView other;
    view.holdLines = true;
    other.holdLines = true;
    dialogue.AddView(other);
    Load("title: Start\n---\nOne\nTwo\n===\n");
    dialogue.Start("Start");
    // Both views hold the line, and the test has called no done when "Two" appears: the interrupt
    // alone brings the line to its end.
    dialogue.RequestInterrupt();
    EXPECT_EQ(view.interrupts, 1);
    EXPECT_EQ(other.interrupts, 1);
    EXPECT_EQ(view.Texts(), (Strings{"One", "Two"}));
    view.pendingDone[0]();
    EXPECT_EQ(view.lines.size(), 2u) << "a late done of an interrupted line changes nothing";
}

// Two views are offered the same set, and the first answer from either of them decides.
TEST_F(DialogueFixture, AnOptionSetEndsAtTheFirstChoice) {
    RecordingView other;
    dialogue.AddView(other);
    Load("title: Start\n---\n-> A\n    In A\n-> B <<if false>>\n    In B\n-> C "
         "#tag:x\nAfter\n===\n");
    dialogue.Start("Start");
    ASSERT_EQ(view.optionSets.size(), 1u);
    const auto& options = view.optionSets[0];
    ASSERT_EQ(options.size(), 3u);
    EXPECT_TRUE(options[0].available);
    // An option whose condition is false is still delivered, marked as unavailable, so the others
    // keep their places and a view can show it as closed.
    EXPECT_FALSE(options[1].available);
    EXPECT_EQ(options[2].line.tags, Strings{"tag:x"});
    EXPECT_EQ(options[2].index, 2);
    // Picks C, which has no lines of its own, so the run goes on to "After". The later choice of A
    // by the other view must be ignored; otherwise "In A" would appear.
    other.pendingChoice[0](2);
    view.pendingChoice[0](0);
    EXPECT_EQ(view.Texts(), Strings{"After"});
}

// Records the stack depth at each line. A value left behind by an option set would make the depth
// grow with each set passed, and one removed too early would show as a smaller number.
TEST_F(DialogueFixture, TheStackHoldsOneValuePerEnclosingOptionSet) {
    Load("title: Start\n---\nOutside\n-> A\n    Depth one\n    -> Inner\n        Depth two\n"
         "    Back to one\nOutside again\n===\n");
    std::vector<size_t> depths;
    // A class inside a function cannot use the function's local variables, so the dialogue and the
    // list are handed over as pointers.
    struct DepthView : DialogueView {
        Dialogue* dialogue;
        std::vector<size_t>* depths;
        void RunLine(const Line&, std::function<void()> done) override {
            depths->push_back(dialogue->StackDepth());
            done();
        }
        void RunOptions(const std::vector<Option>&, std::function<void(int)> chosen) override {
            chosen(0);
        }
    } depthView;
    depthView.dialogue = &dialogue;
    depthView.depths = &depths;
    dialogue.AddView(depthView);
    dialogue.RemoveView(view);
    dialogue.Start("Start");
    // "Outside" has 0, "Depth one" 1, "Depth two" 2, "Back to one" 1 again, and "Outside again" 0.
    EXPECT_EQ(depths, (std::vector<size_t>{0, 1, 2, 1, 0}));
    EXPECT_TRUE(errors.empty());
}

// Two kinds of command: Wait returns Hold and stops the run, while Go returns nothing and lets it
// continue at once.
TEST_F(DialogueFixture, ACommandThatHoldsWaitsUntilTheHostSaysItEnded) {
    int calls = 0;
    dialogue.AddCommand("Wait", [&](float seconds) {
        ++calls;
        EXPECT_FLOAT_EQ(seconds, 1.5f);
        return CommandResult::Hold;
    });
    dialogue.AddCommand("Go", [&] { ++calls; });
    Load("title: Start\n---\n<<Wait 1.5>>\nHeld line\n<<Go>>\nFree line\n===\n");
    dialogue.Start("Start");
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(view.lines.empty());
    // Resumes behind the held command. "Held line", the Go command and "Free line" all run within
    // this call, which takes the count from 1 to 2.
    dialogue.CommandFinished();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(view.Texts(), (Strings{"Held line", "Free line"}));
}

// Words are converted to the types of the bound function's parameters. Quotes keep "Alder Penwick"
// as one word, an inline {1+1} arrives as 2, and TRUE is accepted as a bool.
TEST_F(DialogueFixture, CommandWordsConvertToParametersAndMissingOnesTakeDefaults) {
    std::vector<std::string> seen;
    // The defaults belong to the last parameters, here speed and flag, and are written as words
    // like those in a script. "LoadChar Mae 4 7" gives a speed, so just the flag falls back to its
    // default.
    dialogue.AddCommand("LoadChar",
                        [&](std::string name, int count, float speed, bool flag) {
                            seen.push_back(name + "|" + std::to_string(count) + "|" +
                                           FormatNumber(speed) + "|" + (flag ? "true" : "false"));
                        },
                        {"0.5", "false"});
    Load("title: Start\n---\n<<LoadChar \"Alder Penwick\" 3 2.25 TRUE>>\n<<LoadChar Mae {1+1}>>\n"
         "<<LoadChar Mae 4 7>>\n===\n");
    dialogue.Start("Start");
    EXPECT_EQ(seen, (Strings{"Alder Penwick|3|2.25|true", "Mae|2|0.5|false", "Mae|4|7|false"}));
    EXPECT_TRUE(errors.empty());
}

// A word must convert as a whole: 1.5 is refused for an int and not cut to 1. Too few and too many
// words are errors too.
TEST_F(DialogueFixture, CommandWordsThatDoNotConvertStopTheDialogueWithAnError) {
    struct Case {
        const char* command;
        const char* message;
    } cases[] = {
        {"<<Count two>>", "argument 1 of the command Count (\"two\") is not a integer"},
        {"<<Count 1.5>>", "is not a integer"},
        {"<<Count>>", "needs 1 argument(s), got 0"},
        {"<<Count 1 2>>", "takes 1 argument(s), not 2"},
    };
    dialogue.AddCommand("Count", [](int) {});
    // The same dialogue takes the next script after each failure, so an error must not make it
    // unusable.
    for (const Case& test : cases) {
        errors.clear();
        Load(std::string("title: Start\n---\n") + test.command + "\nNever\n===\n");
        dialogue.Start("Start");
        ASSERT_EQ(errors.size(), 1u) << test.command;
        EXPECT_NE(errors[0].find(test.message), std::string::npos) << errors[0];
        EXPECT_FALSE(dialogue.IsActive());
    }
    // Checked after all four cases: had any of them gone on past its command, "Never" would have
    // been recorded.
    EXPECT_TRUE(view.lines.empty());
}

TEST_F(DialogueFixture, EachCommandGetsItsOwnWordsWhateverCameBefore) {
    // The words' storage is reused from one command to the next: fewer, shorter or quoted words
    // after more and longer ones must not keep any of theirs.
    std::vector<Strings> seen;
    // Stores a copy of the words. A reference would be of no use for the comparison at the end,
    // since their storage is reused.
    dialogue.SetCommandObserver([&](const Strings& words) { seen.push_back(words); });
    // None of these commands is bound, and without a handler the first one would stop the dialogue
    // with an error.
    dialogue.SetUnhandledCommandHandler([](const std::string&) { return CommandResult::Continue; });
    Load("title: Start\n---\n<<LoadCharacterPortrait Alder \"Penwick the elder\" Angry>>\n"
         "<<Go>>\n<<PlaySFX \"a long sound effect name\" {2+3}>>\n<<Go   now>>\n<<LoadCharacter>>\n"
         "===\n");
    dialogue.Start("Start");
    // Quotes are gone, several spaces separate words like one, and the inline sum arrives as the
    // word "5".
    EXPECT_EQ(seen, (std::vector<Strings>{
                        {"LoadCharacterPortrait", "Alder", "Penwick the elder", "Angry"},
                        {"Go"},
                        {"PlaySFX", "a long sound effect name", "5"},
                        {"Go", "now"},
                        {"LoadCharacter"}}));
    EXPECT_TRUE(errors.empty());
}

// The handler gets the command as a single text with its quotes kept, so the host can split it
// itself. Inline values are already filled in: {2*3} reads 6.
TEST_F(DialogueFixture, AnUnboundCommandReachesTheHandlerWithItsText) {
    std::vector<std::string> texts;
    dialogue.SetUnhandledCommandHandler([&](const std::string& text) {
        texts.push_back(text);
        return CommandResult::Continue;
    });
    Load("title: Start\n---\n<<PlaySFX \"Button Click\" {2*3}>>\n===\n");
    dialogue.Start("Start");
    EXPECT_EQ(texts, Strings{"PlaySFX \"Button Click\" 6"});
}

// Without a handler an unknown command is not skipped: the dialogue ends there, and the line after
// it is not shown.
TEST_F(DialogueFixture, AnUnboundCommandWithoutAHandlerIsAnError) {
    Load("title: Start\n---\n<<Mystery 1>>\nNever\n===\n");
    dialogue.Start("Start");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("no command called 'Mystery'"), std::string::npos);
    EXPECT_TRUE(view.lines.empty());
}

// The script is compiled without being told of these functions; their names are looked up when the
// dialogue runs. The condition is true because "Knife" matches and "Rope" does not, and the index
// is 3 + 1.
TEST_F(DialogueFixture, BoundFunctionsReturnTheirValues) {
    dialogue.AddFunction("hasEvidence", [](std::string name) { return name == "Knife"; });
    dialogue.AddFunction("testimonyIndex", [] { return 3; });
    Load("title: Start\n---\n<<if hasEvidence(\"Knife\") and not hasEvidence(\"Rope\")>>\n"
         "Index {testimonyIndex() + 1}\n<<endif>>\n===\n");
    dialogue.Start("Start");
    EXPECT_EQ(view.Texts(), Strings{"Index 4"});
}

// Reading a variable that the storage does not hold falls back to its declared value. $count is
// read as 2, then 2 + 3 is stored, and $flag becomes true because 5 is greater than 4.
TEST_F(DialogueFixture, VariablesLiveInTheHostStorageAndStartFromTheirDeclarations) {
    Load("title: Start\n---\n<<declare $name = \"Mae\">>\n<<declare $count = 2 as number>>\n"
         "{$name} {$count}\n<<set $count += 3>>\n<<set $flag to $count > 4>>\n===\n");
    dialogue.Start("Start");
    EXPECT_EQ(view.Texts(), Strings{"Mae 2"});
    float count = 0;
    bool flag = false;
    std::string name;
    EXPECT_TRUE(storage.TryGetValue("$count", count));
    EXPECT_FLOAT_EQ(count, 5);
    EXPECT_TRUE(storage.TryGetValue("$flag", flag));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(storage.TryGetValue("$name", name)) << "declarations do not write the storage";

    // A value the host puts into the storage wins over the declaration. The second run therefore
    // shows "Rook", together with the 5 kept from the first run.
    storage.SetValue("$name", std::string("Rook"));
    view.lines.clear();
    dialogue.Start("Start");
    EXPECT_EQ(view.Texts(), Strings{"Rook 5"});
}

// The dialogue works on the very program the test holds, so a change made in the handler applies
// to the run that is just starting.
TEST_F(DialogueFixture, TheNodeStartHandlerRunsBeforeTheFirstInstructionAndItsPatchTakesEffect) {
    auto program = CompileOrFail("title: Start\n---\nA\nB\nC\n===\n").MakeProgram();
    dialogue.AddView(view);
    dialogue.SetProgram(program);
    dialogue.SetNodeStartHandler([&](const std::string& name) {
        Node& node = *program->GetNode(name);
        // The handler runs at each start of the node. This check keeps the second start from
        // inserting another jump and shifting the labels again.
        if (node.labels.count("load_jump"))
            return;
        // Inserting one instruction at the front moves all others up by one, so the labels that
        // exist must move with them.
        for (auto& label : node.labels)
            ++label.second;
        // Each line here is one instruction: after the insertion the jump is 0, A is 1, B is 2 and
        // C is 3. The jump therefore skips A and B.
        node.labels["load_jump"] = 3;
        node.instructions.insert(node.instructions.begin(), Instruction::JumpToLabel("load_jump"));
    });
    dialogue.Start("Start");
    EXPECT_EQ(view.Texts(), Strings{"C"});
    // The target is looked up when the jump runs, so changing the label is enough. Index 1 is A,
    // directly behind the jump, and nothing is skipped.
    program->GetNode("Start")->labels["load_jump"] = 1;
    view.lines.clear();
    dialogue.Start("Start");
    EXPECT_EQ(view.Texts(), (Strings{"A", "B", "C"}));
}

TEST_F(DialogueFixture, ANodeTheHostRemovesOrChangesWhileItsLineShowsIsLookedUpAgain) {
    auto program =
        CompileOrFail("title: Start\n---\nA\nB\n===\ntitle: Other\n---\nC\n===\n").MakeProgram();
    dialogue.SetErrorHandler([this](const std::string& message) { errors.push_back(message); });
    view.holdLines = true;
    dialogue.AddView(view);
    dialogue.SetProgram(program);
    dialogue.Start("Start");
    ASSERT_EQ(view.Texts(), Strings{"A"});
    // Its instructions grow (and move) while the line shows: the rest of the node still runs.
    Node& start = *program->GetNode("Start");
    // Asks for more than the current capacity, which forces the vector to move its elements. A
    // pointer or iterator into it that was kept across the line would now be invalid.
    start.instructions.reserve(start.instructions.capacity() * 4 + 16);
    view.pendingDone[0]();
    ASSERT_EQ(view.Texts(), (Strings{"A", "B"}));
    // Removed while its line shows: an error, not a read of the node that is gone.
    program->nodes.erase("Start");
    view.pendingDone[1]();
    EXPECT_FALSE(dialogue.IsActive());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("there is no node called 'Start'"), std::string::npos) << errors[0];
}

// Start jumps to Other, which jumps back. The second time the condition holds, and <<stop>> ends
// the dialogue there; without it the two nodes would keep jumping to each other.
TEST_F(DialogueFixture, JumpsCountVisitsOfTrackedNodesAndReportCompletedNodes) {
    // Only nodes that a script asks about (or marks "tracking: always") count their visits.
    Load("title: Start\n---\n<<if visited(\"Other\")>>\nBack\n<<stop>>\n<<endif>>\n<<jump Other>>\n"
         "===\ntitle: Other\n---\nOther {visited_count(\"Other\")}\n<<jump Start>>\n===\n");
    dialogue.Start("Start");
    // "Other 0" shows that a visit counts when the node is left, not when it is entered. By the
    // time Start asks again, the count is 1.
    EXPECT_EQ(view.Texts(), (Strings{"Other 0", "Back"}));
    // Leaving by a jump and ending by <<stop>> are both reported as completing the node.
    EXPECT_EQ(view.completedNodes, (Strings{"Start", "Other", "Start"}));
    EXPECT_EQ(dialogue.VisitCount("Other"), 1);
    // Start was left twice but is not tracked, so its count stays 0.
    EXPECT_EQ(dialogue.VisitCount("Start"), 0);
    EXPECT_TRUE(storage.Contains("$Yarn.Internal.Visiting.Other"));
    EXPECT_EQ(view.completions, 1);
}

TEST_F(DialogueFixture, ALineCarriesItsSpeakerTextAttributesAndTags) {
    Load(
        "title: Start\n---\nMae: Hello [b]there[/b], [p/] friend. #emo:Happy #noskip #line:intro1\n"
        "===\n");
    dialogue.Start("Start");
    ASSERT_EQ(view.lines.size(), 1u);
    const Line& line = view.lines[0];
    EXPECT_EQ(line.id, "line:intro1");
    EXPECT_EQ(line.characterName, "Mae");
    // The tag [p/] has a space on both sides in the script, and just one of them remains in the
    // text.
    EXPECT_EQ(line.text, "Hello there, friend.");
    EXPECT_EQ(line.fullText, "Mae: Hello there, friend.");
    // The #line: hashtag has become the ID and is not listed here.
    EXPECT_EQ(line.tags, (Strings{"emo:Happy", "noskip"}));
    const MarkupAttribute* bold = line.FindAttribute("b");
    ASSERT_NE(bold, nullptr);
    // Positions count from 0 in the text without the speaker: "Hello " takes 0 to 5, so "there"
    // begins at 6. In fullText the same word starts five characters later, after "Mae: ".
    EXPECT_EQ(bold->position, 6);
    EXPECT_EQ(bold->length, 5);
    const MarkupAttribute* pause = line.FindAttribute("p");
    ASSERT_NE(pause, nullptr);
    // The marker has no length and sits where "friend" begins, after the 13 characters of "Hello
    // there, ".
    EXPECT_EQ(pause->position, 13);
    EXPECT_EQ(pause->length, 0);
    ASSERT_FALSE(line.fullAttributes.empty());
    // The speaker is an attribute of the full text. The attributes that go with the shorter text
    // leave it out, as the name is no longer part of it.
    EXPECT_EQ(line.fullAttributes[0].name, "character");
    EXPECT_EQ(line.FindAttribute("character"), nullptr);
}

TEST_F(DialogueFixture, RunTimeFailuresStopTheDialogueWithAMessageInsteadOfCrashing) {
    auto program = CompileOrFail("title: Start\n---\nA\n===\n").MakeProgram();
    // Called to connect the view and the error handler; the empty program it sets is replaced on
    // the next line.
    Load("title: Start\n---\n===\n");
    dialogue.SetProgram(program);
    Node& node = *program->GetNode("Start");
    node.instructions.insert(node.instructions.begin(), Instruction::JumpToLabel("nowhere"));
    dialogue.Start("Start");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("no label 'nowhere'"), std::string::npos);

    Instruction pop;
    pop.opcode = OpCode::Pop;
    // Overwrites the inserted jump with a Pop that has nothing to take from the stack. The
    // dialogue must accept a new start after the first failure.
    node.instructions[0] = pop;
    dialogue.Start("Start");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[1].find("stack is empty"), std::string::npos);

    // An unknown node is refused by the return value as well as by a message.
    EXPECT_FALSE(dialogue.Start("Missing"));
    EXPECT_EQ(errors.size(), 3u);
    EXPECT_FALSE(dialogue.IsActive());
}

TEST_F(DialogueFixture, StartingAnotherNodeFromACommandLeavesTheRestOfTheOldNode) {
    // Calls Start while the old node is still running its command. When the command returns, the
    // run must not go on with "Never" from the node that was replaced.
    dialogue.AddCommand("ActBreak", [&] { dialogue.Start("Next"); });
    Load("title: Start\n---\nBefore\n<<ActBreak>>\nNever\n===\ntitle: Next\n---\nNext line\n===\n");
    dialogue.Start("Start");
    EXPECT_EQ(view.Texts(), (Strings{"Before", "Next line"}));
    // The name of the last node stays readable after the dialogue has ended.
    EXPECT_EQ(dialogue.CurrentNode(), "Next");
    EXPECT_FALSE(dialogue.IsActive());
    EXPECT_TRUE(errors.empty());
}

TEST_F(DialogueFixture, StoppingFromAViewEndsTheDialogueAtOnce) {
    struct StoppingView : DialogueView {
        Dialogue* dialogue;
        void RunLine(const Line&, std::function<void()> done) override {
            // Stops in the middle of delivering a line, then still calls done, which must not
            // bring the dialogue back to life.
            dialogue->Stop();
            done();
        }
    } stopper;
    stopper.dialogue = &dialogue;
    // Added before Load adds `view`, so this view gets the line first and `view` must not get it
    // at all.
    dialogue.AddView(stopper);
    Load("title: Start\n---\nOne\nTwo\n===\n");
    dialogue.Start("Start");
    EXPECT_TRUE(view.lines.empty()) << "views after the one that stopped do not get the line";
    EXPECT_FALSE(dialogue.IsActive());
    // Stopping is not completing: views are told of an end that the script reached, not of one
    // forced by Stop.
    EXPECT_EQ(view.completions, 0);
}

// The node jumps to itself without ever handing control to a view, so nothing but the limit can
// end the call to Start.
TEST_F(DialogueFixture, ALoopWithoutLinesIsStoppedByTheInstructionLimit) {
    Load("title: Start\n---\n<<jump Start>>\n===\n");
    dialogue.SetInstructionLimit(1000);
    dialogue.Start("Start");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("without reaching a line"), std::string::npos);
}

// The three scripts compile and fail while running, since the compiler accepts the unbound
// functions and cannot know the target of a jump given as a value.
TEST_F(DialogueFixture, RunTimeErrorsNameTheScriptFileAndLine) {
    struct Case {
        const char* script;
        const char* where;
        const char* message;
    };
    const Case cases[] = {
        {"title: Start\n---\nA\n<<if unbound()>>\n    B\n<<endif>>\n===\n",
         "test.yarn:4: node Start, instruction ", "no function called 'unbound' is bound"},
        {"title: Other\n---\nX\n===\ntitle: Start\n---\n<<set $n = number(\"1\") + 1>>\n"
         "A {$n + size()}\n===\n",
         "test.yarn:8: node Start, instruction ", "no function called 'size'"},
        {"title: Start\n---\nA\n<<jump {\"Nowhere\"}>>\n===\n", "test.yarn:4: node Start",
         "no node called 'Nowhere'"},
    };
    for (const Case& test : cases) {
        errors.clear();
        Load(test.script);
        dialogue.Start("Start");
        ASSERT_EQ(errors.size(), 1u) << test.script;
        // The message must begin with the place, so that file and line stand first.
        EXPECT_EQ(errors[0].rfind(test.where, 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(test.message), std::string::npos) << errors[0];
    }

    // An instruction the host inserted has no line of its own: the node's header line stands in.
    errors.clear();
    auto program = CompileOrFail("\ntitle: Start\n---\nA\n===\n").MakeProgram();
    Instruction pop;
    pop.opcode = OpCode::Pop;
    program->GetNode("Start")->instructions.insert(program->GetNode("Start")->instructions.begin(),
                                                   pop);
    dialogue.SetProgram(program);
    dialogue.Start("Start");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("test.yarn:2: node Start, instruction 0: ", 0), 0u) << errors[0];
}

} // namespace
} // namespace corvane::script
