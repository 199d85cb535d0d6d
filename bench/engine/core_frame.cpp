// Frame cost of the scene model: updates, sequences, template instantiation.
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Scene.h"
#include "engine/core/Template.h"

#include <benchmark/benchmark.h>

using namespace corvane;

namespace {

// The names given to the visitor are the keys that MakeTemplate writes for each Spinner, so a
// rename here has to be made there too.
struct Spinner : Component {
    float angle = 0;
    float speed = 1;
    void Fields(FieldVisitor& f) override {
        f("angle", angle);
        f("speed", speed);
    }
    void OnUpdate() override { angle += speed * GetScene()->DeltaTime(); }
};
CORVANE_COMPONENT(Spinner);

// Loops forever, so the sequences started on it are still running when the benchmark reads their
// count.
Sequence Pulse(Object* o) {
    for (;;) {
        co_await WaitSeconds(0.25);
        o->localPosition.y += 1;
        co_await WaitFrame();
    }
}

void BM_FrameOf2000ObjectsAnd200Sequences(benchmark::State& state) {
    Scene scene;
    Object* root = scene.CreateObject("Root");
    std::vector<Spinner*> spinners;
    for (int i = 0; i < 2000; ++i) {
        // The first 100 objects hang from the root and the rest are dealt out among them, 19 each:
        // object 250 goes under child 50. The first 100 must therefore exist before any later one
        // looks up its parent.
        Object* parent = i < 100 ? root : root->Child(size_t(i % 100));
        Object* o = parent->AdoptChild(std::make_unique<Object>("O" + std::to_string(i)));
        spinners.push_back(o->AddComponent<Spinner>());
    }
    // Takes every tenth spinner, 0 to 1990, so the sequences are spread over both levels of the
    // tree.
    for (int i = 0; i < 200; ++i)
        spinners[size_t(i) * 10]->StartSequence(Pulse(spinners[size_t(i) * 10]->GetObject()));
    // The first step runs outside the timed loop, which keeps its one-off work out of the figure.
    scene.Step(1.0 / 60);
    for (auto _ : state)
        scene.Step(1.0 / 60);
    state.counters["sequences"] = double(scene.RunningSequenceCount());
}
BENCHMARK(BM_FrameOf2000ObjectsAnd200Sequences)->Unit(benchmark::kMicrosecond);

nlohmann::json MakeTemplate(int objects) {
    nlohmann::json root = {{"name", "Root"}, {"children", nlohmann::json::array()}};
    // The root counts as one of the objects, so 200 gives 199 children.
    for (int i = 0; i < objects - 1; ++i)
        root["children"].push_back(
            {{"name", "Child" + std::to_string(i)},
             {"position", {i, 0, 0}},
             {"components", {{{"type", "Spinner"}, {"angle", i * 0.5}, {"speed", 2}}}}});
    return root;
}

void BM_Instantiate200ObjectTemplate(benchmark::State& state) {
    nlohmann::json doc = MakeTemplate(200);
    Scene scene;
    for (auto _ : state) {
        Object* o = Instantiate(scene, doc, "bench.json");
        benchmark::DoNotOptimize(o);
        // Destroying the copy untimed leaves only instantiation in the figure and keeps the scene
        // from growing with each iteration.
        state.PauseTiming();
        Object::DestroyImmediate(o);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Instantiate200ObjectTemplate)->Unit(benchmark::kMicrosecond);

// Writes through the pointer after the wait, so the counter must outlive the sequence.
Sequence OneFrame(int* done) {
    co_await WaitFrame();
    ++*done;
}

void BM_StartAndFinish100000OneFrameSequences(benchmark::State& state) {
    Scene scene;
    Spinner* owner = scene.CreateObject("Owner")->AddComponent<Spinner>();
    for (auto _ : state) {
        int done = 0;
        for (int i = 0; i < 100000; ++i)
            owner->StartSequence(OneFrame(&done));
        // This one step has to carry all 100000 sequences past their wait, which the count then
        // checks.
        scene.Step(1.0 / 60);
        if (done != 100000)
            state.SkipWithError("not every sequence finished");
    }
}
BENCHMARK(BM_StartAndFinish100000OneFrameSequences)->Unit(benchmark::kMillisecond);

} // namespace
