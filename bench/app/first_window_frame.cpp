// From process start to the first frame on the screen of a window: the program starts, opens
// its window, reads the content, builds the scene and draws and presents the title's first
// frame, which it reports on its log ("the first frame is on the screen"). The iteration's time
// is from starting the process to reading that line (the target is under 250 ms); the run
// then ends after that one frame. Needs a display: run it under xvfb-run.

#include <benchmark/benchmark.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

void ProcessStartToFirstWindowFrame(benchmark::State& run) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        run.SkipWithError("no display: run the benchmark under xvfb-run");
        return;
    }
    const auto dir = std::filesystem::temp_directory_path() /
                     ("corvane-bench-window-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string prefs = (dir / "prefs.json").string();
    double slowest = 0;
    for (auto _ : run) {
        std::filesystem::remove(prefs);
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) {
            run.SkipWithError("no pipe");
            break;
        }
        const auto started = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
            ::dup2(pipeEnds[1], 2);
            ::close(pipeEnds[0]);
            ::close(pipeEnds[1]);
            if (!::freopen("/dev/null", "w", stdout))
                ::_exit(126);
            ::execl(CORVANE_BINARY, CORVANE_BINARY, "--frames", "1", "--prefs", prefs.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipeEnds[1]);
        FILE* log = ::fdopen(pipeEnds[0], "r");
        char line[1024];
        double shown = -1;
        while (log && std::fgets(line, sizeof line, log))
            if (shown < 0 &&
                std::string(line).find("the first frame is on the screen") != std::string::npos)
                shown = std::chrono::duration<double>(std::chrono::steady_clock::now() - started)
                            .count();
        if (log)
            std::fclose(log);
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0 || shown < 0) {
            run.SkipWithError("corvane failed or showed no frame");
            break;
        }
        run.SetIterationTime(shown);
        slowest = std::max(slowest, shown);
    }
    run.counters["slowest_ms"] = slowest * 1000.0;
    std::filesystem::remove_all(dir);
}
BENCHMARK(ProcessStartToFirstWindowFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace
