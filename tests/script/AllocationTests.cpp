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
