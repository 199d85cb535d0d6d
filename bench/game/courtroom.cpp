// The courtroom in the demo's whole scene. A frame during a pan moves the panorama and the
// camera while five portraits run (two of them talking) and the emotion display pulses; making
// the courtroom builds its template, seats its portraits and shows the courtroom location; and
// drawing the panning frame goes through the GUI's draw list and SDL's software renderer at
// 1920x1080, as headless screenshots are drawn. Targets: under 50 µs of game logic a frame,
// under 5 ms for "LoadCourtroomByIndex" with warm caches, under 8 ms to draw the frame with no
// allocation per frame (recording and drawing, on the thread that draws).

#include "engine/backend/DrawList.h"
#include "engine/backend/DrawRenderer.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/Template.h"
#include "engine/gui/Canvas.h"
#include "engine/runtime/Engine.h"
#include "engine/services/Log.h"
#include "engine/services/Random.h"
#include "game/GameEvents.h"
#include "game/frontend/TitleScreen.h"
#include "game/gui/GUILoader.h"
#include "game/stage/CharacterLibrary.h"
#include "game/stage/CharacterPortrait.h"
#include "game/stage/CourtroomHandler.h"
#include "game/stage/CourtroomLoader.h"
#include "game/stage/EmotionDisplay.h"
#include "game/stage/LocationDisplay.h"
#include "game/stage/PortraitHandler.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

// Every allocation of the process goes through malloc, calloc or realloc (C++ new and SDL's own
// allocator included); counting them here sees all of it. Those of the thread that draws are
// the frame's; the game's own threads (music banks, video decoding) are counted apart.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
}

namespace {
std::atomic<long> allocations{0};
std::atomic<long> otherThreads{0};
thread_local bool drawingThread = false;

void Count() {
    (drawingThread ? allocations : otherThreads).fetch_add(1, std::memory_order_relaxed);
}
} // namespace

extern "C" void* malloc(size_t n) {
    Count();
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t size) {
    Count();
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t n) {
    Count();
    return __libc_realloc(p, n);
}

namespace {

using namespace corvane;
using namespace corvane::game;

constexpr double STEP = 1.0 / 60;

// The demo's main scene (but for the program's heartbeat) with its courtroom loaded, a witness on
// the stand and two more portraits standing on the panorama.
struct Trial {
    std::filesystem::path prefs =
        std::filesystem::temp_directory_path() / "corvane-bench-courtroom-prefs.json";
    std::unique_ptr<Engine> engine;
    LogCapture quiet;

    /// `courtroom` false: the stage as the title leaves it, for drawing another scene on it.
    explicit Trial(bool courtroom = true) {
        EngineOptions options;
        options.content = std::string(CORVANE_CONTENT_DIR) + "/demo";
        options.prefs = prefs;
        engine = std::make_unique<Engine>(options);
        Canvas::SetScreenSize({1920, 1080});
        // The main scene without the program's own heartbeat, which is not part of the game.
        nlohmann::json main = *engine->LoadTemplate(engine->MainScenePath());
        auto& roots = main["children"];
        for (auto it = roots.begin(); it != roots.end();)
            it = it->value("name", "") == "Engine Heartbeat" ? roots.erase(it) : it + 1;
        Instantiate(engine->GetScene(), main, "Scenes/Main.json", nullptr,
                    engine->TemplateIncludes());
        Random::SetSeed(7);
        // The title's logo clip plays over everything until the title's menu shows, and the
        // title covers the stage until a game starts, which takes it away as here.
        for (int i = 0; i < 600; ++i) {
            Step();
            if (TitleScreen* title = TitleScreen::instance.Get(); title && title->MenuShown())
                break;
        }
        if (GUILoader* loader = GUILoader::instance.Get())
            if (Object* title = loader->FindLoaded(GUILoader::TITLE_SCREEN))
                Object::Destroy(title);
        Step(2);
        if (courtroom)
            Run(CourtroomLoader::YarnLoadCourtroom());
    }
    ~Trial() {
        engine.reset();
        std::filesystem::remove(prefs);
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine->Step(STEP);
    }
    void Run(Sequence sequence) {
        SequenceHandle running = scene().StartSequence(std::move(sequence));
        for (int i = 0; i < 600 && running.IsRunning(); ++i)
            Step();
    }
    Scene& scene() { return engine->GetScene(); }
    CourtroomHandler* court() { return CourtroomHandler::instance.Get(); }

    /// Five portraits, two talking, the emotion display pulsing, and pans back and forth.
    bool StartPanning() {
        CourtroomHandler* c = court();
        PortraitHandler* portraits = PortraitHandler::instance.Get();
        CharacterLibrary* library = CharacterLibrary::instance.Get();
        EmotionDisplay* display = EmotionDisplay::instance.Get();
        if (!c || !portraits || !library || !display || !c->defense || !c->prosecutor)
            return false;
        portraits->LoadCharacter("Dorian Hale");
        for (const char* extra : {"Pip Marlow", "Wren Ashby"})
            if (auto look = library->GetCharTemplate(extra))
                look->Instantiate(c->GetObject())->SetAlpha(1);
        Step(10);
        c->defense->SetTalking(true);
        if (CharacterPortrait* witness = portraits->currentChar.Get())
            witness->SetTalking(true);
        display->SetEmotions(true, true, true, true);
        scene().StartSequence(PanForever(c));
        Step(5);
        return c->GetObject()->GetComponentsInChildren<CharacterPortrait>().size() == 5;
    }
    static Sequence PanForever(CourtroomHandler* c) {
        Ref<CourtroomHandler> court(c);
        while (court) {
            co_await court->SetView(CourtroomHandler::View::Defense);
            if (court)
                co_await court->SetView(CourtroomHandler::View::Prosecution);
        }
    }
};

void BM_CourtroomFrameDuringAPan(benchmark::State& state) {
    Trial trial;
    if (!trial.StartPanning()) {
        state.SkipWithError("the courtroom or its portraits did not load");
        return;
    }
    int changes = 0;
    const int listener = GameEvents::AddListener(
        [&changes](std::string_view kind, const auto&) { changes += kind == "court-view"; });
    for (auto _ : state)
        trial.engine->Step(STEP);
    GameEvents::RemoveListener(listener);
    // a pan of 1 / moveSpeed seconds and its last frame: the frames per view change
    state.counters["frames_per_pan"] =
        changes ? static_cast<double>(state.iterations()) / changes : 0.0;
}
BENCHMARK(BM_CourtroomFrameDuringAPan)->Unit(benchmark::kMicrosecond);

void BM_LoadCourtroomByIndexWarm(benchmark::State& state) {
    Trial trial;
    trial.Run(CourtroomLoader::YarnUnloadCourtroom());
    CourtroomLoader* loader = CourtroomLoader::instance.Get();
    if (!loader) {
        state.SkipWithError("no courtroom loader");
        return;
    }
    for (auto _ : state) {
        // The courtroom is made when the command starts; the rest of it only waits.
        SequenceHandle load = trial.scene().StartSequence(loader->LoadCourtroomByIndex(0));
        state.PauseTiming();
        if (!trial.court())
            state.SkipWithError("the courtroom was not made");
        load.Stop();
        trial.Run(CourtroomLoader::YarnUnloadCourtroom());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadCourtroomByIndexWarm)->Unit(benchmark::kMillisecond);

// Records and draws the frame the trial shows now, over and over, as headless screenshots are
// drawn at 1920x1080, counting the allocations of recording and drawing once the caches are warm.
void DrawFrames(benchmark::State& state, Trial& trial) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 1920, 1080, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    {
        DrawRenderer renderer(sdl, surface);
        DrawList list;
        for (int warm = 0; warm < 3; ++warm) {
            list.Clear();
            trial.engine->Record(list);
            renderer.Draw(list);
            SDL_RenderFlush(sdl);
        }
        const size_t texturesBefore = renderer.Textures().Created();
        drawingThread = true;
        const long before = allocations.load(), othersBefore = otherThreads.load();
        for (auto _ : state) {
            list.Clear();
            trial.engine->Record(list);
            renderer.Draw(list);
            SDL_RenderFlush(sdl);
            benchmark::DoNotOptimize(surface->pixels);
        }
        drawingThread = false;
        const double frames = static_cast<double>(state.iterations());
        state.counters["allocs_per_frame"] =
            static_cast<double>(allocations.load() - before) / frames;
        state.counters["other_threads_allocs_per_frame"] =
            static_cast<double>(otherThreads.load() - othersBefore) / frames;
        state.counters["commands"] = static_cast<double>(list.Commands().size());
        state.counters["textures_made"] =
            static_cast<double>(renderer.Textures().Created() - texturesBefore);
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}

void BM_DrawTheCourtroomFrameInSoftware(benchmark::State& state) {
    Trial trial;
    if (!trial.StartPanning()) {
        state.SkipWithError("the courtroom or its portraits did not load");
        return;
    }
    DrawFrames(state, trial);
}
BENCHMARK(BM_DrawTheCourtroomFrameInSoftware)->Unit(benchmark::kMillisecond);

// An investigation's frame drawn the same way: the first episode's hall with the butler in it,
// as its first investigation begins.
void BM_DrawTheInvestigationFrameInSoftware(benchmark::State& state) {
    Trial trial(false);
    trial.Run(LocationDisplay::YarnLoadLocation("Mansion Hall", false));
    LocationDisplay::YarnSetOccupant("Dorian Hale", "Sad");
    LocationDisplay::LoadProperOccupant();
    trial.Step(30);
    if (LocationDisplay::CurrentLocationName() != "Mansion Hall" ||
        !LocationDisplay::OccupantExists()) {
        state.SkipWithError("the hall or its occupant did not load");
        return;
    }
    DrawFrames(state, trial);
}
BENCHMARK(BM_DrawTheInvestigationFrameInSoftware)->Unit(benchmark::kMillisecond);

} // namespace
