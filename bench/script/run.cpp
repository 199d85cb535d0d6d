// Running the generated script through, every line done at once and options chosen by a fixed
// rule (target: over 2 million instructions per second), and the allocations made while lines are
// delivered once the program is loaded (target: none).

#include <benchmark/benchmark.h>

#include "GeneratedScript.h"
#include "script/Compiler.h"
#include "script/Dialogue.h"
#include "support/AllocationCounter.h"

using namespace corvane::script;
using corvane::testing::allocationCount;
using corvane::testing::countingAllocations;

namespace {

class InstantView : public DialogueView {
public:
    int lines = 0;
    int choice = 0;
    void RunLine(const Line&, std::function<void()> done) override {
        ++lines;
        done();
    }
    void RunOptions(const std::vector<Option>& options, std::function<void(int)> chosen) override {
        // Cycle through the available options.
        for (size_t tries = 0; tries < options.size(); ++tries) {
            const Option& option = options[static_cast<size_t>(choice++) % options.size()];
            if (option.available) {
                chosen(option.index);
                return;
            }
        }
    }
};

} // namespace

static void BM_RunGeneratedScript(benchmark::State& state) {
    CompileResult result = Compile({{"generated.yarn", bench::GenerateScript()}});
    if (!result.Succeeded()) {
        state.SkipWithError(result.errors.front().ToString().c_str());
        return;
    }
    // One shared program: running does not change it, and copying it is not part of a run.
    std::shared_ptr<Program> program = result.project.MakeProgram();
    uint64_t instructions = 0;
    int lines = 0;
    for (auto _ : state) {
        MemoryVariableStorage storage;
        Dialogue dialogue(storage);
        InstantView view;
        dialogue.AddView(view);
        dialogue.SetUnhandledCommandHandler(
            [](const std::string&) { return CommandResult::Continue; });
        dialogue.SetProgram(program);
        dialogue.Start("Node0");
        if (dialogue.IsActive()) {
            state.SkipWithError("the run did not reach the end");
            return;
        }
        instructions += dialogue.InstructionCount();
        lines = view.lines;
    }
    state.counters["instructions/s"] =
        benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
    state.counters["lines"] = lines;
}
BENCHMARK(BM_RunGeneratedScript)->Unit(benchmark::kMillisecond);

/// A node of nothing but lines, of four shapes: speakers, markup with properties, a replacement
/// marker, inline values, hashtags, and a line without a speaker.
static std::string LinesOnlyScript(int groups) {
    std::string out = "title: Lines\n---\n<<declare $n = 0>>\n<<declare $who = \"Mae\">>\n";
    for (int i = 0; i < groups; ++i)
        out += "Mae: Line {$n} with [b]bold[/b] text and a [p/] pause. #emo:Happy\n"
               "Narrator: Twice {$n * 2}, [plural value={$n} one=\"% time\" other=\"% times\"/].\n"
               "{$who}: [mind mind=\"a thought\"]Thinking[/mind] aloud.\n"
               "A line without a speaker, as long as a sentence of a story gets.\n";
    return out + "===\n";
}

static void BM_DeliverLines(benchmark::State& state) {
    CompileResult result = Compile({{"lines.yarn", LinesOnlyScript(250)}});
    if (!result.Succeeded()) {
        state.SkipWithError(result.errors.front().ToString().c_str());
        return;
    }
    std::shared_ptr<Program> program = result.project.MakeProgram();
    MemoryVariableStorage storage;
    Dialogue dialogue(storage);
    InstantView view;
    dialogue.AddView(view);
    dialogue.SetProgram(program);
    dialogue.Start("Lines"); // the first run sizes the buffers lines are built in
    long long before = allocationCount.load();
    int linesBefore = view.lines;
    for (auto _ : state) {
        countingAllocations = true;
        dialogue.Start("Lines");
        countingAllocations = false;
    }
    double lines = view.lines - linesBefore;
    state.counters["lines/s"] = benchmark::Counter(lines, benchmark::Counter::kIsRate);
    // Starting and ending the node allocates once; the lines themselves not at all.
    state.counters["allocations/line"] =
        static_cast<double>(allocationCount.load() - before) / lines;
}
BENCHMARK(BM_DeliverLines)->Unit(benchmark::kMillisecond);
