// The busiest frames of a cross-examination: the testimony controls on the dialogue box, four
// thoughts drifting and fading over the stage and both argument bars animating, all at once.
// Target: under 100 µs of game logic a frame. And the present prompt opening its notes over
// itself late in an episode, with 100 clues collected: under 2 ms.

#include <benchmark/benchmark.h>

#include "DemoAtTitle.h"
#include "engine/core/Object.h"
#include "engine/core/Template.h"
#include "engine/gui/Text.h"
#include "engine/runtime/Engine.h"
#include "engine/services/Log.h"
#include "engine/services/ResourceCache.h"
#include "game/dialogue/DialogueGUI.h"
#include "game/frontend/TitleScreen.h"
#include "game/gui/GUILoader.h"
#include "game/gui/NotesListGUI.h"
#include "game/stage/ItemLibrary.h"
#include "game/state/GameStateHandler.h"
#include "game/trial/ArgumentHealthBars.h"
#include "game/trial/GUIBar.h"
#include "game/trial/PresentPrompt.h"
#include "game/trial/ThoughtTestimonyGUI.h"

#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace corvane;
using namespace corvane::game;

constexpr int CLUES = 100;

void BM_CrossExaminationFrame(benchmark::State& state) {
    bench::DemoAtTitle court("trial");
    DialogueGUI* box = DialogueGUI::instance.Get();
    if (box && box->testimonySection) {
        box->testimonySection->SetActive(true);
        box->SetAlpha(1);
    }
    for (const char* thought : {"He polished it at ten.", "The fuse box is outside.",
                                "[i]Why the garden?[/i]", "[q]Forty years[q], he says."})
        ThoughtTestimonyGUI::ShowThought(thought);
    auto* bars = court.loader->LoadGUIElement<ArgumentHealthBars>(GUILoader::ARGUMENT_HP);
    bars->InitializeEnemy("Dorian Hale", 5);
    SequenceHandle player, enemy;
    float target = 0;
    court.Step();
    Ref<ThoughtTestimonyGUI> view = ThoughtTestimonyGUI::instance;
    if (!box || !view || view->SlotCount() != 4 || !bars->playerHealthBar) {
        state.SkipWithError("the demo scene lacks the dialogue box, the thought view or the bars");
        return;
    }
    int frames = 0;
    for (auto _ : state) {
        // The bars swing back and forth for as long as the benchmark runs.
        if (!player.IsRunning()) {
            target = target > 2 ? 1 : 4;
            player = bars->StartSequence(bars->playerHealthBar->AnimateFill(target, 5));
            enemy = bars->StartSequence(bars->enemyHealthBar->AnimateFill(5 - target, 5));
        }
        court.Step();
        ++frames;
    }
    if (!view) {
        state.SkipWithError("the thought view went away during the measured frames");
        return;
    }
    // What the last frame showed, so that a run can be checked for doing the work.
    state.counters["fill"] = bars->playerHealthBar->Fill();
    state.counters["drift"] = view->textModules[0]->GetObject()->WorldPosition().x;
    state.counters["frames"] = frames;
}
BENCHMARK(BM_CrossExaminationFrame)->Unit(benchmark::kMicrosecond);

// The button pressed: "Items" built from its template with the prompt's options, and its first
// frame, in which the clue tab opens with 100 entries.
void BM_PresentPromptOpensNotesWith100Clues(benchmark::State& state) {
    bench::DemoAtTitle court("trial");
    GameState& record = GameStateHandler::Live();
    auto* items = ItemLibrary::instance.Get();
    items->items.resize(std::max<size_t>(items->items.size(), 2));
    static const char* const icons[] = {"Badge",  "Diary", "Key",        "Knife", "Lantern",
                                        "Letter", "Map",   "Paintbrush", "Photo", "Vial"};
    for (auto& episode : items->items)
        for (int i = 0; i < CLUES; ++i) {
            Item item;
            item.name = "Clue " + std::to_string(i);
            item.displayName = "Clue number " + std::to_string(i);
            item.iconPath = std::string("Art/Evidence/") + icons[i % 10];
            episode.itemList.push_back(item);
        }
    record.unlockedClues.clear();
    for (int i = 0; i < CLUES; ++i)
        record.unlockedClues.push_back("Clue " + std::to_string(i));

    auto* prompt = court.loader->LoadGUIElement<PresentPrompt>(GUILoader::PRESENT_PROMPT);
    std::vector<script::Option> options(3);
    options[0].line.text = "Clue 7 | Clue 42";
    options[1].line.text = "Clue 3";
    options[2].line.text = "Anything";
    prompt->ResolveOptions(options, [](int) {});
    for (auto _ : state) {
        prompt->OpenEvidenceGUI();
        court.Step();
        state.PauseTiming();
        if (Object* notes = court.loader->GetGUIElement(GUILoader::ITEMS))
            Object::DestroyImmediate(notes);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PresentPromptOpensNotesWith100Clues)->Unit(benchmark::kMicrosecond);

} // namespace
