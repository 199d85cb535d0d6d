// A safe point is taken after every line and a save is written when the player asks: both must
// stay far below a frame's budget late in a long episode.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Scene.h"
#include "engine/runtime/Engine.h"
#include "game/state/GameStateHandler.h"
#include "game/state/SaveHandler.h"

namespace {

using namespace corvane;
using namespace corvane::game;

// 500 script variables, 200 evidence names and the seen topics of 50 locations.
void FillLateEpisode(GameState& state) {
    state.currentNode = "Trial.CrossExamination.Statement4";
    state.currentProgram = 143;
    state.episodeNum = 2;
    state.location = "Courtroom Lobby";
    state.courtroom = 1;
    state.currentMusic = "Cross Examination";
    for (int i = 0; i < 500; ++i) {
        std::string name = "$variable_" + std::to_string(i);
        // Each run of five indices gives two texts, two numbers and a flag, so 500 variables make
        // 200, 200 and 100. For example, 2 stores about 0.84, 4 stores true and 9 stores false.
        if (i % 5 < 2)
            state.SetValue(name, "answer text number " + std::to_string(i));
        else if (i % 5 < 4)
            state.SetValue(name, static_cast<float>(i) * 0.37f + 0.1f);
        else
            state.SetValue(name, i % 2 == 0);
    }
    for (int i = 0; i < 200; ++i) {
        // The conditional yields the chosen list itself, not a copy, so push_back changes the
        // record: 20 spells, 20 profiles and 160 clues.
        std::string name = "Evidence Item " + std::to_string(i);
        (i % 10 == 0   ? state.unlockedSpells
         : i % 10 == 1 ? state.unlockedProfiles
                       : state.unlockedClues)
            .push_back(name);
    }
    for (int location = 0; location < 50; ++location) {
        std::string place = "Location " + std::to_string(location);
        // Eight topics are spread over three occupants: 0, 3 and 6 go to the first, 1, 4 and 7 to
        // the second, 2 and 5 to the third.
        for (int topic = 0; topic < 8; ++topic)
            state.MarkConvoSeen(place, "Occupant " + std::to_string(topic % 3),
                                "Topic " + std::to_string(topic));
        state.MarkExamineSeen(place, "", "Examine " + std::to_string(location));
    }
}

// A scene with just the state and save handlers, whose preferences live in a temporary directory
// of its own. The two raw pointers refer to components of the engine's scene and are valid only
// while the engine lives.
struct SaveScene {
    std::filesystem::path dir;
    std::unique_ptr<Engine> engine;
    GameStateHandler* handler = nullptr;
    SaveHandler* saves = nullptr;

    SaveScene() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvane-bench-XXXXXX").string();
        // mkdtemp writes the generated name over the X characters in place, so it needs a mutable
        // buffer, and dir can be set only after it succeeds.
        if (!mkdtemp(pattern.data()))
            std::abort();
        dir = pattern;
        EngineOptions options;
        options.content = std::filesystem::path(CORVANE_CONTENT_DIR) / "demo";
        options.prefs = dir / "prefs.json";
        engine = std::make_unique<Engine>(options);
        Object* root = engine->GetScene().CreateObject("Game State");
        handler = root->AddComponent<GameStateHandler>();
        saves = root->AddComponent<SaveHandler>();
        FillLateEpisode(handler->gameState);
    }
    ~SaveScene() {
        // The engine goes first, so nothing of it is still using the preferences when their
        // directory is deleted. The error code keeps a failed removal from throwing out of the
        // destructor.
        engine.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

void OverwriteLastValidSave(benchmark::State& run) {
    SaveScene scene;
    // The live record does not change between passes, so each one saves the same contents.
    for (auto _ : run) {
        scene.saves->OverwriteLastValidSave();
        benchmark::DoNotOptimize(scene.saves->lastValid);
    }
}
BENCHMARK(OverwriteLastValidSave)->Unit(benchmark::kMicrosecond);

// One slot written through the preference store, which lands every write on disk (write, flush,
// rename) before it returns.
void SaveToSlotFlushedToDisk(benchmark::State& run) {
    SaveScene scene;
    // Sets lastValid, which the size counter below dereferences.
    scene.saves->OverwriteLastValidSave();
    // Every slot is filled before timing, so the measured writes replace existing saves and the
    // first ones are not cheaper for want of data.
    for (int slot = 0; slot < SaveHandler::FILE_COUNT; ++slot)
        scene.saves->SaveToSlot(slot);
    run.counters["slot bytes"] = static_cast<double>(scene.saves->lastValid->ToJson().size());
    int slot = 0;
    for (auto _ : run) {
        if (!scene.saves->SaveToSlot(slot))
            run.SkipWithError("the slot could not be written");
        // Moves on to the next slot and returns to slot 0 after the last, keeping the index below
        // FILE_COUNT however many passes run.
        slot = (slot + 1) % SaveHandler::FILE_COUNT;
    }
}
BENCHMARK(SaveToSlotFlushedToDisk)->Unit(benchmark::kMillisecond);

} // namespace
