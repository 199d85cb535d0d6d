// Opening the notes must fit in a frame with room to spare even late in an episode: with 100
// clues collected the clue tab builds its entries, sets 100 icons, lays out its place-holders
// and shows the first entry.

#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/runtime/Engine.h"
#include "game/gui/GUILoader.h"
#include "game/gui/NotesListGUI.h"
#include "game/stage/ItemLibrary.h"
#include "game/stage/SpellLibrary.h"
#include "game/state/GameStateHandler.h"

namespace {

using namespace corvane;
using namespace corvane::game;

constexpr int CLUES = 100;

// The demo's GUI with a live record holding `CLUES` clues of one episode's library.
struct LateEpisode {
    std::unique_ptr<Engine> engine;
    GUILoader* loader = nullptr;

    LateEpisode() {
        EngineOptions options;
        options.content = std::string(CORVANE_CONTENT_DIR) + "/demo";
        options.prefs = std::filesystem::temp_directory_path() / "corvane-bench-notes-prefs.json";
        engine = std::make_unique<Engine>(options);
        Object* game = engine->GetScene().CreateObject("Game");
        auto* handler = game->AddComponent<GameStateHandler>();
        auto* items = game->AddComponent<ItemLibrary>();
        game->AddComponent<SpellLibrary>();
        static const char* const icons[] = {"Badge",  "Diary", "Key",        "Knife", "Lantern",
                                            "Letter", "Map",   "Paintbrush", "Photo", "Vial"};
        items->items.resize(1);
        for (int i = 0; i < CLUES; ++i) {
            Item item;
            item.name = "Clue " + std::to_string(i);
            item.displayName = "Clue number " + std::to_string(i);
            item.iconPath = std::string("Art/Evidence/") + icons[i % 10];
            item.description = "What the player learnt from clue " + std::to_string(i) + ".";
            items->items[0].itemList.push_back(item);
            handler->gameState.unlockedClues.push_back(item.name);
        }
        engine->InstantiateTemplate("GUI/GUI Root");
        loader = GUILoader::instance.Get();
    }
};

// The whole open: the element built from its template and its first frame, in which the clue
// tab opens.
void BM_OpenNotesWith100Clues(benchmark::State& state) {
    LateEpisode episode;
    for (auto _ : state) {
        Object* notes = episode.loader->LoadGUIElement(GUILoader::ITEMS);
        episode.engine->Step(1.0 / 60);
        benchmark::DoNotOptimize(notes);
        state.PauseTiming();
        Object::DestroyImmediate(notes);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenNotesWith100Clues)->Unit(benchmark::kMicrosecond);

// The tab alone, as a click on the clue tab runs it.
void BM_ClueTabWith100Clues(benchmark::State& state) {
    LateEpisode episode;
    auto* notes = episode.loader->LoadGUIElement<NotesListGUI>(GUILoader::ITEMS);
    episode.engine->Step(1.0 / 60);
    for (auto _ : state) {
        notes->TabClick(NotesListGUI::EvidenceType::Clue);
        benchmark::DoNotOptimize(notes->Entries().data());
    }
}
BENCHMARK(BM_ClueTabWith100Clues)->Unit(benchmark::kMicrosecond);

} // namespace
