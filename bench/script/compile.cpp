// Compiling a generated 20,000-line script of 500 nodes (target: under 150 ms), on one thread
// and, as the command-line tool does, shared by four.

#include <benchmark/benchmark.h>

#include "GeneratedScript.h"
#include "script/Compiler.h"

using namespace corvane::script;

static void BM_CompileGeneratedScript(benchmark::State& state) {
    const std::string text = bench::GenerateScript();
    CompileOptions options;
    options.threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        CompileResult result = Compile({{"generated.yarn", text}}, options);
        if (!result.Succeeded()) {
            state.SkipWithError(result.errors.front().ToString().c_str());
            return;
        }
        benchmark::DoNotOptimize(result);
    }
    state.counters["lines"] = bench::NODE_COUNT * bench::LINES_PER_NODE;
}
BENCHMARK(BM_CompileGeneratedScript)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond);
