// The front end's costs a player feels: loading a save (the restore under black, beyond its
// authored waits) and opening the save screen with every slot used.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/backend/DrawList.h"
#include "engine/backend/HeadlessBackend.h"
#include "engine/core/Scene.h"
#include "engine/core/Template.h"
#include "engine/runtime/Engine.h"
#include "game/dialogue/AutomatedTester.h"
#include "game/dialogue/Axiom.h"
#include "game/dialogue/DialogueGUI.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/frontend/SaveLoadGUI.h"
#include "game/gui/GUILoader.h"
#include "game/stage/EpisodeLibrary.h"
#include "game/state/GameStateHandler.h"
#include "game/state/SaveHandler.h"
#include "support/GameScene.h"

namespace {

using namespace corvane;
using namespace corvane::game;

struct LinesSeen : DialogueObserver {
    int lines = 0;
    void LineStarted(const script::Line&) override { ++lines; }
};

// The demo's whole scene (without the program's heartbeat) on a headless backend, with a game
// of episode 1 played by the automated playthrough to a line in its investigation.
struct DemoGame {
    std::filesystem::path dir;
    HeadlessBackend backend;
    std::unique_ptr<Engine> engine;
    LinesSeen seen;

    DemoGame() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvane-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        dir = pattern;
        EngineOptions options;
        options.content = std::filesystem::path(CORVANE_CONTENT_DIR) / "demo";
        options.prefs = dir / "prefs.json";
        engine = std::make_unique<Engine>(options);
        engine->SetBackend(&backend);
        corvane::testing::InstantiateGameScene(*engine);
        DialogueRunner::instance->AddObserver(&seen);
        AutomatedTester::ForceFlags(true, true);
        Restore(EpisodeLibrary::instance->GetEpisode(1)->initState);
        // Into the investigation: past the prologue's lines.
        while (seen.lines < 25)
            Step();
        AutomatedTester::ForceFlags(false, false);
    }
    ~DemoGame() {
        if (DialogueRunner* runner = DialogueRunner::instance.Get())
            runner->RemoveObserver(&seen);
        engine->GetScene().Clear();
        engine.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    void Step() { engine->Step(1.0 / 60); }
    /// Runs the restore of `state` to its first resumed line; \returns the frames it took.
    int Restore(GameState state) {
        const int before = seen.lines;
        DialogueGUI::progressBlock += 1;
        Axiom::instance->StartSequence(SaveHandler::LoadGameState(std::move(state)));
        int frames = 0;
        while (seen.lines == before && frames < 100000) {
            Step();
            ++frames;
        }
        return frames;
    }
};

// Wall time of the whole restore of a mid-episode save, from the load to the first resumed line;
// "game s" is the game time it spans (at least the one second the restore waits plus the fade).
void RestoreOfAMidEpisodeSave(benchmark::State& run) {
    DemoGame game;
    game.engine->GetScene().Time();
    SaveHandler::instance->SaveToSlot(0);
    const GameState saved = *SaveHandler::instance->GetDataFromSlot(0);
    int frames = 0;
    for (auto _ : run)
        frames = game.Restore(saved);
    run.counters["frames"] = frames;
    run.counters["game s"] = frames / 60.0;
}
BENCHMARK(RestoreOfAMidEpisodeSave)->Unit(benchmark::kMillisecond);

// The same frames with the restore's waits but nothing restored: what the scene costs anyway
// over that span, to tell the restore's own work apart.
void TheSameFramesWithoutARestore(benchmark::State& run) {
    DemoGame game;
    for (auto _ : run)
        for (int i = 0; i < 124; ++i)
            game.Step();
}
BENCHMARK(TheSameFramesWithoutARestore)->Unit(benchmark::kMillisecond);

// Opening "Save Load" with all ten slots used: reading and showing every slot (its picture
// included) and drawing the first frame of the screen.
void OpeningTheSaveScreenWithTenUsedSlots(benchmark::State& run) {
    DemoGame game;
    for (int slot = 0; slot < SaveHandler::FILE_COUNT; ++slot)
        SaveHandler::instance->SaveToSlot(slot);
    DrawList list;
    for (auto _ : run) {
        Object* screen = GUILoader::instance->LoadGUIElement(GUILoader::SAVE_LOAD);
        list.Clear();
        game.engine->Record(list);
        benchmark::DoNotOptimize(list);
        run.PauseTiming();
        Object::DestroyImmediate(screen);
        DialogueGUI::progressBlock = 0;
        run.ResumeTiming();
    }
}
BENCHMARK(OpeningTheSaveScreenWithTenUsedSlots)->Unit(benchmark::kMillisecond);

} // namespace
