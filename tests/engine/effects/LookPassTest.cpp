/*
 * Checks the colour, vignette and wave effects of LookPass on small pixel buffers, then checks
 * that the window backend shows the same look as the headless one. The buffer tests call Apply
 * directly and compare single pixels with values worked out by hand. The last test records one
 * DrawList for both backends, saves a screenshot from each and compares the two images pixel by
 * pixel. Pixels are 32-bit words with alpha in the top byte, then red, green and blue, and the
 * helpers below rely on that order.
 */
#include "engine/effects/LookPass.h"
#include "engine/backend/DrawList.h"
#include "engine/backend/HeadlessBackend.h"
#include "engine/backend/SdlBackend.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace corvane;

namespace {

// Builds an opaque pixel: Rgb(200, 40, 10) is 0xffc8280a. The channels are not clamped, so each
// must be within 0 to 255 or it spills into its neighbour.
constexpr std::uint32_t Rgb(int r, int g, int b) {
    return 0xff000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}
// The shift binds tighter than the mask, so this reads as (p >> 16) & 0xff.
int R(std::uint32_t p) {
    return int(p >> 16 & 0xff);
}
int G(std::uint32_t p) {
    return int(p >> 8 & 0xff);
}
int B(std::uint32_t p) {
    return int(p & 0xff);
}

TEST(LookPass, ColourSettingsMoveWithTheWeight) {
    struct Case {
        const char* what;
        LookProfile profile;
        float weight;
        std::uint32_t in, out;
    };
    LookProfile grey;
    grey.saturation = 0;
    LookProfile contrast;
    contrast.contrast = 2;
    LookProfile red;
    red.tint = {1, 0, 0, 1};
    LookProfile dim;
    dim.brightness = 0.5f;
    // Each expected value is the full effect mixed with the input by the weight. Full grey gives
    // 72, the luma of (200, 40, 10) with the Rec. 709 weights; at weight 0.5 red is (200 + 72) / 2
    // = 136. Contrast 2 doubles the distance from the middle: 192 goes to 256 and is held at 255,
    // 64 goes to 0, and 128 stays. Half a red tint multiplies green by 0.5, so 100 becomes 50.
    const Case cases[] = {
        {"no weight changes nothing", grey, 0, Rgb(200, 40, 10), Rgb(200, 40, 10)},
        {"full grey is the luma", grey, 1, Rgb(200, 40, 10), Rgb(72, 72, 72)},
        {"half grey is half way", grey, 0.5f, Rgb(200, 40, 10), Rgb(136, 56, 41)},
        {"contrast spreads from the middle", contrast, 1, Rgb(192, 64, 128), Rgb(255, 0, 128)},
        {"a tint multiplies", red, 1, Rgb(200, 100, 50), Rgb(200, 0, 0)},
        {"half a tint", red, 0.5f, Rgb(200, 100, 50), Rgb(200, 50, 25)},
        {"brightness", dim, 1, Rgb(200, 100, 50), Rgb(100, 50, 25)},
    };
    LookPass pass;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint32_t> pixels(4, c.in);
        pass.Apply(pixels.data(), 2, 2, 2, {{c.profile, c.weight, 0}});
        // One step of tolerance leaves room for rounding; the alpha below has to stay exactly 255.
        EXPECT_NEAR(R(pixels[0]), R(c.out), 1);
        EXPECT_NEAR(G(pixels[0]), G(c.out), 1);
        EXPECT_NEAR(B(pixels[0]), B(c.out), 1);
        EXPECT_EQ(pixels[0] >> 24, 0xffu);
    }
}

TEST(LookPass, AVignetteDarkensTheCornersAndLeavesTheMiddle) {
    LookProfile look;
    look.vignette = 1;
    std::vector<std::uint32_t> pixels(100 * 60, Rgb(200, 200, 200));
    LookPass pass;
    pass.Apply(pixels.data(), 100, 60, 100, {{look, 1, 0}});
    // Row 30, column 50 is the middle of the 100 × 60 image and must come through unchanged,
    // without a tolerance.
    EXPECT_EQ(pixels[30 * 100 + 50], Rgb(200, 200, 200));
    EXPECT_LT(R(pixels[0]), 20);
    // Both pixels are in the middle row, so only their distance from the side differs.
    EXPECT_LT(R(pixels[30 * 100 + 2]), R(pixels[30 * 100 + 30])); // darker towards the edge
}

TEST(LookPass, AWaveMovesRowsSidewaysByTheirPhase) {
    LookProfile look;
    // Wave sizes are given for a frame 1080 high and shrink with the real height: 54 × 60 / 1080 =
    // 3 pixels here, and 720 becomes 40 rows.
    look.waveAmplitude = 1080.0f / 60.0f * 3; // 3 pixels on a 60-pixel-high frame
    look.waveLength = 1080.0f / 60.0f * 40;   // 40 rows from crest to crest
    // Red is ten times the column, so the red of an output pixel tells which column it was read
    // from. At row 10 the shift is +3, so column 5 reads column 8 and shows 80. Column 19 would
    // read column 22, past the edge, and gets the last column's 190.
    std::vector<std::uint32_t> pixels(20 * 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 20; ++x)
            pixels[size_t(y * 20 + x)] = Rgb(x * 10, 0, 0);
    LookPass pass;
    pass.Apply(pixels.data(), 20, 60, 20, {{look, 1, 0}});
    EXPECT_EQ(R(pixels[0 * 20 + 5]), 50);    // sin 0: no shift
    EXPECT_EQ(R(pixels[10 * 20 + 5]), 80);   // a quarter wave down: 3 pixels
    EXPECT_EQ(R(pixels[30 * 20 + 5]), 20);   // three quarters: -3
    EXPECT_EQ(R(pixels[10 * 20 + 19]), 190); // the edge repeats itself
}

// The same frame with the same look, drawn offscreen and in a window, reads back the same.
TEST(LookPass, TheWindowShowsTheLookAsTheSoftwarePathDoes) {
    LookProfile look;
    look.saturation = 0.3f;
    look.tint = {1.0f, 0.8f, 0.5f, 0.6f};
    look.vignette = 0.7f;
    look.waveAmplitude = 20;
    // Both backends run this same function, so a difference between the images comes from the
    // drawing and not from the commands. The half-transparent rectangle brings blending into the
    // comparison, and the weight of 0.5 a look that is only partly applied.
    auto record = [&](DrawList& list) {
        list.Clear();
        list.SetCanvas(320, 180);
        list.Solid({0, 0, 320, 180}, Colour{0.2f, 0.5f, 0.9f, 1});
        list.Solid({40, 30, 120, 90}, Colour{0.9f, 0.3f, 0.1f, 1});
        list.Solid({200, 20, 60, 140}, Colour{1, 1, 1, 0.5f});
        list.AddLook({look, 0.5f, 0.25});
    };
    const std::string tag = std::to_string(::getpid());
    const auto soft =
        std::filesystem::temp_directory_path() / ("corvane-look-soft-" + tag + ".png");
    const auto win = std::filesystem::temp_directory_path() / ("corvane-look-win-" + tag + ".png");
    DrawList list;
    {
        // The screenshot is requested before the frame begins, and the backend goes out of scope
        // before the file is loaded.
        HeadlessOptions o;
        o.width = 320;
        o.height = 180;
        HeadlessBackend headless(o);
        headless.RequestScreenshot(0, soft.string());
        ASSERT_TRUE(headless.BeginFrame());
        record(list);
        headless.EndFrame(list);
    }
    {
        SdlOptions o;
        o.width = 320;
        o.height = 180;
        SdlBackend window(o);
        window.RequestScreenshot(0, win.string());
        ASSERT_TRUE(window.BeginFrame());
        record(list);
        window.EndFrame(list);
    }
    // Converts to ARGB8888, whatever format the PNG was loaded in, so that R, G and B pick the
    // right bytes. If loading fails the result is null, and freeing a null surface does nothing.
    // The caller owns the returned surface.
    auto load = [](const std::filesystem::path& p) {
        SDL_Surface* loaded = IMG_Load(p.string().c_str());
        SDL_Surface* s =
            loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
        SDL_FreeSurface(loaded);
        return s;
    };
    SDL_Surface* a = load(soft);
    SDL_Surface* b = load(win);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->w, b->w);
    ASSERT_EQ(a->h, b->h);
    int worst = 0;
    long total = 0;
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x) {
            // The pitch is the row length in bytes and may include padding, so it is divided by 4
            // to step in pixels; the width would not do.
            const auto pa = static_cast<const std::uint32_t*>(a->pixels)[y * a->pitch / 4 + x];
            const auto pb = static_cast<const std::uint32_t*>(b->pixels)[y * b->pitch / 4 + x];
            const int d = std::max(
                {std::abs(R(pa) - R(pb)), std::abs(G(pa) - G(pb)), std::abs(B(pa) - B(pb))});
            worst = std::max(worst, d);
            total += d;
        }
    // Two limits work together: no pixel may be off by more than 3 in its worst channel, and the
    // mean below 0.5 catches a small error spread over the whole picture.
    EXPECT_LE(worst, 3);
    EXPECT_LT(double(total) / (a->w * a->h), 0.5);
    // And the look is there: the blue background is no longer the colour drawn.
    const auto corner = static_cast<const std::uint32_t*>(a->pixels)[90 * a->pitch / 4 + 300];
    EXPECT_GT(std::abs(B(corner) - 229), 20);
    SDL_FreeSurface(a);
    SDL_FreeSurface(b);
    std::filesystem::remove(soft);
    std::filesystem::remove(win);
}

} // namespace
