// The frame of a scene change, 1920x1080 on the software path: the demo's garden with two
// portraits, an emotion's overlay and the evidence icons, none of them rasterised yet (a fresh
// renderer each iteration), so the frame waits for every new image's raster. A window's frame
// should take under 20 ms.

#include "engine/backend/DrawList.h"
#include "engine/backend/DrawRenderer.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace corvane;

void SceneChangeFrame(benchmark::State& state) {
    const std::string art = std::string(CORVANE_CONTENT_DIR) + "/demo/Resources/Art/";
    DrawList list;
    list.SetCanvas(1920, 1080);
    list.Sprite(art + "Locations/Garden.svg", {0, 0, 1920, 1080});
    list.Sprite(art + "Characters/Pip/happy.svg", {200, 180, 900, 900});
    list.Sprite(art + "Characters/Pip/overlay_sparkle.svg", {200, 180, 900, 900});
    list.Sprite(art + "Characters/Wren/normal.svg", {1000, 180, 900, 900});
    for (int i = 0; i < 4; ++i)
        list.Sprite(art + "Characters/Pip/icon.svg", {40.0f + 110.0f * i, 40, 96, 96});
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 1920, 1080, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    for (auto _ : state) {
        DrawRenderer renderer(sdl, surface);
        renderer.Draw(list);
        benchmark::DoNotOptimize(surface->pixels);
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}
BENCHMARK(SceneChangeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
