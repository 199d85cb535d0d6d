// The whole first episode played by the automated playthrough, headless and in fast mode, with a
// screenshot every 100 frames and fresh preferences: the run's peak resident memory
// ("peak_MiB"; the target is under 200). Every screenshot draws the frame it is of, so the
// images of every scene and the clips' pictures pass through the texture cache and the video
// decoder as they do in a window, while the frames between are not drawn.

#include "HeadlessRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace corvane;

// The automated playthrough of episode 1 ends at frame 10232; the screenshots asked for after
// its end are reported and not taken.
constexpr int LAST_FRAME = 10300;
constexpr int EVERY = 100;

void ScreenshotEvery100FramesThroughEpisodeOne(benchmark::State& run) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("corvane-bench-shots-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string prefs = (dir / "prefs.json").string();
    const std::string transcript = (dir / "walk.jsonl").string();
    std::vector<std::string> args = {CORVANE_BINARY, "--headless", "--auto",  "--fast",
                                     "--episode",    "1",          "--prefs", prefs,
                                     "--transcript", transcript};
    for (int frame = 0; frame <= LAST_FRAME; frame += EVERY) {
        args.emplace_back("--screenshot");
        args.push_back(std::to_string(frame) + ":" + (dir / "shot.png").string());
    }
    long peakKiB = 0;
    for (auto _ : run) {
        std::filesystem::remove(prefs);
        const bench::HeadlessRun ran = bench::RunHeadless(args);
        if (!ran.succeeded) {
            run.SkipWithError("corvane failed");
            break;
        }
        peakKiB = std::max(peakKiB, ran.peakKiB);
        const std::string last = bench::LastEvent(transcript);
        if (last.find("\"reason\":\"title\"") == std::string::npos) {
            run.SkipWithError("the run did not end at the title after the verdict");
            break;
        }
    }
    run.counters["peak_MiB"] = static_cast<double>(peakKiB) / 1024.0;
    std::filesystem::remove_all(dir);
}
BENCHMARK(ScreenshotEvery100FramesThroughEpisodeOne)->Unit(benchmark::kSecond)->Iterations(2);

} // namespace
