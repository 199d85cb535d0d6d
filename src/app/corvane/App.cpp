#include "app/corvane/App.h"

#include "engine/backend/HeadlessBackend.h"
#include "engine/backend/SdlBackend.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/RectTransform.h"
#include "game/input/InputController.h"
#include "engine/input/InputScript.h"
#include "app/corvane/Transcript.h"
#include "engine/runtime/Engine.h"
#include "game/dialogue/AutomatedTester.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/gui/GUILoader.h"
#include "game/stage/EpisodeLibrary.h"
#include "game/state/GameStateHandler.h"
#include "game/state/SaveHandler.h"

#include <chrono>
#include <fstream>
#include <unistd.h>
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
    cli.add_option("--episode", options.episode, "start episode N at once (headless harness)")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--load-slot", options.loadSlot, "resume save slot N (0 to 9) at once")
        ->check(CLI::Range(0, 9));
    std::vector<std::string> saves;
    cli.add_option("--save-at", saves, "FRAME:SLOT: at that frame, save into the slot");
    cli.add_option("--dump-state", options.dumpState, "write the live save text to FILE at exit");
    cli.add_flag("--auto", options.autoPlay, "the automated playthrough answers every choice");
    cli.add_flag("--fast", options.fast, "with --auto: reveal and leave lines as fast as possible");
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
    for (const std::string& save : saves) {
        size_t colon = save.find(':');
        int64_t frame = -1;
        int slot = -1;
        try {
            if (colon != std::string::npos && colon > 0) {
                frame = std::stoll(save.substr(0, colon));
                slot = std::stoi(save.substr(colon + 1));
            }
        } catch (const std::exception&) {
        }
        if (frame < 0 || slot < 0 || slot > 9) {
            std::cerr << "--save-at: expected FRAME:SLOT with a slot from 0 to 9, got '" << save
                      << "'\n";
            return EXIT_USAGE;
        }
        options.saveAt.emplace_back(frame, slot);
    }
    if (options.episode && options.loadSlot) {
        std::cerr << "--episode and --load-slot: choose one\n";
        return EXIT_USAGE;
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
    // "click-object" steps name a GUI object by its path; they click the middle of its rectangle.
    backend->SetObjectLocator([](const std::string& path) -> std::optional<Vec2> {
        Engine* engine = Engine::Instance();
        Object* object = engine ? engine->GetScene().Find(path) : nullptr;
        auto* rect = object ? object->GetComponent<RectTransform>() : nullptr;
        Canvas* canvas = object ? object->GetComponentInParent<Canvas>() : nullptr;
        while (canvas && !canvas->IsRoot() && canvas->GetObject()->Parent())
            canvas = canvas->GetObject()->Parent()->GetComponentInParent<Canvas>();
        if (!rect || !canvas)
            return std::nullopt;
        Rect world = rect->WorldRect();
        return canvas->CanvasToScreen({world.x + world.width / 2, world.y + world.height / 2});
    });
    if (options.inputs)
        backend->LoadInputs(*options.inputs);
    return backend;
}

} // namespace

namespace {

// Why a run ended, as the transcript's "end" event tells it, and what a terminal is shown of it.
struct RunState : game::DialogueObserver {
    std::string endReason;
    int lines = 0;
    std::string node;
    void NodeStarted(const std::string& name) override { node = name; }
    void LineEnded(const script::Line&) override { ++lines; }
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
        // The scene's players and sounds talk to the backend until they are gone, so the scene
        // is taken down before the backend whatever way this function is left.
        struct SceneBeforeBackend {
            Engine& engine;
            ~SceneBeforeBackend() {
                engine.GetScene().Clear();
                engine.SetBackend(nullptr);
            }
        } sceneBeforeBackend{engine};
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
        game::AutomatedTester::ForceFlags(options.autoPlay, options.autoPlay && options.fast);
        engine.LoadMainScene();

        // A run that plays a game ends with its dialogue or when the game goes back to its title.
        const bool playsGame = options.episode || options.loadSlot;
        if (options.episode) {
            auto* library = game::EpisodeLibrary::instance.Get();
            std::string error = "the scene has no episode library";
            if (!library || !library->StartEpisode(*options.episode, &error))
                return fail(EXIT_CONTENT, "episode " + std::to_string(*options.episode) + ": " + error);
        }
        if (options.loadSlot) {
            auto* saves = game::SaveHandler::instance.Get();
            std::string error = "the scene has no save handler";
            if (!saves || !saves->LoadSlotAndResume(*options.loadSlot, &error))
                return fail(EXIT_RUNTIME, "slot " + std::to_string(*options.loadSlot) + ": " + error);
        }
        // A game started from the command line skips the title, as choosing it there would.
        if (playsGame)
            if (auto* loader = game::GUILoader::instance.Get())
                if (Object* title = loader->GetGUIElement(game::GUILoader::TITLE_SCREEN))
                    Object::Destroy(title);
        const int loadsAtStart = engine.SceneLoads();

        // One progress line on a terminal, cleared at the end and followed by a summary.
        const bool showProgress = options.headless && ::isatty(STDERR_FILENO);
        using Clock = std::chrono::steady_clock;
        const auto started = Clock::now();
        auto lastShown = started;
        auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - started).count(); };

        DrawList frame;
        int64_t frames = 0;
        while (state.endReason.empty()) {
            if (showProgress && Clock::now() - lastShown > std::chrono::milliseconds(200)) {
                lastShown = Clock::now();
                std::fprintf(stderr, "\r\033[K%d lines, node %s, %.1f s game time, %.1f s elapsed",
                             state.lines, state.node.empty() ? "-" : state.node.c_str(),
                             engine.GetScene().Time(), elapsed());
                std::fflush(stderr);
            }
            if (LimitReached(options, engine, frames) || Platform::QuitRequested() ||
                !backend->BeginFrame()) {
                state.endReason = "limit";
                break;
            }
            engine.Step(backend->Clock().deltaTime);
            for (auto& [at, slot] : options.saveAt)
                if (at == engine.GetScene().FrameCount())
                    if (auto* saves = game::SaveHandler::instance.Get()) {
                        if (!saves->SaveToSlot(slot) && transcript)
                            transcript->Write("error", {{"message", "nothing to save into slot " +
                                                                        std::to_string(slot) +
                                                                        " yet: no line has been shown"}});
                    }
            frame.Clear();
            engine.Record(frame);
            backend->EndFrame(frame);
            ++frames;
            if (playsGame && engine.SceneLoads() != loadsAtStart && state.endReason.empty())
                state.endReason = "title";
            if (!playsGame && state.endReason == "complete")
                state.endReason.clear();
        }
        if (showProgress)
            std::fprintf(stderr, "\r\033[Kcorvane: %lld frames (%.1f s game time) in %.1f s: %d lines, "
                                 "ended by %s\n",
                         static_cast<long long>(frames), engine.GetScene().Time(), elapsed(),
                         state.lines, state.endReason.c_str());
        if (options.dumpState) {
            std::ofstream out(*options.dumpState, std::ios::binary | std::ios::trunc);
            if (auto* handler = game::GameStateHandler::instance.Get())
                out << handler->gameState.ToJson();
            if (!out)
                return fail(EXIT_RUNTIME, "cannot write the state to " + *options.dumpState);
        }
        engine.GetScene().Clear();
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
