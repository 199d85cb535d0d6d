// Writing a save slot into the preference store: one ~50 KB JSON text, written through to disk
// (temporary file, fsync, rename, directory fsync). Target: under 5 ms per write.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/services/PreferenceStore.h"

namespace fs = std::filesystem;

namespace {

/// A text shaped like a save: JSON with many quotes to escape, about `size` bytes.
std::string SaveText(std::size_t size, int variant) {
    std::string text = "{\"lines\":[";
    for (int i = 0; text.size() < size; ++i)
        text += "{\"speaker\":\"Maid\",\"text\":\"Line " + std::to_string(i + variant) +
                " says \\\"objection\\\" again\",\"tags\":[\"shake\",\"skip\"]},";
    text += "{}]}";
    return text;
}

struct BenchDir {
    BenchDir() {
        std::string pattern = (fs::temp_directory_path() / "corvane-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~BenchDir() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

void FillSettings(corvane::PreferenceStore& store) {
    corvane::PreferenceStore::Batch batch(store);
    for (const char* key : {"Text Speed", "Text Size", "Master Vol", "Music Vol", "SFX Vol"})
        store.SetFloat(key, 0.75f);
    for (const char* key : {"Screen Mode", "Resolution", "Quality", "EP 0", "EP 1", "EP 2"})
        store.SetInt(key, 1);
    for (int i = 0; i < 40; ++i)
        store.SetText("InputSys - binding " + std::to_string(i), "<Keyboard>/space");
}

/// Arg: how many of the other nine slots already hold a save.
void SaveSlotWrite(benchmark::State& state) {
    BenchDir dir;
    corvane::PreferenceStore store(dir.path / "prefs.json");
    FillSettings(store);
    {
        corvane::PreferenceStore::Batch batch(store);
        for (int slot = 1; slot <= state.range(0); ++slot)
            store.SetText("Save " + std::to_string(slot), SaveText(50000, slot));
    }
    const std::string texts[2] = {SaveText(50000, 100), SaveText(50000, 200)};
    int which = 0;
    for (auto _ : state) {
        bool written = store.SetText("Save 0", texts[which]);
        benchmark::DoNotOptimize(written);
        which ^= 1;
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(texts[0].size()));
}
BENCHMARK(SaveSlotWrite)->Arg(0)->Arg(9)->Unit(benchmark::kMillisecond);

/// A small setting written through, the other slots full.
void SettingWrite(benchmark::State& state) {
    BenchDir dir;
    corvane::PreferenceStore store(dir.path / "prefs.json");
    FillSettings(store);
    {
        corvane::PreferenceStore::Batch batch(store);
        for (int slot = 0; slot < 10; ++slot)
            store.SetText("Save " + std::to_string(slot), SaveText(50000, slot));
    }
    float volume = 0.0f;
    for (auto _ : state) {
        bool written = store.SetFloat("Master Vol", volume);
        benchmark::DoNotOptimize(written);
        volume += 0.01f;
    }
}
BENCHMARK(SettingWrite)->Unit(benchmark::kMillisecond);

} // namespace
