// The machine's dispatch on a node of expressions and jumps with no lines (target: at least
// 50 million instructions a second).

#include <benchmark/benchmark.h>

#include "script/Compiler.h"
#include "script/Dialogue.h"

using namespace corvane::script;

namespace {

/// A node that loops on itself `rounds` times through 100 conditions of arithmetic and logic.
std::string InstructionHeavyScript() {
    // The round rises before the test at the end of the node, so starting from 0 with `$rounds` at
    // 100 gives exactly 100 passes.
    std::string out = "title: Heavy\n---\n<<set $round = $round + 1>>\n";
    for (int i = 0; i < 100; ++i) {
        std::string k = std::to_string(i % 7 + 1);
        // The condition holds for each k from 1 to 7: for 7, (7 + 2) * 3 - 4 / 2 is 25, above 7,
        // and a remainder by 3 is never 5. The else branch is compiled but not run.
        out += "<<if (" + k + " + 2) * 3 - 4 / 2 > " + k + " and not (" + k +
               " % 3 == 5) or false>>\n    <<set $sum = $sum + " + k +
               ">>\n<<else>>\n"
               "    <<set $sum = $sum - 1>>\n<<endif>>\n";
    }
    out += "<<if $round < $rounds>>\n    <<jump Heavy>>\n<<endif>>\n===\n";
    return out;
}

} // namespace

static void BM_DispatchInstructionHeavyNode(benchmark::State& state) {
    CompileResult result = Compile({{"heavy.yarn", InstructionHeavyScript()}});
    if (!result.Succeeded()) {
        state.SkipWithError(result.errors.front().ToString().c_str());
        return;
    }
    std::shared_ptr<Program> program = result.project.MakeProgram();
    MemoryVariableStorage storage;
    Dialogue dialogue(storage);
    dialogue.SetProgram(program);
    uint64_t before = 0;
    for (auto _ : state) {
        // The script never sets `$rounds` itself, and a `$round` left at 100 would end the next
        // start after one pass.
        storage.SetValue("$round", 0.0f);
        storage.SetValue("$rounds", 100.0f);
        storage.SetValue("$sum", 0.0f);
        before = dialogue.InstructionCount();
        dialogue.Start("Heavy");
        // Nothing in the node waits for a view, so the run must be over once Start returns.
        if (dialogue.IsActive()) {
            state.SkipWithError("the loop did not end");
            return;
        }
        // The dialogue's count runs on across starts, hence a difference for one run here and the
        // total for the rate below.
        state.counters["instructions"] = static_cast<double>(dialogue.InstructionCount() - before);
    }
    state.counters["instructions/s"] = benchmark::Counter(
        static_cast<double>(dialogue.InstructionCount()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DispatchInstructionHeavyNode)->Unit(benchmark::kMillisecond);
