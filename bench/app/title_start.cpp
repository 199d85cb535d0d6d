// From process start to the title screen's menu drawn, headless: the program starts, reads the
// content, builds the scene, applies the settings and runs the title's intro until the menu is
// up (the "title" event), then draws that frame and exits.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void ProcessStartToTitleDrawn(benchmark::State& run) {
    const auto dir = std::filesystem::temp_directory_path() / "corvane-bench-title";
    std::filesystem::create_directories(dir);
    const std::string transcript = (dir / "title.jsonl").string();
    // The menu comes up a quarter of a second of game time in (frame 18 at 60 frames a second).
    const std::string command = std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") +
                                CORVANE_BINARY + " --headless --frames 19 --prefs " +
                                (dir / "prefs.json").string() + " --transcript " + transcript +
                                " > /dev/null 2>&1";
    for (auto _ : run)
        if (std::system(command.c_str()) != 0)
            run.SkipWithError("corvane failed");
    std::ifstream in(transcript);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find("\"event\":\"title\"") == std::string::npos)
        run.SkipWithError("the title's menu did not come up within the frames run");
    std::filesystem::remove_all(dir);
}
BENCHMARK(ProcessStartToTitleDrawn)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
