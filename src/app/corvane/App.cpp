#include "app/corvane/App.h"

#include "app/corvane/Coverage.h"
#include "app/corvane/FrontEndShortcut.h"
#include "app/corvane/Soak.h"
#include "app/corvane/Transcript.h"
#include "engine/backend/HeadlessBackend.h"
#include "engine/backend/SdlBackend.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/RectTransform.h"
#include "engine/input/InputScript.h"
#include "engine/runtime/Engine.h"
#include "game/dialogue/AutomatedTester.h"
#include "game/dialogue/Axiom.h"
#include "game/dialogue/DialogueGUI.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/input/InputController.h"
#include "game/state/GameStateHandler.h"
#include "game/state/SaveHandler.h"

#include "engine/core/Strings.h"
#include "engine/services/ContentError.h"
#ifndef __EMSCRIPTEN__
#include "engine/services/FFmpegLibraries.h"
#endif
#include "engine/services/Log.h"
#include "engine/services/Platform.h"
#include "engine/services/Random.h"
#include "game/GameEvents.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <coroutine>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <signal.h>
#include <unistd.h>
#include <utility>

#include <CLI/CLI.hpp>

#include <iomanip>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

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
        ->check(CLI::Validator(
            [](const std::string& text) {
                int64_t n = 0;
                return CLI::detail::lexical_cast(text, n) && n > 0
                           ? std::string()
                           : "--frames: expected a whole number of frames, 1 or more, got '" +
                                 text + "'";
            },
            "N"));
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
    cli.add_option("--texture-budget", options.textureBudget,
                   "MiB of sprite images kept between frames (default 96)")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--frame-times", options.frameTimes,
                   "write each frame's work time (milliseconds, one line a frame) to FILE");
    cli.add_flag("--auto", options.autoPlay, "the automated playthrough answers every choice");
    cli.add_flag("--fast", options.fast, "with --auto: reveal and leave lines as fast as possible");
    cli.add_option("--coverage", options.coverage,
                   "write which nodes, lines and options the run reached to FILE");
    cli.add_option("--choose", options.choose,
                   "with --auto: how the default option walk and the yes/no questions choose "
                   "(cycle, first, last, random)")
        ->check(CLI::IsMember({"cycle", "first", "last", "random"}));
    cli.add_option("--soak", options.soak,
                   "with --auto: play the episode N times from the title through the restore "
                   "and back, writing the resident memory after each")
        ->check(CLI::PositiveNumber);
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
        if (colon == std::string::npos ||
            !ParseNumber(std::string_view(shot).substr(0, colon), frame) || frame < 0 ||
            colon + 1 >= shot.size()) {
            std::cerr << "--screenshot: expected FRAME:FILE.png, got '" << shot << "'\n";
            return EXIT_USAGE;
        }
        std::string extension = std::filesystem::path(shot.substr(colon + 1)).extension().string();
        for (char& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (extension != ".png" && extension != ".jpg" && extension != ".jpeg") {
            std::cerr << "--screenshot: the file must end in .png, .jpg or .jpeg, got '" << shot
                      << "'\n";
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
        if (colon == std::string::npos ||
            !ParseNumber(std::string_view(save).substr(0, colon), frame) ||
            !ParseNumber(std::string_view(save).substr(colon + 1), slot) || frame < 0 || slot < 0 ||
            slot > 9) {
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
    if (options.fast && !options.autoPlay) {
        std::cerr << "--fast: hurries the automated playthrough, so it needs --auto\n";
        return EXIT_USAGE;
    }
    if (options.soak && !options.autoPlay) {
        std::cerr << "--soak: the automated playthrough plays the cycles, so it needs --auto\n";
        return EXIT_USAGE;
    }
    if (options.soak && options.loadSlot) {
        std::cerr << "--soak and --load-slot: the soak saves and loads by itself; --episode "
                     "chooses what it plays\n";
        return EXIT_USAGE;
    }
    if (options.inputs && !options.headless) {
        std::cerr << "--inputs: scripted input needs --headless\n";
        return EXIT_USAGE;
    }
    return options;
}

namespace {

#ifdef __EMSCRIPTEN__
// Whether the frame being played is the one the browser shows (see StartInBrowser).
bool drawBrowserFrame = true;
#endif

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
#ifdef __EMSCRIPTEN__
        // An automated run in the page keeps the virtual clock of a headless one, so that it
        // plays the same frames whatever the browser's pace.
        if (options.autoPlay)
            window.fixedStep = options.dt;
        window.drawFrame = [] { return drawBrowserFrame; };
#endif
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

// The signal that asked the run to stop (0: none). A handler may only set a flag; the run loop
// ends the run after the frame it is in, as a quit request would.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void OnStopSignal(int signal) {
    stopSignal = signal;
}

// SIGINT and SIGTERM end the run cleanly while it lives; a second one acts as it normally would,
// so a run stuck outside its loop can still be stopped. Installed before anything starts SDL,
// which leaves handlers that are already there alone.
class StopSignals {
public:
    StopSignals() {
        stopSignal = 0;
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(SIGINT, &action, &previousInt_);
        sigaction(SIGTERM, &action, &previousTerm_);
    }
    ~StopSignals() {
        sigaction(SIGINT, &previousInt_, nullptr);
        sigaction(SIGTERM, &previousTerm_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
};

// How long an automated run may go without any event before it is called stalled.
constexpr double STALL_SECONDS = 60.0;

// Why a run ended, as the transcript's "end" event tells it, what a terminal is shown of it, and
// what the dialogue last did, so that a run that stalls can say where it waits.
struct RunState : game::DialogueObserver {
    std::function<double()> now = [] { return 0.0; };
    std::string endReason;
    int lines = 0;
    std::string node;
    double lastActivity = 0;
    enum class Waiting { Nothing, Line, Choice, Command, Next } waiting = Waiting::Nothing;
    std::string lineId, lineText;
    size_t optionCount = 0;
    std::string command;
    std::set<std::string> openViews;

    void Active() { lastActivity = now(); }
    void NodeStarted(const std::string& name) override {
        node = name;
        waiting = Waiting::Next;
        Active();
    }
    void LineStarted(const script::Line& line) override {
        waiting = Waiting::Line;
        lineId = line.id;
        lineText = line.text;
        Active();
    }
    void LineEnded(const script::Line&) override {
        ++lines;
        waiting = Waiting::Next;
        Active();
    }
    void OptionsOffered(const std::vector<script::Option>& options) override {
        waiting = Waiting::Choice;
        optionCount = options.size();
        Active();
    }
    void OptionChosen(const script::Option&) override {
        waiting = Waiting::Next;
        Active();
    }
    void CommandRun(const std::vector<std::string>& words) override {
        waiting = Waiting::Command;
        command.clear();
        for (const std::string& word : words)
            command += (command.empty() ? "" : " ") + word;
        Active();
    }
    void DialogueCompleted() override {
        if (endReason.empty())
            endReason = "complete";
    }
    void DialogueFailed(const std::string&) override { endReason = "error"; }
    void GameEvent(std::string_view kind, const nlohmann::json& fields) {
        if (kind == "gui-open" && fields.contains("name"))
            openViews.insert(fields["name"].get<std::string>());
        else if (kind == "gui-close" && fields.contains("name"))
            openViews.erase(fields["name"].get<std::string>());
        Active();
    }

    // Where a run that stopped moving waits: the node, the line, choice or command, the views.
    std::string WhereItWaits() const {
        std::string text =
            "nothing happened for " + std::to_string(int(STALL_SECONDS)) + " s of game time; ";
        if (node.empty())
            text += "no dialogue has started";
        else
            text += "in node " + node;
        switch (waiting) {
        case Waiting::Nothing:
            break;
        case Waiting::Line:
            text += ", waiting on the line " +
                    (lineId.empty() ? std::string("without id") : lineId) + " \"" + lineText + "\"";
            break;
        case Waiting::Choice:
            text += ", waiting for a choice among " + std::to_string(optionCount) + " options";
            break;
        case Waiting::Command:
            text += ", waiting on the command <<" + command + ">>";
            break;
        case Waiting::Next:
            text += ", waiting after its last line for what comes next";
            break;
        }
        if (openViews.empty()) {
            text += "; no view is open";
        } else {
            text += "; open views:";
            for (const std::string& view : openViews)
                text += " " + view;
        }
        return text;
    }
};

// The soak plays the first episode of the game proper (0 is the debug episode) unless --episode
// names one, and saves into the first slot.
constexpr int SOAK_EPISODE = 1;
constexpr int SOAK_SLOT = 0;

// A preference store in a fresh folder of its own, removed with the folder when the run ends.
class SoakStore {
public:
    SoakStore() {
        std::string folder =
            (std::filesystem::temp_directory_path() / "corvane-soak-XXXXXX").string();
        if (!::mkdtemp(folder.data()))
            throw std::runtime_error("--soak: cannot make a folder for its preference store in " +
                                     std::filesystem::temp_directory_path().string() + ": " +
                                     std::strerror(errno));
        folder_ = folder;
    }
    ~SoakStore() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    SoakStore(const SoakStore&) = delete;
    SoakStore& operator=(const SoakStore&) = delete;
    std::string Prefs() const { return (folder_ / "prefs.json").string(); }

private:
    std::filesystem::path folder_;
};

} // namespace

namespace {

// A run of the game as a coroutine that stops after every frame: the caller's loop resumes it
// frame by frame until it ends with the exit code. The desktop resumes it at once each time; the
// web player resumes it from the browser's animation callback, so the page never blocks. The
// coroutine's frame holds all the run's state between frames.
class RunFrames {
public:
    struct promise_type {
        int code = EXIT_RAN;
        std::exception_ptr error;
        RunFrames get_return_object() {
            return RunFrames(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_value(int exitCode) { code = exitCode; }
        void unhandled_exception() { error = std::current_exception(); }
    };

    explicit RunFrames(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
    RunFrames(RunFrames&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    RunFrames& operator=(RunFrames&&) = delete;
    ~RunFrames() {
        if (handle_)
            handle_.destroy();
    }

    /// Runs the next frame (the first call starts the run). \returns false once the run ended.
    bool Resume() {
        if (!handle_ || handle_.done())
            return false;
        handle_.resume();
        if (!handle_.done())
            return true;
        if (handle_.promise().error)
            std::rethrow_exception(std::exchange(handle_.promise().error, nullptr));
        return false;
    }
    /// The exit code of a run that ended.
    int Code() const { return handle_ ? handle_.promise().code : EXIT_RUNTIME; }

private:
    std::coroutine_handle<promise_type> handle_;
};

RunFrames PlayFrames(AppOptions options) {
    if (options.log && !Log::OpenFile(*options.log))
        co_return EXIT_USAGE; // the reason is on standard error
    if (options.seed)
        Random::SetSeed(*options.seed);

    StopSignals stopSignals;
    std::unique_ptr<Transcript> transcript;
    std::unique_ptr<CoverageRecorder> coverage;
    auto writeCoverage = [&] {
        std::string error;
        if (coverage && !coverage->Write(&error))
            std::cerr << "corvane: " << error << "\n";
        coverage.reset();
    };
    // The log line goes to standard error (and the log file); one line, not one per channel.
    auto fail = [&](int code, const std::string& message) {
        Log::ClearStatus();
        Log::Error(message);
        writeCoverage();
        if (transcript) {
            transcript->Write("error", {{"message", message}});
            transcript->Write("end", {{"reason", "error"}});
        }
        return code;
    };

    if (options.transcript) {
        try {
            transcript = std::make_unique<Transcript>(*options.transcript);
        } catch (const std::exception& e) {
            Log::Error(e.what());
            co_return EXIT_USAGE;
        }
    }
    try {
        EngineOptions engineOptions;
        engineOptions.content = options.content;
        if (options.prefs)
            engineOptions.prefs = *options.prefs;
        // A soak saves again and again; unless told which store to use, it keeps the player's
        // saves out of it with a store of its own, gone with the run.
        std::optional<SoakStore> soakStore;
        if (options.soak && !options.prefs) {
            soakStore.emplace();
            engineOptions.prefs = soakStore->Prefs();
        }
        Engine engine(engineOptions);
        Tallowmere::RebindableKeys::InputController::SetPreferenceStore(&engine.Prefs());
        if (options.coverage)
            coverage = std::make_unique<CoverageRecorder>(*options.coverage, engine.Content().Id(),
                                                          ScriptsFingerprint(options.content));
        std::string title = engine.Content().Game().value("title", std::string("Corvane"));
        std::unique_ptr<Backend> backend;
        try {
            backend = MakeBackend(options, title);
        } catch (const BackendError& e) {
            // No window to open is the machine's state, not a fault of the command line.
            co_return fail(EXIT_RUNTIME, e.what());
        }
        engine.SetBackend(backend.get());
        if (options.textureBudget)
            backend->SetTextureBudget(static_cast<std::size_t>(*options.textureBudget * 1048576.0));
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

        // Content faults met while playing are reported and played around; those met while
        // loading (above, and in LoadMainScene below) end the run with exit code 3.
        auto reportWhilePlaying = [](const ContentError& error) {
            game::GameEvents::ContentFault(error.what(),
                                           std::string("content error: ") + error.what());
        };
        RunState state;
        state.now = [&engine] { return engine.GetScene().Time(); };
        struct Listening {
            int id;
            ~Listening() { game::GameEvents::RemoveListener(id); }
        } listening{game::GameEvents::AddListener(
            [&state](std::string_view kind, const nlohmann::json& fields) {
                state.GameEvent(kind, fields);
            })};
        if (transcript)
            transcript->SetClock([&engine] { return engine.GetScene().FrameCount(); },
                                 [&engine] { return engine.GetScene().Time(); });
        // The clock reads the engine; an error that leaves this block is written after the
        // engine is gone, so the clock keeps the last frame and time it read.
        struct FreezeClockBeforeEngine {
            Transcript* transcript;
            ~FreezeClockBeforeEngine() {
                if (transcript)
                    transcript->FreezeClock();
            }
        } freezeClock{transcript.get()};
        engine.onSceneLoaded = [&] {
            if (auto* runner = game::DialogueRunner::instance.Get()) {
                runner->AddObserver(&state);
                if (transcript)
                    runner->AddObserver(transcript.get());
                if (coverage)
                    runner->AddObserver(coverage.get());
            }
        };
        game::AutomatedTester::ForceFlags(options.autoPlay, options.autoPlay && options.fast);
        game::AutomatedTester::choosePolicy =
            game::AutomatedTester::ParseChoosePolicy(options.choose);
        engine.LoadMainScene();
        engine.GetScene().onContentError = reportWhilePlaying;

        // A run that plays a game ends with its dialogue or when the game goes back to its title.
        const bool playsGame = !options.soak && (options.episode || options.loadSlot);
        FrontEndShortcut shortcut;
        std::optional<Soak> soak;
        if (options.soak) {
            soak.emplace(*options.soak, options.episode.value_or(SOAK_EPISODE), SOAK_SLOT);
            soak->onCycleEnded = [&](int cycle, size_t resident) {
                if (transcript)
                    transcript->Write("soak", {{"cycle", cycle}, {"rss", resident}});
                Log::Info("soak cycle " + std::to_string(cycle) + ": resident memory " +
                          std::to_string(resident / 1024) + " KiB");
            };
        }
        if (options.episode && !soak) {
            std::string error = shortcut.BeginNewGame(*options.episode);
            if (!error.empty())
                co_return fail(EXIT_CONTENT,
                               "episode " + std::to_string(*options.episode) + ": " + error);
        }
        if (options.loadSlot) {
            std::string error = shortcut.BeginLoad(*options.loadSlot);
            if (!error.empty())
                co_return fail(EXIT_RUNTIME,
                               "slot " + std::to_string(*options.loadSlot) + ": " + error);
        }
        const int loadsAtStart = engine.SceneLoads();

        // One progress line on a terminal, cleared at the end and followed by a summary.
        const bool showProgress = options.headless && Log::OnTerminal();
        using Clock = std::chrono::steady_clock;
        const auto started = Clock::now();
        auto lastShown = started;
        auto elapsed = [&] {
            return std::chrono::duration<double>(Clock::now() - started).count();
        };

        // A frame's work is all it does but wait for the frame rate.
        std::ofstream frameTimes;
        if (options.frameTimes) {
            frameTimes.open(*options.frameTimes, std::ios::trunc);
            if (!frameTimes)
                co_return fail(EXIT_USAGE, "--frame-times: cannot write " + *options.frameTimes);
        }
        DrawList frame;
        int64_t frames = 0;
        std::string stalled; // where a stalled run waits
        while (state.endReason.empty()) {
            const auto frameStarted = Clock::now();
            if (showProgress && Clock::now() - lastShown > std::chrono::milliseconds(200)) {
                lastShown = Clock::now();
                char progress[320];
                std::snprintf(progress, sizeof progress,
                              "%d lines, node %s, %.1f s game time, %.1f s elapsed", state.lines,
                              state.node.empty() ? "-" : state.node.c_str(),
                              engine.GetScene().Time(), elapsed());
                Log::Status("run", progress);
            }
            if (stopSignal) {
                state.endReason = "signal";
                break;
            }
            // The player's own quit ("Quit" and "Yes", or the window closed) is no limit of the
            // run's; a transcript that ends there says so.
            if (Platform::QuitRequested()) {
                state.endReason = "quit";
                break;
            }
            if (LimitReached(options, engine, frames)) {
                state.endReason = "limit";
                break;
            }
            if (!backend->BeginFrame()) {
                state.endReason = "quit";
                break;
            }
            if (options.autoPlay &&
                engine.GetScene().Time() - state.lastActivity >= STALL_SECONDS) {
                stalled = "stalled: " + state.WhereItWaits();
                Log::Error(stalled);
                state.endReason = "stalled";
                break;
            }
            engine.Step(backend->Clock().deltaTime);
            if (std::string error = shortcut.AfterFrame(); !error.empty())
                co_return fail(EXIT_CONTENT, error);
            if (soak) {
                // The soak plays past the end of every episode; its own end is the run's.
                Soak::Frame seen{state.lines, state.endReason == "complete", engine.SceneLoads()};
                if (seen.dialogueCompleted)
                    state.endReason.clear();
                if (std::string error = soak->AfterFrame(seen, shortcut); !error.empty())
                    co_return fail(EXIT_RUNTIME, error);
                if (soak->Finished())
                    state.endReason = "complete";
            }
            for (auto& [at, slot] : options.saveAt)
                if (at == engine.GetScene().FrameCount())
                    if (auto* saves = game::SaveHandler::instance.Get()) {
                        if (!saves->SaveToSlot(slot) && transcript)
                            transcript->Write(
                                "error",
                                {{"message", "nothing to save into slot " + std::to_string(slot) +
                                                 " yet: no line has been shown"}});
                    }
            frame.Clear();
            if (backend->DrawsFrame())
                engine.Record(frame);
            else
                engine.SkipDrawing();
            backend->EndFrame(frame);
#ifndef __EMSCRIPTEN__
            // Sound and clips decode through FFmpeg, whose libraries open beside the run once
            // its first frame is out (a sound or clip asked for sooner waits for them): opened
            // before it, they held up the window and the scene being built. A run that draws
            // nothing more and plays no sound only times its clips and reads its music's
            // lengths, mostly without FFmpeg; a file that needs it opens the libraries then.
            if (frames == 0 && (backend->DrawsLater() || backend->Audio().RealTime()))
                FFmpegLibraries::StartLoading();
#endif
            if (frameTimes.is_open()) {
                const double work =
                    std::chrono::duration<double>(Clock::now() - frameStarted).count() -
                    backend->LastWait();
                frameTimes << std::fixed << std::setprecision(3) << work * 1000.0 << '\n';
            }
            ++frames;
            if (playsGame && engine.SceneLoads() != loadsAtStart && state.endReason.empty())
                state.endReason = "title";
            if (!playsGame && !soak && state.endReason == "complete")
                state.endReason.clear();
            co_await std::suspend_always{};
        }
        Log::ClearStatus();
        if (showProgress)
            std::fprintf(stderr,
                         "corvane: %lld frames (%.1f s game time) in %.1f s: %d lines, "
                         "ended by %s\n",
                         static_cast<long long>(frames), engine.GetScene().Time(), elapsed(),
                         state.lines, state.endReason.c_str());
        if (options.dumpState) {
            std::ofstream out(*options.dumpState, std::ios::binary | std::ios::trunc);
            if (auto* handler = game::GameStateHandler::instance.Get())
                out << handler->gameState.ToJson();
            if (!out)
                co_return fail(EXIT_RUNTIME, "cannot write the state to " + *options.dumpState);
        }
        for (auto& [at, file] : options.screenshots)
            if (at > engine.GetScene().FrameCount())
                Log::Warn("--screenshot " + std::to_string(at) + ":" + file +
                          ": the run ended at frame " +
                          std::to_string(engine.GetScene().FrameCount()) + ", before that frame");
        engine.GetScene().Clear();
        writeCoverage();
        // Taking the scene down closes its views; the error goes after that, next to the end.
        if (transcript && !stalled.empty())
            transcript->Write("error", {{"message", stalled}});
        if (transcript)
            transcript->Write("end", {{"reason", state.endReason}});
        if (state.endReason == "signal")
            co_return 128 + int(stopSignal);
        if (state.endReason == "stalled")
            co_return EXIT_STALLED;
        co_return state.endReason == "error" ? EXIT_RUNTIME : EXIT_RAN;
    } catch (const InputScriptError& e) {
        co_return fail(EXIT_USAGE, e.what());
    } catch (const ContentError& e) {
        co_return fail(EXIT_CONTENT, std::string("content error: ") + e.what());
    } catch (const std::bad_alloc&) {
        co_return fail(EXIT_RUNTIME, "out of memory");
    } catch (const std::exception& e) {
        co_return fail(EXIT_RUNTIME, e.what());
    }
}

} // namespace

int Run(const AppOptions& options) {
    RunFrames run = PlayFrames(options);
    while (run.Resume()) {
    }
    return run.Code();
}

#ifdef __EMSCRIPTEN__
void StartInBrowser(const AppOptions& options, std::function<void(int)> ended) {
    // Lives as long as the page: the browser calls back into it every frame.
    struct Browser {
        RunFrames run;
        std::function<void(int)> ended;
        // The automated run's fast mode plays as many frames as fit in the browser's frame; at
        // its reading pace it plays one a frame, as a person's run does.
        bool batch;
        // The page's "hold" option: the run stops being resumed after this many frames, its
        // last frame (and any clip over it) left on show for a look at the page.
        int64_t holdAt = -1;
        bool held = false;
        // What the page reports at the end: frames played and drawn, browser frames, and the
        // milliseconds spent in frames drawn and not drawn.
        int64_t played = 0, drawn = 0, browserFrames = 0;
        double undrawnMs = 0, drawnMs = 0;
    };
    static Browser* browser = nullptr;
    browser = new Browser{PlayFrames(options), std::move(ended), options.autoPlay && options.fast};
    browser->holdAt =
        int64_t(EM_ASM_DOUBLE({ return Module.corvaneHoldAt >= 0 ? Module.corvaneHoldAt : -1; }));
    emscripten_set_main_loop(
        [] {
            using Clock = std::chrono::steady_clock;
            using Ms = std::chrono::duration<double, std::milli>;
            if (browser->held)
                return;
            ++browser->browserFrames;
            const auto now = Clock::now();
            // A batch is resumed again as soon as the browser has handled its events (see
            // below). Each return to the browser costs it a frame of its own (several
            // milliseconds, far more on a busy machine), so a turn plays a tenth of a second of
            // frames: the page still answers ten times a second. Any other run plays one frame
            // per animation frame.
            const auto until = now + std::chrono::milliseconds(100);
            // Nobody reads a batch's pictures, and drawing is what costs most in a browser that
            // draws without a graphics card (a frame after a change of scene makes all its
            // pictures first, a third of a second or more on a busy machine): a batch draws its
            // first frame, the frames a screenshot or the page's hold asks for, and otherwise
            // one frame every few seconds of a long run; the notice under the canvas counts the
            // game time played instead.
            static auto lastDrawn = now;
            const bool drawLast = now - lastDrawn >= std::chrono::seconds(3);
            auto step = std::chrono::duration<double>(0);
            bool more = true;
            do {
                const auto started = Clock::now();
                const bool hold = browser->holdAt >= 0 && browser->played + 1 >= browser->holdAt;
                const bool lastOfBatch = started + step * 2 >= until;
                // The first frame is drawn at once: it is the page's first sight of the game.
                drawBrowserFrame =
                    !browser->batch || hold || browser->played == 0 || (lastOfBatch && drawLast);
                more = browser->run.Resume();
                ++browser->played;
                const auto finished = Clock::now();
                (drawBrowserFrame ? browser->drawnMs : browser->undrawnMs) +=
                    Ms(finished - started).count();
                browser->drawn += drawBrowserFrame;
                if (drawBrowserFrame) {
                    if (browser->drawn == 1)
                        EM_ASM({
                            console.log("corvane-first-frame " + performance.now().toFixed(0));
                        });
                    lastDrawn = finished;
                } else {
                    step = finished - started;
                }
                if (more && hold) {
                    browser->held = true;
                    EM_ASM(
                        {
                            Module.corvaneHeld = true;
                            console.log("corvane-held " + $0);
                        },
                        double(browser->played));
                    return;
                }
                if (lastOfBatch)
                    break;
            } while (more && !drawBrowserFrame);
            if (more && browser->batch)
                if (Engine* engine = Engine::Instance())
                    EM_ASM(
                        {
                            if (Module.corvaneProgress)
                                Module.corvaneProgress($0);
                        },
                        engine->GetScene().Time());
            if (!more) {
                emscripten_cancel_main_loop();
                EM_ASM(
                    {
                        console.log("corvane-frames played " + $0 + " drawn " + $1 +
                                    " browser-frames " + $2 + " ms-undrawn " + $3.toFixed(0) +
                                    " ms-drawn " + $4.toFixed(0));
                    },
                    double(browser->played), double(browser->drawn), double(browser->browserFrames),
                    browser->undrawnMs, browser->drawnMs);
                browser->ended(browser->run.Code());
            }
        },
        0, false);
    // Waiting for the next animation frame would leave the rest of each 60 Hz frame idle.
    if (browser->batch)
        emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
}
#endif

} // namespace corvane::app
