// Drawing straight into a software renderer's surface must give the pixels the renderer itself
// gives: each case is drawn both ways onto the same busy picture and compared bit for bit.

#include "engine/backend/DrawRenderer.h"
#include "engine/backend/SurfacePixels.h"
#include "engine/text/TextLayout.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

using namespace corvane;

namespace {

const std::string FIXTURES = std::string(CORVANE_FIXTURES) + "/backend/";
const std::string FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

SDL_Surface* MakeSurface(int w, int h) {
    return SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
}

Uint32& At(SDL_Surface* s, int x, int y) {
    return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x];
}

// Random colours; a good share fully transparent or fully opaque, as in real sprites.
void Scribble(SDL_Surface* s, unsigned seed) {
    std::mt19937 random(seed);
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            Uint32 p = static_cast<Uint32>(random());
            switch (random() % 4) {
            case 0:
                p &= 0x00FFFFFFu;
                break;
            case 1:
                p |= 0xFF000000u;
                break;
            default:
                break;
            }
            At(s, x, y) = p;
        }
}

// The first pixel where the two differ, or "" when none does.
std::string FirstDifference(SDL_Surface* a, SDL_Surface* b) {
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x)
            if (At(a, x, y) != At(b, x, y)) {
                char text[96];
                std::snprintf(text, sizeof text, "at %d,%d: renderer %08x, direct %08x", x, y,
                              At(a, x, y), At(b, x, y));
                return text;
            }
    return "";
}

// Two copies of one busy picture: one drawn by SDL's software renderer, one drawn directly.
struct TwoTargets {
    SDL_Surface* byRenderer;
    SDL_Surface* direct;
    SDL_Renderer* renderer;
    SDL_Renderer* directsRenderer;

    TwoTargets(int w, int h)
        : byRenderer(MakeSurface(w, h)), direct(MakeSurface(w, h)),
          renderer(SDL_CreateSoftwareRenderer(byRenderer)),
          directsRenderer(SDL_CreateSoftwareRenderer(direct)) {
        Scribble(byRenderer, 7);
        Scribble(direct, 7);
    }
    ~TwoTargets() {
        SDL_DestroyRenderer(renderer);
        SDL_DestroyRenderer(directsRenderer);
        SDL_FreeSurface(byRenderer);
        SDL_FreeSurface(direct);
    }
    TwoTargets(const TwoTargets&) = delete;
    TwoTargets& operator=(const TwoTargets&) = delete;
};

// A wide panel (172 x 32) written to a temporary file, removed again at the end.
struct PanelSvg {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("corvane-panel-" + std::to_string(::getpid()) + ".svg");
    PanelSvg() {
        std::ofstream(path) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="172" )"
                            << R"(height="32"><rect x="2" y="2" width="168" height="28" rx="6")"
                            << R"( fill="#203040" stroke="#e0b040" stroke-width="2"/></svg>)";
    }
    ~PanelSvg() { std::filesystem::remove(path); }
};

} // namespace

TEST(SurfacePixels, FillsAndCopiesGiveTheSoftwareRenderersPixelsBitForBit) {
    struct Case {
        const char* what;
        bool fill;
        SDL_Color colour; // fill colour, or tint
        bool blend;
        SDL_Rect rect; // destination; a copy takes the same size from the source at (3, 5)
        SDL_Rect clip;
    };
    const SDL_Rect all{0, 0, 61, 47};
    const Case cases[] = {
        {"opaque fill", true, {200, 30, 90, 255}, false, {5, 4, 37, 21}, all},
        {"fill replacing with its alpha", true, {200, 30, 90, 77}, false, {5, 4, 37, 21}, all},
        {"quarter black cover", true, {0, 0, 0, 64}, true, {0, 0, 61, 47}, all},
        {"dark translucent panel", true, {26, 26, 51, 204}, true, {-4, 9, 70, 13}, all},
        {"nearly clear fill", true, {255, 128, 3, 1}, true, {2, 2, 33, 33}, all},
        {"nearly opaque fill", true, {10, 250, 130, 254}, true, {2, 2, 33, 33}, {7, 3, 19, 40}},
        {"blended fill at full alpha", true, {10, 250, 130, 255}, true, {2, 2, 33, 33}, all},
        {"sprite by its own alpha", false, {255, 255, 255, 255}, true, {4, 3, 43, 29}, all},
        {"sprite in a group at 0.95", false, {255, 255, 255, 242}, true, {4, 3, 43, 29}, all},
        {"tinted glyph colour", false, {255, 204, 0, 255}, true, {4, 3, 43, 29}, all},
        {"tinted and faded", false, {90, 204, 17, 128}, true, {-6, -2, 43, 29}, {1, 1, 30, 30}},
        {"opaque copy", false, {255, 255, 255, 255}, false, {9, 11, 45, 30}, all},
        {"opaque copy tinted", false, {100, 150, 200, 255}, false, {9, 11, 45, 30}, all},
        {"copy cut at the edge", false, {255, 255, 255, 255}, true, {40, 30, 43, 29}, all},
    };
    SDL_Surface* source = MakeSurface(53, 41);
    Scribble(source, 11);
    // Below the scribble, rows of opaque colours and then of opaque white (the inside of a
    // picture, of a glyph), which blends may take by shorter ways.
    for (int y = 20; y < 41; ++y)
        for (int x = 0; x < 53; ++x)
            At(source, x, y) = y < 30 ? At(source, x, y) | 0xFF000000u : 0xFFFFFFFFu;
    for (const Case& c : cases) {
        TwoTargets t(61, 47);
        SDL_RenderSetClipRect(t.renderer, &c.clip);
        const SDL_BlendMode mode = c.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
        if (c.fill) {
            SDL_SetRenderDrawBlendMode(t.renderer, mode);
            SDL_SetRenderDrawColor(t.renderer, c.colour.r, c.colour.g, c.colour.b, c.colour.a);
            SDL_RenderFillRect(t.renderer, &c.rect);
            FillSurfaceRect(t.direct, c.rect, c.clip, c.colour, c.blend);
        } else {
            SDL_Texture* texture = SDL_CreateTextureFromSurface(t.renderer, source);
            SDL_SetTextureColorMod(texture, c.colour.r, c.colour.g, c.colour.b);
            SDL_SetTextureAlphaMod(texture, c.colour.a);
            SDL_SetTextureBlendMode(texture, mode);
            const SDL_Rect from{3, 5, c.rect.w, c.rect.h};
            SDL_RenderCopy(t.renderer, texture, &from, &c.rect);
            SDL_DestroyTexture(texture);
            BlitSurfaceRect(source, from, t.direct, c.rect.x, c.rect.y, c.clip, c.colour, c.blend);
        }
        SDL_RenderFlush(t.renderer);
        EXPECT_EQ(FirstDifference(t.byRenderer, t.direct), "") << c.what;
    }
    SDL_FreeSurface(source);
}

TEST(SurfacePixels, ScaledCopiesGiveTheSoftwareRenderersPixelsBitForBit) {
    // Linear scaling, as sprite textures are drawn: down and up, along one side only, past the
    // surface's edges (scaled whole, then cut) and cut by a clip inside it (cut first, in
    // proportion), tinted, faded and plain, from one-pixel-wide parts, drawn in two bands.
    struct Case {
        const char* what;
        SDL_Rect from;
        SDL_Rect to;
        SDL_Rect clip;
        SDL_Color tint;
        bool blend;
    };
    const SDL_Rect all{0, 0, 61, 47};
    const SDL_Color white{255, 255, 255, 255};
    const Case cases[] = {
        {"smaller", {0, 0, 53, 41}, {3, 2, 37, 29}, all, white, true},
        {"larger", {5, 4, 20, 13}, {1, 1, 57, 44}, all, white, true},
        {"only taller", {2, 3, 40, 30}, {7, 5, 40, 39}, all, white, true},
        {"only narrower", {2, 3, 40, 30}, {7, 5, 23, 30}, all, white, true},
        {"past the left and top", {0, 0, 53, 41}, {-9, -6, 47, 33}, all, white, true},
        {"past the right and bottom", {4, 6, 30, 20}, {30, 25, 45, 31}, all, white, true},
        {"past the edge and clipped", {0, 0, 53, 41}, {-5, 3, 70, 30}, {8, 6, 30, 20}, white, true},
        {"clipped inside the surface", {3, 1, 47, 37}, {2, 3, 55, 40}, {9, 7, 31, 23}, white, true},
        {"clipped, larger", {10, 10, 9, 7}, {4, 4, 50, 38}, {13, 11, 29, 17}, white, true},
        {"clip missing it", {0, 0, 20, 20}, {2, 2, 30, 30}, {40, 40, 10, 5}, white, true},
        {"tinted", {0, 0, 53, 41}, {3, 2, 37, 29}, all, {90, 204, 17, 255}, true},
        {"faded and clipped",
         {3, 1, 47, 37},
         {2, 3, 55, 40},
         {9, 7, 31, 23},
         {255, 255, 255, 128},
         true},
        {"plain copy", {3, 1, 47, 37}, {2, 3, 55, 40}, all, white, false},
        {"plain copy, clipped", {3, 1, 47, 37}, {2, 3, 55, 40}, {9, 7, 31, 23}, white, false},
        {"tinted copy past the edge",
         {3, 1, 47, 37},
         {20, 3, 55, 40},
         all,
         {100, 150, 200, 255},
         false},
        {"one pixel wide", {7, 2, 1, 30}, {10, 4, 9, 35}, all, white, true},
        {"one pixel high", {2, 7, 30, 1}, {4, 10, 35, 9}, all, white, true},
    };
    SDL_Surface* source = MakeSurface(53, 41);
    Scribble(source, 11);
    ScaleScratch scratch;
    for (const Case& c : cases) {
        TwoTargets t(61, 47);
        SDL_RenderSetClipRect(t.renderer, &c.clip);
        SDL_Texture* texture = SDL_CreateTextureFromSurface(t.renderer, source);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        SDL_SetTextureColorMod(texture, c.tint.r, c.tint.g, c.tint.b);
        SDL_SetTextureAlphaMod(texture, c.tint.a);
        SDL_SetTextureBlendMode(texture, c.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_RenderCopy(t.renderer, texture, &c.from, &c.to);
        SDL_RenderFlush(t.renderer);
        SDL_DestroyTexture(texture);
        ScaledCopy copy;
        if (PlaceScaledCopy(source->w, source->h, c.from, c.to, 61, 47, c.clip, copy))
            for (const SDL_Rect band : {SDL_Rect{0, 0, 61, 20}, SDL_Rect{0, 20, 61, 27}})
                ScaleSurfaceRect(source, copy, t.direct, band, c.tint, c.blend, scratch);
        EXPECT_EQ(FirstDifference(t.byRenderer, t.direct), "") << c.what;
    }
    SDL_FreeSurface(source);
}

TEST(DrawRenderer, DrawingIntoTheSurfaceGivesTheFrameTheSoftwareRendererGives) {
    // Fractional places and sizes, clips, groups, tints, scaled and unscaled sprites, and text
    // with a coloured word and a gradient: each part is drawn directly or left to the
    // renderer, and the frame must not show which.
    TextSettings settings;
    settings.fontFamily = FONT;
    settings.fontSize = 19;
    TextLayouter layouter;
    TextLayout text;
    layouter.LayOut("Nobody <color=#ffcc00>touched</color> the <b>desk</b>", settings, 180, 60,
                    text);
    ASSERT_GT(text.CharacterCount(), 10);
    text.SetCharacterCorners(
        2, {Colour{1, 1, 1, 1}, Colour{1, 1, 1, 1}, Colour{1, 0, 0, 1}, Colour{1, 0, 0, 1}});

    DrawList list;
    const auto record = [&](float canvasW, float canvasH) {
        list.Clear();
        list.SetCanvas(canvasW, canvasH);
        list.Sprite(FIXTURES + "green.svg", {0, 0, 200, 120});
        // A background under a dimming cover, then a picture under a larger one.
        list.Solid({0, 0, 200, 120}, Colour{0.2f, 0.3f, 0.9f, 0.4f});
        list.Solid({10.5f, 3.25f, 80.7f, 40.2f}, Colour{0.8f, 0.1f, 0.3f, 1});
        list.Sprite(FIXTURES + "red-blue.png", {20, 60, 16, 8});
        list.Solid({14, 55, 30, 22}, Colour{0.9f, 0.8f, 0.1f, 0.6f});
        list.Sprite(FIXTURES + "red-blue.png", {20.4f, 30.6f, 16, 8});
        list.Sprite(FIXTURES + "red-blue.png", {40, 30, 37, 19});
        SpriteStyle tinted;
        tinted.tint = Colour{0.3f, 1, 0.6f, 0.7f};
        list.Sprite(FIXTURES + "red-blue.png", {60, 50, 16, 8}, tinted);
        // Transparent margins and a hole, whole, tinted and cut by the clip below.
        list.Sprite(FIXTURES + "ring.svg", {150, 5, 40, 30});
        list.Sprite(FIXTURES + "ring.svg", {150, 40, 40, 30}, tinted);
        list.Solid({0, 0, 200, 120}, Colour{0, 0, 0, 0.25f});
        list.PushClip({15.5f, 20, 120, 70.3f});
        list.Solid({0, 0, 150, 100}, Colour{0.1f, 0.1f, 0.2f, 0.8f});
        list.PushAlpha(0.95f);
        list.Text(text.quads, 12.6f, 24.5f);
        list.Sprite(FIXTURES + "green.svg", {100, 60, 30, 30});
        list.Sprite(FIXTURES + "ring.svg", {110, 72, 40, 30});
        list.PopAlpha();
        list.PopClip();
        SpriteStyle radial;
        radial.fillAmount = 0.7f;
        radial.fillMethod = FillMethod::Radial360;
        list.Sprite(FIXTURES + "green.svg", {150, 80, 24, 24}, radial);
    };

    TwoTargets t(403, 241);
    DrawRenderer byRenderer(t.renderer);
    DrawRenderer direct(t.directsRenderer, t.direct);
    EXPECT_FALSE(byRenderer.DrawsIntoSurface());
    ASSERT_TRUE(direct.DrawsIntoSurface());
    // Output pixels as canvas units, then a canvas of about half the output, so that canvas
    // units land between output pixels and glyphs are drawn at another size.
    const Vec2 canvases[] = {{403, 241}, {403, 241}, {200, 120}, {200, 120}};
    for (const Vec2& canvas : canvases) {
        record(canvas.x, canvas.y);
        byRenderer.Draw(list);
        direct.Draw(list);
        SDL_RenderFlush(t.renderer);
        SDL_RenderFlush(t.directsRenderer);
        EXPECT_EQ(FirstDifference(t.byRenderer, t.direct), "") << "canvas " << canvas.x;
    }
    EXPECT_NE(direct.Textures().Get(FIXTURES + "red-blue.png").pixels, nullptr);
    EXPECT_EQ(byRenderer.Textures().Get(FIXTURES + "red-blue.png").pixels, nullptr);
}

TEST(DrawRenderer, ABackgroundUnderACoverWithDrawingsBetweenGivesTheRenderersFrame) {
    // The background and the cover are taken in one pass wherever what lies between them - a
    // picture with transparent ends, a scaled one, a panel, one under a clip - leaves the
    // background alone; everywhere else in order.
    DrawList list;
    list.SetCanvas(200, 120);
    list.Sprite(FIXTURES + "green.svg", {0, 0, 200, 120});
    list.Sprite(FIXTURES + "ring.svg", {30, 20, 40, 30});
    list.Sprite(FIXTURES + "ring.svg", {60, 10, 90, 70});
    list.Solid({5, 70, 60, 30}, Colour{0.9f, 0.2f, 0.1f, 0.5f});
    list.Sprite(FIXTURES + "red-blue.png", {120, 80, 40, 24});
    list.PushClip({100, 0, 30, 120});
    list.Sprite(FIXTURES + "ring.svg", {90, 50, 40, 30});
    list.PopClip();
    list.Solid({0, 0, 200, 120}, Colour{0, 0, 0, 0.3f});
    list.Sprite(FIXTURES + "ring.svg", {140, 5, 40, 30});
    TwoTargets t(400, 240); // the background reaches across whole rows
    DrawRenderer byRenderer(t.renderer);
    DrawRenderer direct(t.directsRenderer, t.direct);
    for (int frame = 0; frame < 2; ++frame) {
        byRenderer.Draw(list);
        direct.Draw(list);
        SDL_RenderFlush(t.renderer);
        SDL_RenderFlush(t.directsRenderer);
        EXPECT_EQ(FirstDifference(t.byRenderer, t.direct), "") << "frame " << frame;
    }
}

TEST(DrawRenderer, ASurfaceOfAnotherFormatIsLeftToTheRenderer) {
    SDL_Surface* rgb565 = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 16, SDL_PIXELFORMAT_RGB565);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(rgb565);
    {
        DrawRenderer drawing(renderer, rgb565);
        EXPECT_FALSE(drawing.DrawsIntoSurface());
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(rgb565);
}

TEST(TextureCache, AnSvgDrawnInAnotherShapeIsKeptAtTheDrawnSizeAndNotRemade) {
    // The panel drawn narrower and taller than its shape, as the dialogue box is.
    const PanelSvg panel;
    const std::filesystem::path& path = panel.path;
    SDL_Surface* target = MakeSurface(200, 100);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    {
        DrawRenderer drawing(renderer, target);
        DrawList list;
        list.Sprite(path.string(), {10, 20, 156, 28});
        drawing.Draw(list);
        const std::size_t made = drawing.Textures().Created();
        for (int frame = 0; frame < 3; ++frame)
            drawing.Draw(list);
        const CachedTexture& t = drawing.Textures().Get(path.string());
        EXPECT_EQ(t.textureW, 156);
        EXPECT_EQ(t.textureH, 28);
        EXPECT_EQ(drawing.Textures().Created(), made);
        // The panel fills its rectangle: its stroke colour on the edges, its fill inside.
        SDL_RenderFlush(renderer);
        const Uint32 inside = At(target, 88, 34);
        EXPECT_EQ(inside & 0xFFFFFFu, 0x203040u);
        EXPECT_EQ(At(target, 88, 16) & 0xFFFFFFu, 0u) << "above the panel";
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}

TEST(DrawRenderer, ASpriteDrawnLargerLaterInTheFrameShowsAtBothSizes) {
    // The larger drawing makes the panel's picture again while the smaller one, which uses
    // the old picture, is still waiting to be drawn.
    const PanelSvg panel;
    DrawList list;
    list.Sprite(panel.path.string(), {4, 4, 43, 8});
    list.Sprite(panel.path.string(), {4, 20, 172, 32});
    list.Sprite(panel.path.string(), {4, 60, 190, 40});
    TwoTargets t(200, 110);
    DrawRenderer byRenderer(t.renderer);
    DrawRenderer direct(t.directsRenderer, t.direct);
    byRenderer.Draw(list);
    direct.Draw(list);
    SDL_RenderFlush(t.renderer);
    SDL_RenderFlush(t.directsRenderer);
    EXPECT_EQ(FirstDifference(t.byRenderer, t.direct), "");
    EXPECT_NE(At(t.direct, 20, 8) & 0xFFFFFFu, 0u) << "the small panel";
}

TEST(DrawRenderer, ABusyFrameDrawnBySeveralThreadsHasTheOneThreadsPixels) {
    // A frame large enough to be shared, with a last band shorter than the rest: a scaled
    // background under a cover with portraits between, clipped panels and text (one glyph with
    // a gradient, drawn by the renderer), and a radial fill the renderer draws between what is
    // drawn directly before and after it.
    TextSettings settings;
    settings.fontFamily = FONT;
    settings.fontSize = 15;
    TextLayouter layouter;
    TextLayout text;
    layouter.LayOut("The <b>letter</b> was <color=#ffcc00>gone</color>, the latch forced", settings,
                    150, 60, text);
    ASSERT_GT(text.CharacterCount(), 10);
    text.SetCharacterCorners(
        4, {Colour{1, 1, 1, 1}, Colour{1, 1, 1, 1}, Colour{0, 1, 0, 1}, Colour{0, 1, 0, 1}});
    DrawList list;
    list.SetCanvas(200, 120);
    list.Sprite(FIXTURES + "green.svg", {0, 0, 200, 120});
    list.Sprite(FIXTURES + "ring.svg", {30, 20, 60, 80});
    list.Sprite(FIXTURES + "red-blue.png", {110, 30, 50, 70});
    list.Solid({0, 0, 200, 120}, Colour{0, 0, 0, 0.3f});
    list.PushClip({12.5f, 70, 150, 45.3f});
    list.Solid({0, 60, 200, 60}, Colour{0.1f, 0.1f, 0.2f, 0.8f});
    list.Text(text.quads, 14.2f, 72.6f);
    list.PopClip();
    SpriteStyle radial;
    radial.fillAmount = 0.6f;
    radial.fillMethod = FillMethod::Radial360;
    list.Sprite(FIXTURES + "green.svg", {170, 90, 24, 24}, radial);
    SpriteStyle tinted;
    tinted.tint = Colour{0.3f, 1, 0.6f, 0.7f};
    list.PushAlpha(0.9f);
    list.Sprite(FIXTURES + "ring.svg", {150, 5, 40, 100}, tinted);
    list.Solid({175, 80, 20, 30}, Colour{0.9f, 0.2f, 0.1f, 0.5f});
    list.PopAlpha();

    TwoTargets t(1283, 731);
    DrawRenderer alone(t.renderer, t.byRenderer);
    DrawRenderer shared(t.directsRenderer, t.direct);
    alone.SetDrawWorkers(1);
    shared.SetDrawWorkers(4);
    for (int frame = 0; frame < 2; ++frame) {
        alone.Draw(list);
        shared.Draw(list);
        SDL_RenderFlush(t.renderer);
        SDL_RenderFlush(t.directsRenderer);
        EXPECT_EQ(alone.LastDrawnBy(), 1);
        EXPECT_EQ(shared.LastDrawnBy(), 4);
        EXPECT_EQ(FirstDifference(t.byRenderer, t.direct), "") << "frame " << frame;
    }
}
