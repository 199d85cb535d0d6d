// SVG rasters made ahead of need: a frame that draws one finds it made and draws the very pixels
// it would have made itself; one drawn at another size than asked is made afresh; what is made
// ahead counts in the memory budget, takes only its free room and is released first. A frame
// that first shows several images has them all asked for before it draws the first.

#include "engine/backend/DrawRenderer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using namespace corvane;

namespace {

const std::string ART = std::string(CORVANE_CONTENT_DIR) + "/demo/Resources/Art/";
const std::string PORTRAIT = ART + "Characters/Pip/happy.svg";
const std::string BLINK = ART + "Characters/Pip/happy_blink1.svg";
const std::string BACKDROP = ART + "Locations/Garden.svg";
const std::string OVERLAY = ART + "Characters/Pip/overlay_sparkle.svg";
const std::string ICON = ART + "Characters/Pip/icon.svg";

constexpr int W = 320, H = 180;

struct Screen {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    DrawRenderer renderer{sdl, surface};
    ~Screen() {
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
    }
    TextureCache& Cache() { return renderer.Textures(); }
    void Draw(const DrawList& list) {
        renderer.Draw(list);
        SDL_RenderFlush(sdl);
    }
    // Waits for the rasters asked for ahead, then draws a frame (nothing, by default), at
    // whose end they are taken in.
    void WaitForRastersAhead(DrawList frame = {}) {
        if (frame.CanvasWidth() == 0)
            frame.SetCanvas(W, H);
        while (Cache().PreparesPending() > 0)
            std::this_thread::yield();
        Draw(frame);
    }
    std::string Pixels() const {
        std::string out;
        for (int y = 0; y < H; ++y)
            out.append(static_cast<const char*>(surface->pixels) + y * surface->pitch, W * 4);
        return out;
    }
};

DrawList Frame(const std::string& path, DrawRect at, bool prepareOnly = false) {
    DrawList list;
    list.SetCanvas(W, H);
    list.Solid({0, 0, W, H}, {0.2f, 0.3f, 0.4f, 1});
    if (prepareOnly)
        list.Prepare(path, at);
    else
        list.Sprite(path, at);
    return list;
}

} // namespace

TEST(RasterAhead, ASpriteMadeAheadDrawsTheSamePixelsAndMakesNothingWhenDrawn) {
    struct Case {
        const char* what;
        const std::string& path;
        DrawRect asked, drawn;
        bool usedAhead; // the drawing takes what was made ahead
    } cases[] = {
        {"a portrait at the size asked", PORTRAIT, {40, 10, 150, 150}, {40, 10, 150, 150}, true},
        {"moved, same size", PORTRAIT, {40, 10, 150, 150}, {100, 20, 150, 150}, true},
        {"a backdrop over the whole screen", BACKDROP, {0, 0, W, H}, {0, 0, W, H}, true},
        {"drawn larger than asked", PORTRAIT, {40, 10, 100, 100}, {40, 10, 150, 150}, false},
        {"drawn smaller than asked", PORTRAIT, {40, 10, 150, 150}, {40, 10, 90, 90}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen plain;
        plain.Draw(Frame(c.path, c.drawn));

        Screen bare;
        DrawList background;
        background.SetCanvas(W, H);
        background.Solid({0, 0, W, H}, {0.2f, 0.3f, 0.4f, 1});
        bare.Draw(background);

        Screen ahead;
        ahead.Draw(Frame(c.path, c.asked, true));
        EXPECT_TRUE(ahead.Pixels() == bare.Pixels()) << "preparing draws nothing";
        ahead.WaitForRastersAhead();
        const std::size_t made = ahead.Cache().Created();
        EXPECT_EQ(made, 1u) << "the raster made ahead is taken in before it is drawn";
        ahead.Draw(Frame(c.path, c.drawn));
        EXPECT_EQ(ahead.Cache().Created(), c.usedAhead ? made : made + 1);
        EXPECT_TRUE(ahead.Pixels() == plain.Pixels()) << "the frames differ";
    }
}

TEST(RasterAhead, ADrawingThatFindsItsRasterQueuedOrBeingMadeTakesItThere) {
    // Asked for and drawn in the next frame, before the thread may have got to it: whichever
    // of queued, being made or made it finds, the pixels are the same.
    Screen plain;
    plain.Draw(Frame(BLINK, {10, 10, 160, 160}));
    for (int run = 0; run < 4; ++run) {
        Screen ahead;
        DrawList both;
        both.SetCanvas(W, H);
        both.Prepare(BACKDROP, {0, 0, W, H});
        both.Prepare(BLINK, {10, 10, 160, 160});
        ahead.Draw(both);
        ahead.Draw(Frame(BLINK, {10, 10, 160, 160}));
        EXPECT_TRUE(ahead.Pixels() == plain.Pixels()) << "run " << run;
    }
}

TEST(RasterAhead, WhatIsMadeAheadCountsInTheBudgetTakesOnlyFreeRoomAndGoesFirst) {
    Screen screen;
    TextureCache& cache = screen.Cache();
    const std::size_t portrait = 150u * 150u * 4u;
    const std::size_t backdrop = std::size_t{W} * H * 4u;
    // Room for the backdrop and one portrait.
    cache.SetBudget(backdrop + portrait);
    DrawList scene = Frame(BACKDROP, {0, 0, W, H});
    scene.Prepare(PORTRAIT, {40, 10, 150, 150});
    screen.Draw(scene);
    EXPECT_EQ(cache.Bytes(), backdrop + portrait) << "counted from the moment it is asked for";
    screen.WaitForRastersAhead(Frame(BACKDROP, {0, 0, W, H}));
    EXPECT_EQ(cache.Bytes(), backdrop + portrait);

    // Another one does not fit in what is free, however long ago the backdrop was drawn: no
    // drawn image is released for a guess, nor a guess still asked for.
    DrawList blink;
    blink.SetCanvas(W, H);
    blink.Prepare(PORTRAIT, {40, 10, 150, 150});
    blink.Prepare(BLINK, {40, 10, 150, 150});
    for (int frame = 0; frame < 3; ++frame) {
        screen.Draw(blink);
        EXPECT_EQ(cache.PreparesPending(), 0u);
        EXPECT_EQ(cache.Bytes(), backdrop + portrait);
    }

    // A drawing that needs room takes the portrait made ahead before the backdrop, though the
    // backdrop was drawn longer ago.
    const std::size_t made = cache.Created();
    DrawList other;
    other.SetCanvas(W, H);
    other.Sprite(BLINK, {0, 0, 100, 100});
    screen.Draw(other);
    EXPECT_EQ(cache.Created(), made + 1);
    EXPECT_EQ(cache.Bytes(), backdrop + 100u * 100u * 4u);
    EXPECT_LE(cache.PeakBytes(), cache.Budget());
}

TEST(RasterAhead, ImagesLetGoWhileTheirRastersAreMadeLeaveNothingBehind) {
    // Released, dropped by a change of size limit, or the whole cache gone, with rasters still
    // queued or being made (the sanitizers see what is left or freed twice).
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        auto screen = std::make_unique<Screen>();
        DrawList many;
        many.SetCanvas(W, H);
        many.Prepare(BACKDROP, {0, 0, W, H});
        many.Prepare(PORTRAIT, {0, 0, 150, 150});
        many.Prepare(BLINK, {0, 0, 150, 150});
        screen->Draw(many);
        if (way == 0) {
            screen->Cache().Release(BACKDROP);
            screen->Cache().Release(PORTRAIT);
        } else if (way == 1) {
            screen->Cache().SetSizeLimit(1);
        } else {
            screen.reset();
            continue;
        }
        EXPECT_LE(screen->Cache().Bytes(), std::size_t{150} * 150 * 4);
        screen->WaitForRastersAhead();
        screen->Draw(Frame(PORTRAIT, {0, 0, 150, 150}));
        Screen plain;
        if (way == 1)
            plain.Cache().SetSizeLimit(1);
        plain.Draw(Frame(PORTRAIT, {0, 0, 150, 150}));
        EXPECT_TRUE(screen->Pixels() == plain.Pixels());
    }
}

TEST(RasterAhead, AFrameThatFirstShowsSeveralImagesDrawsThePixelsTheyWouldHaveOneByOne) {
    // Under clips, faded, filled in part, over and beside one another; a cache without room
    // for anything ahead draws each as drawing reaches it.
    DrawList list;
    list.SetCanvas(W, H);
    list.Sprite(BACKDROP, {0, 0, W, H});
    list.PushClip({20, 0, 200, H});
    list.Sprite(PORTRAIT, {10, 10, 160, 160});
    SpriteStyle faded;
    faded.tint = {1, 1, 1, 0.5f};
    list.Sprite(OVERLAY, {10, 10, 160, 160}, faded);
    list.PopClip();
    SpriteStyle half;
    half.fillAmount = 0.5f;
    list.Sprite(BLINK, {170, 20, 120, 120}, half);
    list.Sprite(ICON, {250, 120, 50, 50});
    Screen oneByOne;
    oneByOne.Cache().SetBudget(0);
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        Screen screen;
        screen.Draw(list);
        if (run == 0)
            oneByOne.Draw(list);
        EXPECT_TRUE(screen.Pixels() == oneByOne.Pixels());
        EXPECT_EQ(screen.Cache().PreparesPending(), 0u) << "all taken by the frame";
        EXPECT_EQ(screen.Cache().Created(), 5u);
        EXPECT_EQ(screen.Cache().Bytes(), oneByOne.Cache().Bytes());
        screen.Draw(list);
        EXPECT_EQ(screen.Cache().Created(), 5u) << "the next frame makes nothing";
    }
}

TEST(RasterAhead, WhatAFrameLeavesUndrawnIsNotMadeForIt) {
    // Outside its clip, cut away by an empty clip, fully transparent, filled to nothing: none is
    // drawn, so none is made; the clip stack the frame draws with is the one it would have had.
    DrawList list;
    list.SetCanvas(W, H);
    list.PushClip({0, 0, 100, H});
    list.Sprite(PORTRAIT, {150, 10, 150, 150});
    list.PushClip({200, 0, 50, 50});
    list.Sprite(BACKDROP, {0, 0, W, H});
    list.PopClip();
    list.PopClip();
    SpriteStyle clear;
    clear.tint = {1, 1, 1, 0};
    list.Sprite(OVERLAY, {0, 0, 150, 150}, clear);
    SpriteStyle empty;
    empty.fillAmount = 0;
    list.Sprite(ICON, {0, 0, 50, 50}, empty);
    list.Sprite(BLINK, {160, 10, 150, 150});
    Screen screen;
    screen.Draw(list);
    screen.WaitForRastersAhead();
    EXPECT_EQ(screen.Cache().Created(), 1u);
    EXPECT_EQ(screen.Cache().Bytes(), std::size_t{150} * 150 * 4);
    Screen plain;
    plain.Cache().SetBudget(0);
    plain.Draw(list);
    screen.Draw(list);
    EXPECT_TRUE(screen.Pixels() == plain.Pixels());
}

TEST(RasterAhead, AGuessNoLongerAskedForMakesWayForOneAskedNow) {
    Screen screen;
    TextureCache& cache = screen.Cache();
    const std::size_t portrait = 150u * 150u * 4u;
    cache.SetBudget(portrait);
    DrawList first;
    first.SetCanvas(W, H);
    first.Prepare(PORTRAIT, {40, 10, 150, 150});
    screen.Draw(first);
    screen.WaitForRastersAhead(first);
    DrawList next;
    next.SetCanvas(W, H);
    next.Prepare(BLINK, {40, 10, 150, 150});
    screen.Draw(next);
    EXPECT_EQ(cache.PreparesPending(), 0u) << "asked for in the frame before: it stays";
    screen.Draw(next);
    screen.WaitForRastersAhead(next);
    EXPECT_EQ(cache.Bytes(), portrait);
    const std::size_t made = cache.Created();
    screen.Draw(Frame(BLINK, {40, 10, 150, 150}));
    EXPECT_EQ(cache.Created(), made) << "the blink was made ahead in the portrait's place";
    Screen plain;
    plain.Draw(Frame(BLINK, {40, 10, 150, 150}));
    EXPECT_TRUE(screen.Pixels() == plain.Pixels());
}
