#include "app/corvane/App.h"

#include "engine/backend/HeadlessBackend.h"
#include "engine/backend/SdlBackend.h"
#include "game/input/InputController.h"
#include "engine/input/InputScript.h"
#include "app/corvane/Transcript.h"
#include "engine/runtime/Engine.h"
#include "game/dialogue/DialogueRunner.h"
#include "engine/services/ContentError.h"
#include "engine/services/Log.h"
#include "engine/services/Platform.h"
#include "engine/services/Random.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <sstream>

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
    std::vector<std::string> shots;
    cli.add_option("--screenshot", shots, "FRAME:FILE.png: write what frame FRAME looks like")
        ->allow_extra_args(false);
    cli.add_option("--inputs", options.inputs, "scripted input file for headless runs")
        ->check(CLI::ExistingFile);
    cli.add_option("--transcript", options.transcript,
                   "write the events of the run as JSON Lines to FILE (- for standard output)");
    std::string size;
    cli.add_option("--size", size, "WIDTHxHEIGHT of the headless screen (default 1920x1080)");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e) == 0 ? EXIT_RAN : EXIT_USAGE;
    }
    for (const std::string& shot : shots) {
        size_t colon = shot.find(':');
        int64_t frame = -1;
        try {
            if (colon != std::string::npos && colon > 0)
                frame = std::stoll(shot.substr(0, colon));
        } catch (const std::exception&) {
        }
        if (frame < 0 || colon + 1 >= shot.size()) {
            std::cerr << "--screenshot: expected FRAME:FILE.png, got '" << shot << "'\n";
            return EXIT_USAGE;
        }
        options.screenshots.emplace_back(frame, shot.substr(colon + 1));
    }
    if (!size.empty()) {
        int w = 0, h = 0;
        char x = 0;
        std::istringstream in(size);
        if (!(in >> w >> x >> h) || x != 'x' || w < 16 || h < 16 || !in.eof()) {
            std::cerr << "--size: expected WIDTHxHEIGHT such as 1280x720, got '" << size << "'\n";
            return EXIT_USAGE;
        }
        options.width = w;
        options.height = h;
    }
    if (options.inputs && !options.headless) {
        std::cerr << "--inputs: scripted input needs --headless\n";
        return EXIT_USAGE;
    }
    return options;
}

namespace {

bool LimitReached(const AppOptions& options, Engine& engine, int64_t frames) {
    if (options.frames && frames >= *options.frames)
        return true;
    if (options.seconds && engine.GetScene().Time() + 1e-9 >= *options.seconds)
        return true;
    return false;
}

std::unique_ptr<Backend> MakeBackend(const AppOptions& options, const std::string& title) {
    if (!options.headless) {
        SdlOptions window;
        window.title = title;
        return std::make_unique<SdlBackend>(window);
    }
    HeadlessOptions headless;
    headless.width = options.width;
    headless.height = options.height;
    headless.deltaTime = options.dt;
    auto backend = std::make_unique<HeadlessBackend>(headless);
    if (options.inputs)
        backend->LoadInputs(*options.inputs);
    return backend;
}

} // namespace

namespace {

// Why a run ended, as the transcript's "end" event tells it.
struct RunState : game::DialogueObserver {
    std::string endReason;
    void DialogueCompleted() override {
        if (endReason.empty())
            endReason = "complete";
    }
    void DialogueFailed(const std::string&) override { endReason = "error"; }
};

} // namespace

int Run(const AppOptions& options) {
    if (options.log && !Log::OpenFile(*options.log)) {
        std::cerr << "corvane: cannot write the log file " << *options.log << "\n";
        return EXIT_USAGE;
    }
    if (options.seed)
        Random::SetSeed(*options.seed);

    std::unique_ptr<Transcript> transcript;
    auto fail = [&](int code, const std::string& message) {
        std::cerr << "corvane: " << message << "\n";
        Log::Error(message);
        if (transcript) {
            transcript->Write("error", {{"message", message}});
            transcript->Write("end", {{"reason", "error"}});
        }
        return code;
    };

    try {
        if (options.transcript)
            transcript = std::make_unique<Transcript>(*options.transcript);
        EngineOptions engineOptions;
        engineOptions.content = options.content;
        if (options.prefs)
            engineOptions.prefs = *options.prefs;
        Engine engine(engineOptions);
        Tallowmere::RebindableKeys::InputController::SetPreferenceStore(&engine.Prefs());
        std::string title = engine.Content().Game().value("title", std::string("Corvane"));
        std::unique_ptr<Backend> backend;
        try {
            backend = MakeBackend(options, title);
        } catch (const BackendError& e) {
            std::cerr << "corvane: " << e.what() << "\n";
            return EXIT_USAGE;
        }
        engine.SetBackend(backend.get());
        for (auto& [frame, file] : options.screenshots)
            backend->RequestScreenshot(frame, file);

        RunState state;
        if (transcript)
            transcript->SetClock([&engine] { return engine.GetScene().FrameCount(); },
                                 [&engine] { return engine.GetScene().Time(); });
        engine.onSceneLoaded = [&] {
            if (auto* runner = game::DialogueRunner::instance.Get()) {
                runner->AddObserver(&state);
                if (transcript)
                    runner->AddObserver(transcript.get());
            }
        };
        engine.LoadMainScene();

        // A run that plays a game ends with its dialogue or when the game goes back to its title.
        const bool playsGame = false;
        const int loadsAtStart = engine.SceneLoads();

        DrawList frame;
        int64_t frames = 0;
        while (state.endReason.empty()) {
            if (LimitReached(options, engine, frames) || Platform::QuitRequested() ||
                !backend->BeginFrame()) {
                state.endReason = "limit";
                break;
            }
            engine.Step(backend->Clock().deltaTime);
            frame.Clear();
            engine.Record(frame);
            backend->EndFrame(frame);
            ++frames;
            if (playsGame && engine.SceneLoads() != loadsAtStart && state.endReason.empty())
                state.endReason = "title";
            if (!playsGame && state.endReason == "complete")
                state.endReason.clear();
        }
        if (transcript)
            transcript->Write("end", {{"reason", state.endReason}});
        return state.endReason == "error" ? EXIT_RUNTIME : EXIT_RAN;
    } catch (const InputScriptError& e) {
        return fail(EXIT_USAGE, e.what());
    } catch (const ContentError& e) {
        return fail(EXIT_CONTENT, std::string("content error: ") + e.what());
    } catch (const std::exception& e) {
        return fail(EXIT_RUNTIME, e.what());
    }
}

} // namespace corvane::app
