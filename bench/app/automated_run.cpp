// The automated playthrough of the first episode, headless and in fast mode, from the title to
// the title again after the verdict, as `corvane --headless --auto --fast --episode 1` runs it.
// Reports how many seconds of game time pass per second of wall time (the "game_per_wall"
// counter; the target is at least 1000) and the run's peak resident memory ("peak_MiB"; the
// target is under 150).
//
// Each whole run is paired with a run of the same command that stops after its first frame:
// its wall time is the cost of starting (the process, the scene, the episode) and ending
// ("start_ms", the median), and the rest of a whole run, spread over its frames, is the cost of
// a frame of game logic ("frame_us", from the medians). The machine's speed drifts, so the two
// kinds of run alternate.

#include "HeadlessRun.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace corvane;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void AutomatedRunOfEpisodeOne(benchmark::State& run) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("corvane-bench-auto-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string transcript = (dir / "walk.jsonl").string();
    const std::string prefs = (dir / "prefs.json").string();
    const std::vector<std::string> command = {CORVANE_BINARY, "--headless", "--auto",  "--fast",
                                              "--episode",    "1",          "--prefs", prefs,
                                              "--transcript", transcript};
    // Fresh preferences each time, as on a machine where the game has never run.
    auto timed = [&](std::vector<std::string> args, bench::HeadlessRun* ran) {
        std::filesystem::remove(prefs);
        const auto started = std::chrono::steady_clock::now();
        *ran = bench::RunHeadless(args);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    double gameSeconds = 0, wallSeconds = 0;
    long peakKiB = 0;
    double frames = 0;
    std::vector<double> whole, started;
    for (auto _ : run) {
        bench::HeadlessRun ran;
        const double wall = timed(command, &ran);
        if (!ran.succeeded) {
            run.SkipWithError("corvane failed");
            break;
        }
        wallSeconds += wall;
        whole.push_back(wall);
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
        frames = end.value("frame", 0.0);

        run.PauseTiming();
        std::vector<std::string> first = command;
        first.insert(first.end(), {"--frames", "1"});
        bench::HeadlessRun one;
        const double startWall = timed(first, &one);
        run.ResumeTiming();
        if (!one.succeeded) {
            run.SkipWithError("corvane failed in a one-frame run");
            break;
        }
        started.push_back(startWall);
    }
    if (wallSeconds > 0)
        run.counters["game_per_wall"] = gameSeconds / wallSeconds;
    run.counters["peak_MiB"] = static_cast<double>(peakKiB) / 1024.0;
    run.counters["start_ms"] = Median(started) * 1000.0;
    if (frames > 1)
        run.counters["frame_us"] = (Median(whole) - Median(started)) / (frames - 1) * 1e6;
    std::filesystem::remove_all(dir);
}
BENCHMARK(AutomatedRunOfEpisodeOne)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
