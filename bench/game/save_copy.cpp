// The last valid save is a copy of the live record taken after every line, so the copy must stay
// far below a frame's budget even late in a long episode. Targets: a copy within 200 µs, and
// within 1.5 times the plain copy of the same record (PlainCopyFloor).

#include <string>

#include <benchmark/benchmark.h>

#include "game/state/GameState.h"

namespace {

using corvane::game::GameState;

// A late-episode record: `variables` script variables (two fifths text, two fifths numbers, one
// fifth flags), 200 evidence names and the seen topics of 50 locations.
GameState LateEpisodeRecord(int variables) {
    GameState state;
    state.currentNode = "Trial.CrossExamination.Statement4";
    state.currentProgram = 143;
    state.episodeNum = 2;
    state.location = "Courtroom Lobby";
    state.courtroom = 1;
    state.courtState = {"Confident", "Smug", corvane::game::CourtroomView::Witness, false, false};
    state.currentMusic = "Cross Examination";
    for (int i = 0; i < variables; ++i) {
        std::string name = "$variable_" + std::to_string(i);
        switch (i % 5) {
        case 0:
        case 1:
            state.SetValue(name, "answer text number " + std::to_string(i));
            break;
        case 2:
        case 3:
            state.SetValue(name, static_cast<float>(i) * 0.37f + 0.1f);
            break;
        default:
            state.SetValue(name, i % 2 == 0);
            break;
        }
    }
    for (int i = 0; i < 200; ++i) {
        std::string name = "Evidence Item " + std::to_string(i);
        if (i % 10 == 0) {
            state.unlockedSpells.push_back(name);
        } else if (i % 10 == 1) {
            state.unlockedProfiles.push_back(name);
        } else {
            state.unlockedClues.push_back(name);
        }
    }
    for (int location = 0; location < 50; ++location) {
        std::string place = "Location " + std::to_string(location);
        for (int topic = 0; topic < 8; ++topic) {
            state.MarkConvoSeen(place, "Occupant " + std::to_string(topic % 3),
                                "Topic " + std::to_string(topic));
        }
        state.MarkExamineSeen(place, "", "Examine " + std::to_string(location));
        state.OverrideOccupant(place, "Occupant 1", "Neutral");
    }
    return state;
}

void CopyOfTheLiveRecord(benchmark::State& run) {
    GameState live = LateEpisodeRecord(static_cast<int>(run.range(0)));
    run.counters["text bytes"] = static_cast<double>(live.ToJson().size());
    for (auto _ : run) {
        GameState copy = live.Copy();
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(CopyOfTheLiveRecord)->Arg(500)->Arg(1500)->Unit(benchmark::kMicrosecond);

// The steady state of the last valid save: the copy of the previous line is refreshed in place.
void CopyIntoThePreviousCopy(benchmark::State& run) {
    GameState live = LateEpisodeRecord(500);
    GameState lastValid = live.Copy();
    for (auto _ : run) {
        live.CopyInto(lastValid);
        benchmark::DoNotOptimize(lastValid);
    }
}
BENCHMARK(CopyIntoThePreviousCopy)->Unit(benchmark::kMicrosecond);

void WriteSaveText(benchmark::State& run) {
    GameState live = LateEpisodeRecord(500);
    std::string text;
    for (auto _ : run) {
        text.clear();
        live.WriteJson(text);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(WriteSaveText)->Unit(benchmark::kMicrosecond);

void ReadSaveText(benchmark::State& run) {
    std::string text = LateEpisodeRecord(500).ToJson();
    for (auto _ : run) {
        auto state = GameState::FromJson(text);
        benchmark::DoNotOptimize(state);
    }
}
BENCHMARK(ReadSaveText)->Unit(benchmark::kMicrosecond);

// What the same record costs to copy with its copy constructor alone, the floor of any copy.
void PlainCopyFloor(benchmark::State& run) {
    GameState live = LateEpisodeRecord(500);
    for (auto _ : run) {
        GameState copy = live;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(PlainCopyFloor)->Unit(benchmark::kMicrosecond);

} // namespace
