#include "app/corvane/App.h"

#include "engine/runtime/Engine.h"
#include "engine/services/ContentError.h"
#include "engine/services/Log.h"
#include "engine/services/Platform.h"
#include "engine/services/Random.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace corvane::app {

std::variant<AppOptions, int> ParseCommandLine(int argc, char** argv) {
    AppOptions options;
    options.content = CORVANE_DEFAULT_CONTENT;
    CLI::App cli{"Corvane: narrative investigation and courtroom games played in episodes.",
                 "corvane"};
    cli.set_version_flag("--version", std::string("corvane ") + CORVANE_VERSION);
    cli.add_option("--content", options.content, "content root to play (holds game.json)")
        ->check(CLI::ExistingDirectory);
    cli.add_flag("--headless", options.headless, "run without a window, on a virtual clock");
    cli.add_option("--frames", options.frames, "stop after this many frames")
        ->check(CLI::PositiveNumber);
    cli.add_option("--seconds", options.seconds, "stop after this many seconds of game time")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--dt", options.dt, "seconds per frame in headless runs (default 1/60)")
        ->check(CLI::Range(1e-4, 1.0));
    cli.add_option("--seed", options.seed, "seed of the random number generator");
    cli.add_option("--prefs", options.prefs, "preference file to use instead of the user's one");
    cli.add_option("--log", options.log, "also write the debug log to this file");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e) == 0 ? EXIT_RAN : EXIT_USAGE;
    }
    return options;
}

namespace {

bool LimitReached(const AppOptions& options, const Engine& engine, int64_t frames) {
    if (options.frames && frames >= *options.frames)
        return true;
    if (options.seconds && const_cast<Engine&>(engine).GetScene().Time() + 1e-9 >= *options.seconds)
        return true;
    return false;
}

} // namespace

int Run(const AppOptions& options) {
    if (options.log && !Log::OpenFile(*options.log)) {
        std::cerr << "corvane: cannot write the log file " << *options.log << "\n";
        return EXIT_USAGE;
    }
    if (!options.headless) {
        std::cerr << "corvane: this build has no window yet; run it with --headless\n";
        return EXIT_USAGE;
    }
    if (options.seed)
        Random::SetSeed(*options.seed);

    try {
        EngineOptions engineOptions;
        engineOptions.content = options.content;
        if (options.prefs)
            engineOptions.prefs = *options.prefs;
        Engine engine(engineOptions);
        engine.LoadMainScene();

        int64_t frames = 0;
        while (!LimitReached(options, engine, frames) && !Platform::QuitRequested()) {
            engine.Step(options.dt);
            ++frames;
        }
        return EXIT_RAN;
    } catch (const ContentError& e) {
        std::cerr << "corvane: content error: " << e.what() << "\n";
        Log::Error(std::string("content error: ") + e.what());
        return EXIT_CONTENT;
    } catch (const std::exception& e) {
        std::cerr << "corvane: " << e.what() << "\n";
        Log::Error(e.what());
        return EXIT_RUNTIME;
    }
}

} // namespace corvane::app
