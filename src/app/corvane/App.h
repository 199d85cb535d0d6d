#pragma once
// The corvane program: its command line and the run loop that drives the engine, either in a
// window or headless (virtual clock, as fast as the machine goes).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace corvane::app {

/// Exit codes of the program.
enum ExitCode : int {
    EXIT_RAN = 0,     ///< ran to its end
    EXIT_USAGE = 2,   ///< the command line was wrong
    EXIT_CONTENT = 3, ///< authored content is faulty (file and place on standard error)
    EXIT_RUNTIME = 4, ///< an uncaught error ended the run (its message on standard error)
    EXIT_STALLED = 5, ///< an automated run waited with nothing happening (where, on standard error)
    // SIGINT and SIGTERM end a run cleanly with 128 + the signal: 130 and 143.
};

struct AppOptions {
    std::string content;
    bool headless = false;
    std::optional<int64_t> frames;
    std::optional<double> seconds;
    double dt = 1.0 / 60.0;
    std::optional<uint64_t> seed;
    std::optional<std::string> prefs;
    std::optional<std::string> log;
    std::vector<std::pair<int64_t, std::string>> screenshots; ///< frame and PNG file
    std::optional<std::string> inputs;                        ///< scripted input file (headless)
    int width = 1920, height = 1080;                          ///< headless screen size
    std::optional<std::string> transcript;                    ///< JSON Lines file, "-": stdout
    std::optional<int> episode;                               ///< start this episode at once
    std::optional<int> loadSlot;                              ///< resume this save slot at once
    std::vector<std::pair<int64_t, int>> saveAt;              ///< frame and slot to save into
    std::optional<std::string> dumpState;                     ///< live save text at exit
    std::optional<std::string> frameTimes;                    ///< each frame's work time, in ms
    std::optional<double> textureBudget;                      ///< MiB of sprite images kept
    bool autoPlay = false;                                    ///< the automated playthrough
    bool fast = false;                                        ///< ... in its fast mode
    std::optional<std::string> coverage;                      ///< script coverage file to write
    std::string choose = "cycle";                             ///< the automated default option walk
    std::optional<int> soak;                                  ///< cycles of the soak to play
};

/// Parses the command line. Returns the options, or an exit code when the program should stop
/// at once (help or version printed: 0; a usage error printed: 2).
std::variant<AppOptions, int> ParseCommandLine(int argc, char** argv);

/// Runs the game with the given options and returns the exit code.
int Run(const AppOptions& options);

#ifdef __EMSCRIPTEN__
/// Starts the run in the browser page and returns at once: the browser's animation callback
/// plays a frame each time (an automated run as many as fit in the callback). `ended` receives
/// the exit code when the run is over.
void StartInBrowser(const AppOptions& options, std::function<void(int)> ended);
#endif

} // namespace corvane::app
