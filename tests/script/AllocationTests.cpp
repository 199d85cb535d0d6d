// Lines delivered from a loaded program do not allocate: every allocation of this test program
// goes through the counting operator new below, and the test counts those made while lines run.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "ScriptTestSupport.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
} // namespace

// Not inlined: the compiler would otherwise see free() given what operator new returned and warn
// of a mismatch that is none (operator new takes the memory from malloc).
[[gnu::noinline]] void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* pointer = std::malloc(size ? size : 1))
        return pointer;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* pointer) noexcept {
    std::free(pointer);
}
[[gnu::noinline]] void operator delete(void* pointer, std::size_t) noexcept {
    std::free(pointer);
}

namespace corvane::script::testing {
namespace {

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
            counting = true;
        if (lines == stopCountingAt) {
            counting = false;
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
    allocations = 0;
    dialogue.Start("Start");
    counting = false;

    EXPECT_EQ(view.lines, 400);
    EXPECT_FALSE(dialogue.IsActive());
    // Line 390 is the second of the 98th group: its values are computed afresh each time.
    EXPECT_EQ(view.seen.characterName, "Narrator");
    EXPECT_EQ(view.seen.text, "Twice 196, 98 times.");
    EXPECT_EQ(allocations.load(), 0);
}

TEST(Allocation, TheCountingHookSeesAllocations) {
    // Without this the test above could pass with a hook that counts nothing.
    allocations = 0;
    counting = true;
    auto* text = new std::string(100, 'x');
    counting = false;
    delete text;
    EXPECT_GE(allocations.load(), 1);
}

} // namespace
} // namespace corvane::script::testing
