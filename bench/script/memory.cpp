// Memory held by the compiled program of the generated script (target: under 20 MB). Counts the
// bytes allocated while a copy of the program is made.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

#include "GeneratedScript.h"
#include "script/Compiler.h"

using namespace corvane::script;

namespace {
// Constant-initialized, so it is ready before other static initializers allocate.
std::atomic<long long> liveBytes{0};
}

// Replaces the global operator for the whole program. It counts the block's usable size, not the
// requested one, because delete can read the same figure back and the two cancel out.
void* operator new(std::size_t size) {
    // malloc(0) may return null, which would be mistaken for a failure.
    void* pointer = std::malloc(size ? size : 1);
    if (!pointer)
        throw std::bad_alloc();
    liveBytes += static_cast<long long>(malloc_usable_size(pointer));
    return pointer;
}
void operator delete(void* pointer) noexcept {
    if (!pointer)
        return;
    // The size has to be read before the block is freed.
    liveBytes -= static_cast<long long>(malloc_usable_size(pointer));
    std::free(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
    operator delete(pointer);
}

static void BM_ProgramMemory(benchmark::State& state) {
    CompileResult result = Compile({{"generated.yarn", bench::GenerateScript()}});
    if (!result.Succeeded()) {
        state.SkipWithError(result.errors.front().ToString().c_str());
        return;
    }
    long long bytes = 0;
    for (auto _ : state) {
        long long before = liveBytes.load();
        auto program = std::make_unique<Program>(result.project.GetProgram());
        // Read while the copy is still alive. Temporaries freed during copying have already
        // cancelled out, and the previous iteration's copy was destroyed before `before` was read.
        bytes = liveBytes.load() - before;
        benchmark::DoNotOptimize(program);
    }
    state.counters["program_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    size_t instructions = 0;
    for (const auto& entry : result.project.Compiled().nodes)
        instructions += entry.second.instructions.size();
    state.counters["instructions"] = static_cast<double>(instructions);
}
BENCHMARK(BM_ProgramMemory)->Unit(benchmark::kMillisecond);
