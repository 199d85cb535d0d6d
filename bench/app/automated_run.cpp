// The automated playthrough of the first episode, headless and in fast mode, from the title to
// the title again after the verdict, as `corvane --headless --auto --fast --episode 1` runs it.
// Reports how many seconds of game time pass per second of wall time (the "game_per_wall"
// counter; the target is at least 1000) and the run's peak resident memory ("peak_MiB"; the
// target is under 150).

#include "HeadlessRun.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace corvane;

void AutomatedRunOfEpisodeOne(benchmark::State& run) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("corvane-bench-auto-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string transcript = (dir / "walk.jsonl").string();
    const std::string prefs = (dir / "prefs.json").string();
    double gameSeconds = 0, wallSeconds = 0;
    long peakKiB = 0;
    for (auto _ : run) {
        std::filesystem::remove(prefs);
        const auto started = std::chrono::steady_clock::now();
        const bench::HeadlessRun ran =
            bench::RunHeadless({CORVANE_BINARY, "--headless", "--auto", "--fast", "--episode", "1",
                                "--prefs", prefs, "--transcript", transcript});
        if (!ran.succeeded) {
            run.SkipWithError("corvane failed");
            break;
        }
        wallSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        peakKiB = std::max(peakKiB, ran.peakKiB);
        // The last event is the end of the run, stamped with the game time it reached.
        const nlohmann::json end =
            nlohmann::json::parse(bench::LastEvent(transcript), nullptr, false);
        if (!end.is_object() || end.value("event", "") != "end" ||
            end.value("reason", "") != "title") {
            run.SkipWithError("the run did not end at the title after the verdict");
            break;
        }
        gameSeconds += end.value("time", 0.0);
    }
    if (wallSeconds > 0)
        run.counters["game_per_wall"] = gameSeconds / wallSeconds;
    run.counters["peak_MiB"] = static_cast<double>(peakKiB) / 1024.0;
    std::filesystem::remove_all(dir);
}
BENCHMARK(AutomatedRunOfEpisodeOne)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
