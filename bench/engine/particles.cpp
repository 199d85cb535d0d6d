// Frame cost of GUI particle effects: simulating a full pool and recording it for drawing, and
// the heap allocations a steady-state frame makes (it should make none in the emitter's part).
#include "engine/backend/DrawList.h"
#include "engine/core/Scene.h"
#include "engine/effects/ParticleEmitter.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/GuiRenderer.h"
#include "engine/gui/RectTransform.h"
#include "engine/services/Random.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Counts calls to operator new from the whole process, on whichever thread. Relaxed order is
// enough, as the count guards no other data and the benchmarks only subtract two readings of it.
std::atomic<long> allocations{0};
}

// The counting operator new hands out malloc's memory, so free is the matching release.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be taken for exhaustion and throw, so an empty
    // request asks for one byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

using namespace corvane;

namespace {

struct Effect {
    Scene scene;
    ParticleEmitter* emitter = nullptr;

    explicit Effect(int pool) {
        Random::SetSeed(1);
        Canvas::SetScreenSize({1920, 1080});
        Object* root = scene.CreateObject("Canvas");
        root->AddComponent<RectTransform>();
        root->AddComponent<Canvas>();
        Object* o = root->AdoptChild(std::make_unique<Object>("Dust"));
        auto* rect = o->AddComponent<RectTransform>();
        rect->SetAnchors({0, 0}, {1, 1});
        rect->SetSizeDelta({0, 0});
        emitter = o->AddComponent<ParticleEmitter>();
        emitter->sprite = {"Art/Particles/Dust"};
        emitter->maxParticles = pool;
        // Lifetimes centre on 2 seconds, so half the pool per second keeps about a full pool
        // alive: for 256, 128 a second times 2 is 256.
        emitter->rate = float(pool) / 2;
        emitter->lifetime = {1.5f, 2.5f};
        emitter->spread = 360;
        emitter->sway = 10;
        emitter->prewarm = 3;
        // 240 steps of 1/60 make 4 seconds, longer than the longest lifetime of 2.5.
        for (int i = 0; i < 240; ++i) // steady state: the pool is full and turning over
            scene.Step(1.0 / 60);
    }
};

void BM_ParticleFrame(benchmark::State& state) {
    Effect effect(int(state.range(0)));
    // Read once the effect is built and settled, so its setup allocations stay out of the
    // difference.
    long before = allocations.load();
    for (auto _ : state)
        effect.scene.Step(1.0 / 60);
    state.counters["alive"] = effect.emitter->AliveCount();
    // kAvgIterations divides by the iteration count: 500 allocations over 1000 frames show as 0.5.
    state.counters["allocs/frame"] =
        benchmark::Counter(double(allocations.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ParticleFrame)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

// Calls the emitter directly, past the scene's step, so comparing it with BM_ParticleFrame at 256
// shows what the rest of the step costs.
void BM_ParticleSimulateOnly(benchmark::State& state) {
    Effect effect(int(state.range(0)));
    long before = allocations.load();
    for (auto _ : state)
        effect.emitter->Simulate(1.0f / 60);
    state.counters["allocs/step"] =
        benchmark::Counter(double(allocations.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ParticleSimulateOnly)->Arg(256)->Unit(benchmark::kMicrosecond);

// The scene isn't stepped inside the loop, so each pass records the same particles.
void BM_ParticleDrawRecord(benchmark::State& state) {
    Effect effect(int(state.range(0)));
    GuiRenderer renderer;
    renderer.SetSpriteResolver([](const std::string& path) { return "/art/" + path + ".png"; });
    DrawList list;
    // Nothing has been recorded yet, so whatever the first pass allocates is counted too, spread
    // over the iterations.
    long before = allocations.load();
    for (auto _ : state) {
        // The one list serves each pass; without clearing, commands would pile up from pass to
        // pass.
        list.Clear();
        renderer.CollectAll(list);
        benchmark::DoNotOptimize(list.Commands().data());
    }
    state.counters["allocs/frame"] =
        benchmark::Counter(double(allocations.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ParticleDrawRecord)->Arg(256)->Unit(benchmark::kMicrosecond);

} // namespace
