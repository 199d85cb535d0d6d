// Lines delivered from a loaded program do not allocate: every allocation of this test program
// goes through the counting operator new of AllocationCounter.h, and the test counts those made
// while lines run.

#include <gtest/gtest.h>

#include <string>

#include "ScriptTestSupport.h"
#include "support/AllocationCounter.h"

namespace corvane::script::testing {
namespace {

using corvane::testing::allocationCount;
using corvane::testing::countingAllocations;

/// Finishes each line at once and keeps a copy of the line it was told to stop counting at.
class CountingView : public DialogueView {
public:
    int lines = 0;
    int startCountingAt = 0;
    int stopCountingAt = 0;
    Line seen;

    void RunLine(const Line& line, std::function<void()> done) override {
        ++lines;
        if (lines == startCountingAt)
            countingAllocations = true;
        if (lines == stopCountingAt) {
            countingAllocations = false;
            seen = line;
        }
        done();
    }
};

TEST(Allocation, DeliveringLinesOfAShapeAlreadySeenAllocatesNothing) {
    // Speakers, markup with properties, a replacement marker, inline values, hashtags, a line
    // without a speaker, and a variable set between the lines.
    std::string script = "title: Start\n---\n<<declare $n = 0>>\n<<declare $who = \"Mae\">>\n";
    for (int i = 0; i < 100; ++i)
        script +=
            "<<set $n = $n + 1>>\n"
            "Mae: Line {$n} with [b]bold[/b] text and a [p/] pause. #emo:Happy\n"
            "Narrator: Twice {$n * 2}, [plural value={$n} one=\"% time\" other=\"% times\"/].\n"
            "{$who}: [mind mind=\"a thought\"]Thinking[/mind] aloud.\n"
            "A line without a speaker, as long as a sentence of a story gets.\n";
    script += "===\n";
    Project project = CompileOrFail(script);
    MemoryVariableStorage storage;
    Dialogue dialogue(storage);
    CountingView view;
    dialogue.AddView(view);
    dialogue.SetProgram(project.MakeProgram());
    // From line 120 on, each line's generated ID is as long as those before it.
    view.startCountingAt = 120;
    view.stopCountingAt = 390;
    allocationCount = 0;
    dialogue.Start("Start");
    countingAllocations = false;

    EXPECT_EQ(view.lines, 400);
    EXPECT_FALSE(dialogue.IsActive());
    // Line 390 is the second of the 98th group: its values are computed afresh each time.
    EXPECT_EQ(view.seen.characterName, "Narrator");
    EXPECT_EQ(view.seen.text, "Twice 196, 98 times.");
    EXPECT_EQ(allocationCount.load(), 0);
}

/// Chooses each set's first option at once and counts the sets and commands from a given set on.
class ChoosingView : public DialogueView {
public:
    int sets = 0;
    int startCountingAt = 0;
    int stopCountingAt = 0;
    std::string firstText;

    void RunLine(const Line&, std::function<void()> done) override { done(); }
    void RunOptions(const std::vector<Option>& options, std::function<void(int)> chosen) override {
        ++sets;
        if (sets == startCountingAt)
            countingAllocations = true;
        if (sets == stopCountingAt) {
            countingAllocations = false;
            firstText = options[0].line.text;
        }
        chosen(0);
    }
};

TEST(Allocation, OptionSetsAndCommandsOfAShapeAlreadySeenAllocateNothing) {
    // Options and command words longer than a short text's inline storage, with inline values.
    std::string script = "title: Start\n---\n<<declare $n = 0>>\n";
    for (int i = 0; i < 100; ++i)
        script += "<<PlaySoundEffect \"a sound effect with a long name\" {$n} LouderThanBefore>>\n"
                  "-> The first option, long enough to need storage of its own {$n}\n"
                  "    <<set $n = $n + 1>>\n"
                  "-> The second option, as long as the first one is\n"
                  "-> A third one <<if $n < 0>>\n"
                  "<<Wait 1>>\n";
    script += "===\n";
    Project project = CompileOrFail(script);
    MemoryVariableStorage storage;
    Dialogue dialogue(storage);
    ChoosingView view;
    dialogue.AddView(view);
    int commands = 0;
    dialogue.SetUnhandledCommandHandler([&](const std::string&) {
        ++commands;
        return CommandResult::Continue;
    });
    dialogue.SetProgram(project.MakeProgram());
    view.startCountingAt = 20;
    view.stopCountingAt = 90;
    allocationCount = 0;
    dialogue.Start("Start");
    countingAllocations = false;

    EXPECT_EQ(view.sets, 100);
    EXPECT_EQ(commands, 200);
    EXPECT_FALSE(dialogue.IsActive());
    EXPECT_EQ(view.firstText, "The first option, long enough to need storage of its own 89");
    EXPECT_EQ(allocationCount.load(), 0);
}

TEST(Allocation, TheCountingHookSeesAllocations) {
    // Without this the test above could pass with a hook that counts nothing.
    allocationCount = 0;
    countingAllocations = true;
    auto* text = new std::string(100, 'x');
    countingAllocations = false;
    delete text;
    EXPECT_GE(allocationCount.load(), 1);
}

} // namespace
} // namespace corvane::script::testing
