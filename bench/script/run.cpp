// Running the generated script through, every line done at once and options chosen by a fixed
// rule (target: over 2 million instructions per second).

#include <benchmark/benchmark.h>

#include "GeneratedScript.h"
#include "script/Compiler.h"
#include "script/Dialogue.h"

using namespace corvane::script;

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
        dialogue.SetUnhandledCommandHandler([](const std::string&) { return CommandResult::Continue; });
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
