// The frame of a scene change, 1920x1080 on the software path: the demo's garden with two
// portraits, an emotion's overlay and the evidence icons, none of them rasterised yet (a fresh
// renderer each iteration). A window's frame should take under 20 ms.
//
// SceneChangeFrame: nothing was known ahead, so the frame waits for every new image's raster;
// they are asked for as the frame begins and made side by side on the cache's threads and this
// one, so the largest (the garden) sets the floor.
// SceneChangeFrameAnnouncedAhead: the frames before it said what it would draw (as a scene does
// for what it is about to show), the argument's milliseconds before; the rasters were made on
// the cache's own thread meanwhile, and the frames in between took them in. Only the scene
// change's own frame is timed.

#include "engine/backend/DrawList.h"
#include "engine/backend/DrawRenderer.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace corvane;

const std::string& Art() {
    static const std::string art = std::string(CORVANE_CONTENT_DIR) + "/demo/Resources/Art/";
    return art;
}

struct Picture {
    std::string file;
    DrawRect at;
};

std::vector<Picture> Scene() {
    std::vector<Picture> scene{
        {"Locations/Garden.svg", {0, 0, 1920, 1080}},
        {"Characters/Pip/happy.svg", {200, 180, 900, 900}},
        {"Characters/Pip/overlay_sparkle.svg", {200, 180, 900, 900}},
        {"Characters/Wren/normal.svg", {1000, 180, 900, 900}},
    };
    for (int i = 0; i < 4; ++i)
        scene.push_back({"Characters/Pip/icon.svg", {40.0f + 110.0f * i, 40, 96, 96}});
    return scene;
}

DrawList SceneFrame(bool announceOnly) {
    DrawList list;
    list.SetCanvas(1920, 1080);
    for (const Picture& p : Scene()) {
        if (announceOnly)
            list.Prepare(Art() + p.file, p.at);
        else
            list.Sprite(Art() + p.file, p.at);
    }
    return list;
}

struct Window {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 1920, 1080, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    ~Window() {
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
    }
};

void SceneChangeFrame(benchmark::State& state) {
    const DrawList list = SceneFrame(false);
    Window window;
    for (auto _ : state) {
        DrawRenderer renderer(window.sdl, window.surface);
        renderer.Draw(list);
        benchmark::DoNotOptimize(window.surface->pixels);
    }
}
BENCHMARK(SceneChangeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void SceneChangeFrameAnnouncedAhead(benchmark::State& state) {
    const DrawList announce = SceneFrame(true);
    const DrawList list = SceneFrame(false);
    DrawList between;
    between.SetCanvas(1920, 1080);
    const auto lead = std::chrono::milliseconds(state.range(0));
    Window window;
    for (auto _ : state) {
        state.PauseTiming();
        {
            DrawRenderer renderer(window.sdl, window.surface);
            renderer.Draw(announce);
            // Frames go on while the rasters are made: one a frame's time.
            const auto due = std::chrono::steady_clock::now() + lead;
            while (std::chrono::steady_clock::now() < due) {
                std::this_thread::sleep_for(std::chrono::microseconds(16667));
                renderer.Draw(between);
            }
            state.ResumeTiming();
            renderer.Draw(list);
            benchmark::DoNotOptimize(window.surface->pixels);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(SceneChangeFrameAnnouncedAhead)
    ->Arg(0)
    ->Arg(50)
    ->Arg(100)
    ->Arg(250)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
