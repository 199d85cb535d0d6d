// Drawing a busy 1920x1080 frame with SDL's software renderer, the way headless screenshots
// are drawn: a location background, two portraits, the dialogue box with its nameplate, a row
// of evidence icons, a translucent cover, a clipped scroll list and several lines of text.
// Reports the time per frame and the allocations per frame once the caches are warm (C++
// allocations and SDL's own).
//
// The floor beside it: writing every pixel of a 1920x1080 frame once, which no drawing of a full
// frame can beat. The busy frame reports its time as a multiple of that floor, measured in the
// same run (`vs_floor`), since both move together with the machine's load.

#include "engine/backend/DrawRenderer.h"
#include "engine/backend/SdlBackend.h"
#include "engine/text/TextLayout.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

// Every allocation of the process goes through malloc, calloc or realloc (C++ new and SDL's own
// allocator included); counting them here sees all of it.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
}

namespace {
std::atomic<long> allocations{0};
}

extern "C" void* malloc(size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}

namespace {

using namespace corvane;

const std::string ART = std::string(CORVANE_CONTENT_DIR) + "/demo/Resources/Art/";
const std::string FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// What the GUI keeps between frames: resolved paths and laid-out texts.
struct BusyScreen {
    std::vector<TextLayout> texts;
    std::vector<Vec2> origins;
    std::string background = ART + "Locations/Mansion Hall.svg";
    std::string aster = ART + "Characters/Aster/happy.svg";
    std::string wren = ART + "Characters/Wren/happy.svg";
    std::string box = ART + "UI/Dialogue Box.svg";
    std::string nameplate = ART + "UI/Nameplate.svg";
    std::string arrowArt = ART + "UI/Continue Arrow.svg";
    std::vector<std::string> evidence;

    BusyScreen() {
        for (const char* e :
             {"Badge", "Diary", "Key", "Knife", "Lantern", "Letter", "Map", "Photo"})
            evidence.push_back(ART + "Evidence/" + e + ".svg");
        TextLayouter layouter;
        TextSettings body;
        body.fontFamily = FONT;
        body.fontSize = 40;
        const char* lines =
            "The lantern was lit when I came in, and the study door stood open. Nobody "
            "<color=#ffcc00>touched</color> the desk after that - I would swear to it before "
            "the court. But the <b>letter</b> was gone, and the window latch had been forced "
            "from the inside.";
        texts.emplace_back();
        layouter.LayOut(lines, body, 1500, 220, texts.back());
        origins.push_back({230, 820});
        TextSettings name = body;
        name.fontSize = 36;
        texts.emplace_back();
        layouter.LayOut("Wren Halloway", name, 400, 60, texts.back());
        origins.push_back({250, 740});
        TextSettings small = body;
        small.fontSize = 24;
        for (int i = 0; i < 8; ++i) {
            texts.emplace_back();
            layouter.LayOut("Evidence " + std::to_string(i + 1) + ": found in the hall", small, 420,
                            40, texts.back());
            origins.push_back({1450, 120.0f + 48.0f * static_cast<float>(i)});
        }
    }

    void Record(DrawList& list) const {
        list.Clear();
        list.SetCanvas(1920, 1080);
        list.Sprite(background, {0, 0, 1920, 1080});
        SpriteStyle portrait;
        portrait.preserveAspect = true;
        list.Sprite(aster, {260, 120, 640, 760}, portrait);
        list.Sprite(wren, {1000, 120, 640, 760}, portrait);
        list.Solid({0, 0, 1920, 1080}, Colour{0, 0, 0, 0.25f});
        for (size_t i = 0; i < evidence.size(); ++i)
            list.Sprite(evidence[i], {60.0f + 110.0f * static_cast<float>(i), 30, 96, 96});
        list.PushClip({1430, 100, 460, 380});
        list.Solid({1430, 100, 460, 380}, Colour{0.1f, 0.1f, 0.2f, 0.8f});
        for (size_t i = 2; i < texts.size(); ++i)
            list.Text(texts[i].quads, origins[i].x, origins[i].y);
        list.PopClip();
        list.PushAlpha(0.95f);
        list.Sprite(box, {180, 780, 1560, 280});
        list.Sprite(nameplate, {220, 720, 460, 80});
        list.Text(texts[0].quads, origins[0].x, origins[0].y);
        list.Text(texts[1].quads, origins[1].x, origins[1].y);
        SpriteStyle arrow;
        arrow.fillAmount = 0.7f;
        arrow.fillMethod = FillMethod::Radial360;
        list.Sprite(arrowArt, {1660, 990, 48, 48}, arrow);
        list.PopAlpha();
    }
};

// One pass over the frame's pixels, each written once with a value the compiler cannot know.
void WriteEveryPixel(SDL_Surface* surface, Uint32 value) {
    for (int y = 0; y < surface->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) +
                                              static_cast<std::ptrdiff_t>(y) * surface->pitch);
        std::fill(row, row + surface->w, value + static_cast<Uint32>(y));
    }
    benchmark::ClobberMemory();
}

// Seconds of the fastest of a few passes over the frame (the fastest is the least disturbed).
double FloorSeconds(SDL_Surface* surface) {
    double best = 1e9;
    for (int i = 0; i < 20; ++i) {
        const auto start = std::chrono::steady_clock::now();
        WriteEveryPixel(surface, static_cast<Uint32>(i));
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void WriteEveryPixelOnce(benchmark::State& state) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 1920, 1080, 32, SDL_PIXELFORMAT_ARGB8888);
    Uint32 value = 0;
    for (auto _ : state)
        WriteEveryPixel(surface, ++value);
    SDL_FreeSurface(surface);
}

BENCHMARK(WriteEveryPixelOnce)->Unit(benchmark::kMillisecond);

void DrawBusyFrame(benchmark::State& state) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 1920, 1080, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    {
        DrawRenderer renderer(sdl, surface);
        // 0: as many as the renderer takes by default.
        if (state.range(0) > 0)
            renderer.SetDrawWorkers(static_cast<int>(state.range(0)));
        BusyScreen screen;
        DrawList list;
        for (int warm = 0; warm < 3; ++warm) {
            screen.Record(list);
            renderer.Draw(list);
            SDL_RenderFlush(sdl);
        }
        if (renderer.Textures().Count() < 13 || renderer.Glyphs().GlyphCount() < 20) {
            state.SkipWithError("the demo art or the font did not load");
            return;
        }
        const size_t texturesBefore = renderer.Textures().Created();
        const long before = allocations.load();
        double fastest = 1e9;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            screen.Record(list);
            renderer.Draw(list);
            SDL_RenderFlush(sdl);
            benchmark::DoNotOptimize(surface->pixels);
            fastest = std::min(
                fastest,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        // Taken before the counters below are made: the first one allocates.
        const long allocated = allocations.load() - before;
        // The fastest frame against the fastest floor pass, both taken in this run.
        state.counters["vs_floor"] = fastest / FloorSeconds(surface);
        const double frames = static_cast<double>(state.iterations());
        state.counters["allocs_per_frame"] = static_cast<double>(allocated) / frames;
        state.counters["textures_made"] =
            static_cast<double>(renderer.Textures().Created() - texturesBefore);
        state.counters["glyphs"] = static_cast<double>(list.Glyphs().size());
        state.counters["commands"] = static_cast<double>(list.Commands().size());
        state.counters["threads"] = renderer.LastDrawnBy();
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}

// Drawn by one thread, by two, and by as many as the renderer takes by default (threads:0);
// wall time, since the bands drawn by the others are not the main thread's time.
BENCHMARK(DrawBusyFrame)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same frame drawn and shown by the windowed backend at 1920x1080, as the main thread of a
// game in a window spends it (no pacing). Which renderer it is depends on the machine: with no
// graphics device (the offscreen driver, a virtual X server) the window's surface is drawn
// into in software.
void DrawBusyFrameInWindow(benchmark::State& state) {
    if (!SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY"))
        SDL_setenv("SDL_VIDEODRIVER", "offscreen", 0);
    SdlOptions options;
    options.width = 1920;
    options.height = 1080;
    options.vsync = false;
    try {
        SdlBackend backend(options);
        BusyScreen screen;
        DrawList list;
        for (int warm = 0; warm < 3; ++warm) {
            backend.BeginFrame();
            screen.Record(list);
            backend.EndFrame(list);
        }
        for (auto _ : state) {
            backend.BeginFrame();
            screen.Record(list);
            backend.EndFrame(list);
        }
        SDL_RendererInfo info;
        SDL_GetRendererInfo(SDL_GetRenderer(backend.Window()), &info);
        state.SetLabel(std::string(SDL_GetCurrentVideoDriver()) + ", " +
                       (backend.Renderer().DrawsIntoSurface() ? "window surface" : info.name));
    } catch (const BackendError& e) {
        state.SkipWithError(e.what());
    }
}

BENCHMARK(DrawBusyFrameInWindow)->Unit(benchmark::kMillisecond);

} // namespace
