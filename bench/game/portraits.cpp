// Portraits on stage cost a share of every frame: each runs its idle routine (blink timer, a
// random threshold, the odd blink or talk loop). Swapping the current character must not read
// any file once its template is cached. Targets: a frame of 20 idle portraits under 20 µs, and
// "LoadChar" of a cached character under 1 ms.

#include <benchmark/benchmark.h>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/RectTransform.h"
#include "engine/runtime/Engine.h"
#include "engine/services/Log.h"
#include "engine/services/Random.h"
#include "game/stage/CharacterLibrary.h"
#include "game/stage/CharacterPortrait.h"
#include "game/stage/PortraitHandler.h"

#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace corvane;
using namespace corvane::game;

constexpr double STEP = 1.0 / 60;

// The demo's content with only its character library and a stage holding the portrait handler.
struct Stage {
    std::filesystem::path prefs =
        std::filesystem::temp_directory_path() / "corvane-bench-portraits-prefs.json";
    std::unique_ptr<Engine> engine;
    Object* canvas = nullptr;

    Stage() {
        EngineOptions options;
        options.content = std::string(CORVANE_CONTENT_DIR) + "/demo";
        options.prefs = prefs;
        engine = std::make_unique<Engine>(options);
        engine->InstantiateTemplate("Libraries/Characters");
        canvas = engine->GetScene().CreateObject("Stage Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        Object* handler = canvas->AdoptChild(std::make_unique<Object>("Portrait Handler"));
        handler->AddComponent<RectTransform>();
        handler->AddComponent<PortraitHandler>();
        Random::SetSeed(7);
        engine->GetScene().Step(STEP);
    }
    ~Stage() {
        engine.reset();
        std::filesystem::remove(prefs);
    }
    Scene& scene() { return engine->GetScene(); }
};

const char* const NAMES[] = {"Alder Penwick", "Pip Marlow", "Dorian Hale",
                             "Victor Crane",  "Judge",      "Wren Ashby"};

void IdleFrameOfTwentyPortraits(benchmark::State& state) {
    Stage stage;
    auto* library = CharacterLibrary::instance.Get();
    for (int i = 0; i < 20; ++i) {
        auto portraitTemplate = library->GetCharTemplate(NAMES[i % 6]);
        CharacterPortrait* portrait = portraitTemplate->Instantiate(stage.canvas);
        stage.scene().StartSequence(portrait->SetEmotion("Neutral"));
        // A quarter of them talk, as the speaker and a few others would.
        if (i % 4 == 0)
            portrait->SetTalking(true);
    }
    for (int i = 0; i < 600; ++i) // past the first blinks, into the steady state
        stage.scene().Step(STEP);
    for (auto _ : state)
        stage.scene().Step(STEP);
    state.SetLabel("20 portraits, 5 talking");
}
BENCHMARK(IdleFrameOfTwentyPortraits)->Unit(benchmark::kMicrosecond);

void LoadCharOfACachedCharacter(benchmark::State& state) {
    Stage stage;
    PortraitHandler* handler = PortraitHandler::instance.Get();
    for (const char* name : NAMES)
        CharacterLibrary::instance->GetCharTemplate(name);
    int next = 0;
    for (auto _ : state) {
        PortraitHandler::YarnLoadChar(NAMES[next++ % 6], "Neutral");
        state.PauseTiming();
        // Let the replaced portrait fade out and go, so the stage holds one or two as in play.
        for (int i = 0; i < 8; ++i)
            stage.scene().Step(STEP);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(handler->currentChar.Get());
}
BENCHMARK(LoadCharOfACachedCharacter)->Unit(benchmark::kMicrosecond);

} // namespace
