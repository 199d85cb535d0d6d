// What the drawing keeps between frames stays within its memory budget: images a frame did not
// draw go, least recently drawn first, and what the frame draws stays.

#include "engine/backend/DrawRenderer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using namespace corvane;

namespace {

// Frames are drawn through a DrawRenderer into an in-memory surface, and the tests then read the
// texture cache's and glyph atlas's counters to see what was made, kept or released. Each draw
// counts as one frame, so the order of the DrawOnly calls is the order of use that eviction goes
// by. Expected sizes are width times height times 4 bytes, which lets a budget be set to the exact
// byte. The later tests also compare surface pixels, to show that drawing directly into the
// surface looks the same as drawing through SDL. SVG inputs are written to temporary files at the
// size a test needs; the PNG and one SVG come from fixtures.
const std::string FIXTURES = std::string(CORVANE_FIXTURES) + "/backend/";
const std::string FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A software renderer drawing into its own surface, drawn into directly.
struct Screen {
    // The members are initialised in the order they are declared, and each uses the one before it:
    // the SDL renderer needs the surface, and the DrawRenderer needs both. Reordering them would
    // hand over uninitialised pointers.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 200, 100, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    DrawRenderer renderer{sdl, surface};
    ~Screen() {
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
    }
    // Draws one frame holding a single sprite. Anything else in the cache goes undrawn for that
    // frame and so becomes a candidate for release.
    void DrawOnly(const std::string& path, DrawRect at) {
        DrawList list;
        list.SetCanvas(200, 100);
        list.Sprite(path, at);
        renderer.Draw(list);
    }
};

struct TempSvg {
    std::filesystem::path path;
    TempSvg(const std::string& name, const std::string& size) {
        // The process id keeps test runs in parallel from sharing a file. Within one process only
        // the name tells files apart, so two live objects need different names.
        path = std::filesystem::temp_directory_path() /
               ("corvane-budget-" + std::to_string(::getpid()) + "-" + name + ".svg");
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // on disk before the constructor returns. The rectangle is far larger than the sizes used,
        // so the image is one solid colour right to its edges.
        std::ofstream(path) << R"(<svg xmlns="http://www.w3.org/2000/svg" )" << size
                            << R"(><rect width="10000" height="10000" fill="#3060c0"/></svg>)";
    }
    ~TempSvg() { std::filesystem::remove(path); }
};

} // namespace

TEST(TextureBudget, OverBudgetTheLeastRecentlyDrawnImageGoesAndWhatTheFrameDrawsStays) {
    const std::string png = FIXTURES + "red-blue.png"; // 16 x 8
    const TempSvg small("small", R"(width="10" height="10")");
    const TempSvg panel("panel", R"(width="172" height="32")");
    Screen screen;
    TextureCache& cache = screen.renderer.Textures();
    // Room for the panel and the small image, not for the PNG as well.
    cache.SetBudget((172 * 32 + 10 * 10) * 4);

    // Sizes in bytes: PNG 16 x 8 x 4 = 512, small 400, panel 22016. The budget is 22416, exactly
    // small plus panel, so the third draw takes the total 512 over and the PNG, drawn longest ago,
    // has to go.
    screen.DrawOnly(png, {0, 0, 16, 8});
    screen.DrawOnly(small.path.string(), {0, 0, 10, 10});
    screen.DrawOnly(panel.path.string(), {0, 0, 172, 32});
    EXPECT_EQ(cache.Count(), 2u);
    EXPECT_LE(cache.Bytes(), cache.Budget());

    // The PNG went (drawing it makes it again); the small image stayed (drawing it makes nothing).
    std::size_t made = cache.Created();
    // The order of these two checks matters: drawing the PNG makes it again and pushes the total
    // over budget, which could release the small image before it had been checked.
    screen.DrawOnly(small.path.string(), {0, 0, 10, 10});
    EXPECT_EQ(cache.Created(), made);
    screen.DrawOnly(png, {0, 0, 16, 8});
    EXPECT_EQ(cache.Created(), made + 1);

    // An image larger than the whole budget is still drawn, and kept while it is drawn.
    cache.SetBudget(0);
    // With a budget of 0 nothing fits, so the one image left afterwards is the panel, held only
    // because this frame draws it.
    screen.DrawOnly(panel.path.string(), {20, 40, 172, 32});
    EXPECT_EQ(cache.Count(), 1u);
    // The pitch is in bytes, so the row is found through a byte pointer and only then indexed as
    // 32-bit pixels. Column 100, row 50 lies inside the panel, which covers 20 to 192 across and
    // 40 to 72 down.
    const Uint32 inside = reinterpret_cast<Uint32*>(static_cast<Uint8*>(screen.surface->pixels) +
                                                    50 * screen.surface->pitch)[100];
    EXPECT_EQ(inside, 0xFF3060C0u);
    made = cache.Created();
    // The same draw again must make nothing: an image over the budget survives from one frame to
    // the next as long as both draw it.
    screen.DrawOnly(panel.path.string(), {20, 40, 172, 32});
    EXPECT_EQ(cache.Created(), made);
}

TEST(TextureBudget, ANewSceneMakesRoomBeforeItsImagesAreMadeNotAfter) {
    const TempSvg before("before", R"(width="172" height="32")");
    const TempSvg after("after", R"(width="172" height="32")");
    const std::string png = FIXTURES + "red-blue.png";
    Screen screen;
    TextureCache& cache = screen.renderer.Textures();
    // Room for one panel and the PNG, 22016 + 512 = 22528 bytes. Making the second panel before
    // releasing the first would take the peak to 44544, which the final count and size alone would
    // not reveal.
    cache.SetBudget(172 * 32 * 4 + 16 * 8 * 4);
    screen.DrawOnly(before.path.string(), {0, 0, 172, 32});
    screen.DrawOnly(png, {0, 0, 16, 8});
    screen.DrawOnly(after.path.string(), {0, 0, 172, 32});
    EXPECT_LE(cache.PeakBytes(), cache.Budget()) << "the old panel was kept while the new was made";
    // The PNG and the new panel are left. The old panel was drawn before the PNG, so releasing it
    // alone makes enough room.
    EXPECT_EQ(cache.Count(), 2u);
}

TEST(TextureBudget, ASpriteWhollyOutsideTheClipMakesNoImage) {
    const TempSvg seat("seat", R"(width="100" height="100")");
    struct Case {
        const char* what;
        DrawRect at;
        bool clipped; // drawn inside a clip of the left half
        std::size_t kept;
    } cases[] = {
        {"right of the screen", {300, 0, 100, 100}, false, 0},
        {"above the screen", {0, -150, 100, 100}, false, 0},
        {"in the right half, clipped to the left", {120, 0, 60, 60}, true, 0},
        {"partly on the screen", {-50, -50, 60, 60}, false, 1},
        {"across the clip's edge", {90, 0, 60, 60}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new screen for each case starts with an empty cache, so the count is due to this
        // sprite alone.
        Screen screen;
        DrawList list;
        list.SetCanvas(200, 100);
        if (c.clipped)
            list.PushClip({0, 0, 100, 100});
        list.Sprite(seat.path.string(), c.at);
        if (c.clipped)
            list.PopClip();
        screen.renderer.Draw(list);
        EXPECT_EQ(screen.renderer.Textures().Count(), c.kept);
    }
}

TEST(TextureBudget, AnImageNotDrawnForLongIsReleasedWithinTheBudget) {
    const std::string png = FIXTURES + "red-blue.png";
    const std::string svg = FIXTURES + "green.svg";
    Screen screen;
    TextureCache& cache = screen.renderer.Textures();
    screen.DrawOnly(png, {0, 0, 16, 8});
    // The PNG is drawn once and then left out for exactly IDLE_FRAMES frames, the last point at
    // which it must still be held. No budget is set here, so idleness and not size is what
    // releases it.
    for (std::uint64_t frame = 0; frame < TextureCache::IDLE_FRAMES; ++frame)
        screen.DrawOnly(svg, {0, 0, 10, 10});
    EXPECT_EQ(cache.Count(), 2u) << "not yet idle for long enough";
    // One frame more passes the limit. The SVG, drawn in that frame, stays at 10 x 10 x 4 = 400
    // bytes.
    screen.DrawOnly(svg, {0, 0, 10, 10});
    EXPECT_EQ(cache.Count(), 1u);
    EXPECT_EQ(cache.Bytes(), 10u * 10u * 4u);
}

TEST(TextureBudget, AnSvgSizedInOtherUnitsIsRasterisedToLearnItsSize) {
    const TempSvg inches("inches", R"(width="0.5in" height="0.25in")");
    Screen screen;
    screen.DrawOnly(inches.path.string(), {0, 0, 40, 20});
    const CachedTexture& t = screen.renderer.Textures().Get(inches.path.string());
    EXPECT_TRUE(t.loaded);
    EXPECT_GT(t.imageW, 0);
    // Only the 2:1 shape is checked, since the pixel size of an inch depends on the resolution the
    // rasteriser assumes.
    EXPECT_EQ(t.imageW, 2 * t.imageH);
}

TEST(TextureCache, AnSvgStretchedOutOfShapeOrBeyondTheLargestRasterIsNotRasterisedEveryFrame) {
    // A panorama three screens wide, drawn whole or panned across, at first small or at once; a
    // tall strip; a panel stretched to another shape as it grows (the rasteriser keeps shapes).
    const TempSvg wide("wide", R"(width="5760" height="1080")");
    const TempSvg tall("tall", R"(width="300" height="6000")");
    const TempSvg panel("panel", R"(width="172" height="32")");
    struct Case {
        // Held by reference because a copied TempSvg would delete the file when the copy is
        // destroyed, and the later cases still need it.
        const TempSvg& svg;
        DrawRect first, then;
        int sharpest; // the least the longer side of what is kept may be
    } cases[] = {
        {wide, {0, 0, 5760, 1080}, {0, 0, 5760, 1080}, 4000},
        {wide, {0, 0, 192, 36}, {-1920, 0, 5760, 1080}, 4000},
        {wide, {0, 0, 5760, 1080}, {0, 0, 6400, 1200}, 4000},
        {tall, {0, 0, 150, 3000}, {0, -2000, 450, 9000}, 4000},
        {panel, {0, 0, 86, 32}, {0, 0, 400, 200}, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.svg.path.filename().string() + " then " +
                     std::to_string(static_cast<int>(c.then.w)));
        Screen screen;
        TextureCache& cache = screen.renderer.Textures();
        screen.DrawOnly(c.svg.path.string(), c.first);
        screen.DrawOnly(c.svg.path.string(), c.then);
        // The first two draws may each make an image, as the size changes between them. Counting
        // starts after them, so the three repeats show whether the held image is accepted for a
        // size it cannot match exactly.
        const std::size_t made = cache.Created();
        for (int frame = 0; frame < 3; ++frame)
            screen.DrawOnly(c.svg.path.string(), c.then);
        EXPECT_EQ(cache.Created(), made);
        const CachedTexture& t = cache.Get(c.svg.path.string());
        // The upper bound caps the raster and the lower one keeps it sharp. The wide image at 4096
        // across is 768 high, well short of the 5760 asked for, and must still not be made again.
        // The panel asked for at 400 x 200 keeps its 172:32 shape, so a raster 400 wide is only
        // about 74 high.
        EXPECT_LE(std::max(t.textureW, t.textureH), 4096);
        EXPECT_GE(std::max(t.textureW, t.textureH), c.sharpest);
    }
}

TEST(TextureCache, AnImageDrawnScaledAndUnscaledIsHeldOnceAndDrawsAsTheRendererAlone) {
    const std::string png = FIXTURES + "red-blue.png"; // 16 x 8
    const TempSvg svg("twice", R"(width="20" height="10")");
    for (const std::string& path : {png, svg.path.string()}) {
        SCOPED_TRACE(path);
        DrawList list;
        list.SetCanvas(200, 100);
        list.Sprite(path, {60, 40, 16, 8});  // unscaled, into the surface
        list.Sprite(path, {10, 10, 40, 20}); // scaled, into the surface
        SpriteStyle radial;
        // A partial radial fill cannot be done as a plain copy of a rectangle, so it brings the
        // SDL texture into use beside the direct drawing from the same image.
        radial.fillAmount = 0.6f;
        radial.fillMethod = FillMethod::Radial360;
        list.Sprite(path, {120, 10, 40, 20}, radial); // by the renderer
        list.Sprite(path, {90, 60, 16, 8});
        Screen screen;
        screen.renderer.Draw(list);
        // The second frame draws from what the first one left in the cache, so the comparison
        // below covers reuse as well as first use.
        screen.renderer.Draw(list);
        const CachedTexture& t = screen.renderer.Textures().Get(path);
        ASSERT_NE(t.texture, nullptr);
        // Exactly one texture's worth of bytes: a separate copy of the pixels for direct drawing,
        // if counted, would double the figure.
        EXPECT_EQ(screen.renderer.Textures().Bytes(),
                  static_cast<std::size_t>(t.textureW * t.textureH * 4));

        SDL_Surface* alone =
            SDL_CreateRGBSurfaceWithFormat(0, 200, 100, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(alone);
        {
            // Given no surface, this one has to draw everything through SDL, which makes it the
            // reference. The inner block ends its life before the SDL renderer it uses is
            // destroyed.
            DrawRenderer byRenderer(sdl);
            byRenderer.Draw(list);
            // SDL queues render commands, so the pixels of the surface are not certain to be
            // written until the queue is flushed.
            SDL_RenderFlush(sdl);
        }
        // Rows are compared one at a time over 200 x 4 bytes, leaving out any padding the pitch
        // adds. Each row that differs adds one, however many of its pixels are wrong.
        int differing = 0;
        for (int y = 0; y < 100; ++y)
            differing +=
                std::memcmp(static_cast<Uint8*>(alone->pixels) + y * alone->pitch,
                            static_cast<Uint8*>(screen.surface->pixels) + y * screen.surface->pitch,
                            200 * 4) != 0;
        EXPECT_EQ(differing, 0) << "rows that differ";
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(alone);
    }
}

TEST(GlyphAtlas, APageDrawnFromBothDirectlyAndByTheRendererIsHeldOnce) {
    Screen screen;
    DrawList list;
    list.SetCanvas(200, 100);
    const Colour white[4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    // Two corners differ from the other two, which is what makes the second glyph a gradient. It
    // is the same letter at the same size, so both glyphs come from one page.
    const Colour fading[4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 0, 0, 0.5f}, {1, 0, 0, 0.5f}};
    list.Glyph(FONT, 20, 0, U'A', 10, 10, 22, 24, white);  // copied into the surface
    list.Glyph(FONT, 20, 0, U'A', 40, 10, 52, 24, fading); // a gradient: the renderer's
    screen.renderer.Draw(list);
    GlyphAtlas& atlas = screen.renderer.Glyphs();
    ASSERT_EQ(atlas.PageCount(), 1u);
    void* texturePixels = nullptr;
    int pitch = 0;
    // Locking is used only to learn where the texture keeps its pixels, and nothing is written.
    // The same address as the page's surface means one buffer serves both ways of drawing.
    ASSERT_EQ(SDL_LockTexture(atlas.Page(0), nullptr, &texturePixels, &pitch), 0);
    SDL_UnlockTexture(atlas.Page(0));
    EXPECT_EQ(texturePixels, atlas.PagePixels(0)->pixels);
}

TEST(GlyphAtlas, TextInManySizesStartsTheAtlasAfreshOnceOverItsPages) {
    Screen screen;
    DrawList list;
    list.SetCanvas(200, 100);
    const Colour white[4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    // Large glyphs, a handful to a page, and more of them than the pages hold.
    for (char32_t c = U'A'; c <= U'Z'; ++c)
        for (int size : {600, 700})
            list.Glyph(FONT, size, 0, c, 0, 0, 10, 10, white);
    // 26 letters in two sizes make 52 glyphs. The rectangles are only 10 x 10, but it is the font
    // size that fills the pages. The atlas is already empty when Draw returns, so the reset
    // belongs to this frame and not to the start of the next.
    screen.renderer.Draw(list);
    EXPECT_EQ(screen.renderer.Glyphs().PageCount(), 0u);
    EXPECT_EQ(screen.renderer.Glyphs().GlyphCount(), 0u);

    // After the reset a glyph must be placed afresh: a remembered position on a dropped page would
    // leave the page count at 0.
    DrawList one;
    one.SetCanvas(200, 100);
    one.Glyph(FONT, 20, 0, U'A', 0, 0, 10, 10, white);
    screen.renderer.Draw(one);
    EXPECT_EQ(screen.renderer.Glyphs().PageCount(), 1u);
}
