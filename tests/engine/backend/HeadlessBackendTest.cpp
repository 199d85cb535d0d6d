/*
 * Runs the backend without a window and checks what it leaves behind. The drawing tests ask for a
 * screenshot of a frame, call BeginFrame, fill a DrawList and hand it to EndFrame, which writes
 * the PNG; Shot then loads it so that single pixels can be compared. The other tests check the
 * clock, the screen size, the texture and glyph caches and the NullAudio sink, whose clips end by
 * the time that BeginFrame advances.
 */
#include "engine/backend/HeadlessBackend.h"
#include "engine/backend/DrawRenderer.h"
#include "engine/services/Log.h"
#include "engine/text/TextLayout.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace corvane;

namespace {

const std::string FIXTURES = std::string(CORVANE_FIXTURES) + "/backend/";
// A fixed system path; the text and glyph tests need the font to be installed there.
const std::string FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Pixel {
    int r, g, b;
};

// A written screenshot, read back.
class Shot {
public:
    // Converts whatever format the PNG loads in to 32-bit ARGB, which the pixel readers below take
    // for granted. If loading or converting fails the surface stays null and Loaded is false.
    explicit Shot(const std::string& path) : surface_(IMG_Load(path.c_str())) {
        if (surface_) {
            SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface_, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(surface_);
            surface_ = argb;
        }
    }
    ~Shot() { SDL_FreeSurface(surface_); }
    // The other readers use the surface without a check, so a test must assert this first.
    bool Loaded() const { return surface_ != nullptr; }
    int W() const { return surface_->w; }
    int H() const { return surface_->h; }
    Pixel At(int x, int y) const {
        // The pitch counts bytes and may include padding, so the row is found on a byte pointer
        // before it is read as 32-bit pixels.
        const auto* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch);
        const Uint32 p = row[x];
        return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                static_cast<int>(p & 0xFF)};
    }
    // Pixels that are not fully opaque (a screen has no transparency, so a picture of it has
    // none either).
    int SeeThroughPixels() const {
        int n = 0;
        for (int y = 0; y < H(); ++y)
            for (int x = 0; x < W(); ++x) {
                const auto* row = reinterpret_cast<const Uint32*>(
                    static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch);
                n += (row[x] >> 24) != 0xFF;
            }
        return n;
    }
    // Pixels in the rectangle that are brighter than the background.
    int LitPixels(int x0, int y0, int x1, int y1) const {
        // The right and bottom edges are left out. A pixel is lit when its channels add up to more
        // than 200: the test's grey background gives 3 x 51 = 153 and is not, pure red gives 255
        // and is.
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Pixel p = At(x, y);
                if (p.r + p.g + p.b > 200)
                    ++n;
            }
        return n;
    }

private:
    SDL_Surface* surface_;
};

// The tolerance takes up rounding in blending and scaling.
void ExpectNear(Pixel got, Pixel want, const char* what, int tolerance = 3) {
    EXPECT_NEAR(got.r, want.r, tolerance) << what;
    EXPECT_NEAR(got.g, want.g, tolerance) << what;
    EXPECT_NEAR(got.b, want.b, tolerance) << what;
}

// The process id keeps test runs at the same time from overwriting each other's files. The same
// name gives the same path again within one process, which the texture test uses to remove its
// files.
std::string TempPng(const char* name) {
    return (std::filesystem::temp_directory_path() /
            (std::string("corvane-") + std::to_string(::getpid()) + "-" + name + ".png"))
        .string();
}

} // namespace

TEST(HeadlessBackend, ClockAdvancesByTheFixedStepFromZero) {
    HeadlessOptions o;
    o.deltaTime = 0.25;
    HeadlessBackend backend(o);
    for (int f = 0; f < 4; ++f) {
        ASSERT_TRUE(backend.BeginFrame());
        // The first BeginFrame is frame 0 at time 0; the clock moves on only from the second.
        // Steps of 0.25 add up without rounding.
        EXPECT_EQ(backend.Clock().frame, f);
        EXPECT_DOUBLE_EQ(backend.Clock().time, 0.25 * f);
        EXPECT_DOUBLE_EQ(backend.Clock().deltaTime, 0.25);
    }
    // Quit shows in the result of the next BeginFrame, which is how a frame loop learns to end.
    backend.Quit();
    EXPECT_FALSE(backend.BeginFrame());
}

TEST(HeadlessBackend, DrawsOnlyTheFramesAScreenshotWasAskedFor) {
    HeadlessOptions o;
    o.width = 64;
    o.height = 36;
    HeadlessBackend backend(o);
    const std::string path = TempPng("only");
    backend.RequestScreenshot(3, path);
    DrawList list;
    for (int f = 0; f < 6; ++f) {
        backend.BeginFrame();
        list.Clear();
        list.Solid({0, 0, 64, 36}, Colour{1, 1, 1, 1});
        backend.EndFrame(list);
        // Frames 0 to 2 are skipped, frame 3 is drawn for its screenshot, and the count then stays
        // at 1 although every frame hands over a list.
        EXPECT_EQ(backend.DrawnFrames(), f < 3 ? 0 : 1) << "frame " << f;
    }
    EXPECT_TRUE(std::filesystem::exists(path));
    std::filesystem::remove(path);
}

TEST(HeadlessBackend, AScreenshotThatCannotBeWrittenNamesTheFile) {
    HeadlessOptions o;
    o.width = 8;
    o.height = 8;
    HeadlessBackend backend(o);
    backend.RequestScreenshot(0, "/nonexistent-dir/shot.png");
    backend.BeginFrame();
    try {
        // The file is written here, not when it is requested, so this is the call that throws.
        backend.EndFrame(DrawList{});
        FAIL() << "expected an error";
    } catch (const BackendError& e) {
        // Finding the text at position 0 means that the message starts with it; whatever reason
        // follows is left open.
        EXPECT_EQ(std::string(e.what()).rfind(
                      "/nonexistent-dir/shot.png: cannot write the screenshot", 0),
                  0u);
    }
}

// A small known frame: canvas 200x100 on a 400x200 screen (scale 2).
TEST(HeadlessBackend, ScreenshotShowsSpritesBlendingClipsAndText) {
    HeadlessOptions o;
    o.width = 400;
    o.height = 200;
    HeadlessBackend backend(o);
    const std::string path = TempPng("known");
    backend.RequestScreenshot(0, path);
    backend.BeginFrame();

    DrawList list;
    // From here on, positions in the list are canvas units, and a pixel checked below is at twice
    // those: canvas (15, 20) is output (30, 40).
    list.SetCanvas(200, 100);
    list.Solid({0, 0, 200, 100}, Colour{0.2f, 0.2f, 0.2f, 1});
    // The sprite's left half is red, its right half blue.
    list.Sprite(FIXTURES + "red-blue.png", {10, 10, 32, 16});
    // A group at alpha 0.5 holding a white rectangle at alpha 0.5: 0.25 white over grey.
    list.PushAlpha(0.5f);
    list.Solid({50, 10, 20, 20}, Colour{1, 1, 1, 0.5f});
    list.PopAlpha();
    // A tinted sprite: blue half multiplied by the tint gives black, red half gives red*0.
    SpriteStyle tinted;
    tinted.tint = Colour{0, 1, 1, 1};
    list.Sprite(FIXTURES + "red-blue.png", {80, 10, 16, 8}, tinted);
    // Source rect: only the blue half, stretched.
    SpriteStyle blueOnly;
    // Source rectangles are in pixels of the image, which is 16 x 8, so the right half starts at x
    // 8.
    blueOnly.source = {8, 0, 8, 8};
    list.Sprite(FIXTURES + "red-blue.png", {100, 10, 10, 10}, blueOnly);
    // Horizontal fill of 0.5 from the left: only the red half shows.
    SpriteStyle half;
    half.fillAmount = 0.5f;
    list.Sprite(FIXTURES + "red-blue.png", {120, 10, 32, 16}, half);
    // An SVG sprite.
    list.Sprite(FIXTURES + "green.svg", {160, 10, 20, 20});
    // A clip cuts a white rectangle to its left half.
    list.PushClip({10, 40, 10, 10});
    // Reaches from x 10 to 30, but the clip ends at 20. In the output that leaves white from 20 to
    // 40, so x 30 is inside and x 50 is cut off.
    list.Solid({10, 40, 20, 10}, Colour{1, 1, 1, 1});
    list.PopClip();
    // A missing sprite draws nothing.
    list.Sprite(FIXTURES + "no-such.png", {40, 40, 20, 20});
    // Text: "Hi" in white at 20 px in the rectangle (80, 60)-(110, 85), laid out by the text
    // module; the "i" has a red bottom edge through its corner colours.
    TextSettings settings;
    settings.fontFamily = FONT;
    settings.fontSize = 20;
    TextLayouter layouter;
    TextLayout layout;
    // The layout is made for a rectangle 30 wide and 25 high and its quads are relative to it;
    // list.Text adds the position (80, 60).
    layouter.LayOut("Hi", settings, 30, 25, layout);
    // Character 1 and its quad are used below, so the test cannot go on without it.
    ASSERT_EQ(layout.CharacterCount(), 2);
    // The first two colours belong to the top corners and the last two to the bottom ones, as the
    // pixel counts further down confirm.
    layout.SetCharacterCorners(
        1, {Colour{1, 1, 1, 1}, Colour{1, 1, 1, 1}, Colour{1, 0, 0, 1}, Colour{1, 0, 0, 1}});
    list.Text(layout.quads, 80, 60);
    backend.EndFrame(list);

    Shot shot(path);
    ASSERT_TRUE(shot.Loaded());
    ASSERT_EQ(shot.W(), 400);
    ASSERT_EQ(shot.H(), 200);
    ExpectNear(shot.At(5, 5), {51, 51, 51}, "background");
    ExpectNear(shot.At(30, 40), {255, 0, 0}, "sprite left half");
    ExpectNear(shot.At(70, 40), {0, 0, 255}, "sprite right half");
    // The grey is 0.2 x 255 = 51, and a quarter of the way from there to white is 51 + 0.25 x 204
    // = 102.
    ExpectNear(shot.At(120, 40), {102, 102, 102}, "alpha group multiplies", 4);
    // The tint has no red and full green and blue, so the red half turns black and the blue half,
    // checked next, stays blue.
    ExpectNear(shot.At(165, 25), {0, 0, 0}, "red tinted cyan");
    ExpectNear(shot.At(185, 25), {0, 0, 255}, "blue tinted cyan");
    ExpectNear(shot.At(210, 30), {0, 0, 255}, "source rect");
    ExpectNear(shot.At(250, 30), {255, 0, 0}, "filled part");
    // Half of the 32 units ends at canvas x 136, output 272, so x 290 shows the background.
    ExpectNear(shot.At(290, 30), {51, 51, 51}, "unfilled part");
    ExpectNear(shot.At(340, 40), {0, 255, 0}, "svg");
    ExpectNear(shot.At(30, 90), {255, 255, 255}, "inside the clip");
    ExpectNear(shot.At(50, 90), {51, 51, 51}, "outside the clip");
    ExpectNear(shot.At(100, 100), {51, 51, 51}, "missing sprite");
    // The glyphs are in their rectangle (output 160..220 x 120..170) and nowhere else below.
    EXPECT_GT(shot.LitPixels(160, 120, 220, 170), 80);
    // Everything bright above the text ends at output row 100, where the clipped rectangle stops,
    // so the rows from there on hold the text alone.
    EXPECT_EQ(shot.LitPixels(220, 100, 400, 200), 0);
    EXPECT_EQ(shot.LitPixels(0, 100, 160, 200), 0);
    // The "i" of "Hi" fades from white at the top to red at the bottom of its cell.
    int whiteish = 0, reddish = 0;
    for (int y = 120; y < 170; ++y)
        for (int x = static_cast<int>(2 * (80 + layout.quads[1].x0));
             x < static_cast<int>(2 * (80 + layout.quads[1].x1)); ++x) {
            const Pixel p = shot.At(x, y);
            // Green tells the two apart, as white and red are both high in red. Pixels in between
            // count as neither.
            whiteish += p.r > 200 && p.g > 200;
            reddish += p.r > 150 && p.g < 120;
        }
    EXPECT_GT(whiteish, 3);
    EXPECT_GT(reddish, 3);
    // The half-transparent shapes must blend into the picture without leaving their alpha in it.
    EXPECT_EQ(shot.SeeThroughPixels(), 0);
    // Set this variable to keep the picture and look at it after a failure.
    if (!std::getenv("CORVANE_KEEP_SHOTS"))
        std::filesystem::remove(path);
}

TEST(HeadlessBackend, CanvasIsLetterboxedWhenTheScreenIsWider) {
    HeadlessOptions o;
    o.width = 300;
    o.height = 100;
    HeadlessBackend backend(o);
    const std::string path = TempPng("letterbox");
    backend.RequestScreenshot(0, path);
    backend.BeginFrame();
    DrawList list;
    list.SetCanvas(100, 100);
    // Wider than the canvas on both sides. At scale 1 it would start at output x 50, so the left
    // bar is black there only because drawing is cut to the canvas.
    list.Solid({-50, 0, 200, 100}, Colour{1, 1, 1, 1});
    backend.EndFrame(list);
    const CanvasTransform t = backend.CanvasFor(list);
    // The canvas fills the height at scale 1, which leaves (300 - 100) / 2 = 100 pixels on each
    // side. Output x 150 is then canvas x 50.
    EXPECT_FLOAT_EQ(t.offsetX, 100);
    EXPECT_EQ(t.ToCanvas(Vec2{150, 50}), (Vec2{50, 50}));
    Shot shot(path);
    ASSERT_TRUE(shot.Loaded());
    ExpectNear(shot.At(50, 50), {0, 0, 0}, "left bar");
    ExpectNear(shot.At(150, 50), {255, 255, 255}, "canvas");
    ExpectNear(shot.At(250, 50), {0, 0, 0}, "right bar");
    std::filesystem::remove(path);
}

TEST(HeadlessBackend, RadialFillShowsTheSweptQuarterOnly) {
    HeadlessOptions o;
    o.width = 100;
    o.height = 100;
    HeadlessBackend backend(o);
    const std::string path = TempPng("radial");
    backend.RequestScreenshot(0, path);
    backend.BeginFrame();
    DrawList list;
    SpriteStyle s;
    s.fillMethod = FillMethod::Radial360;
    s.fillOrigin = 2; // top
    s.fillAmount = 0.25f;
    s.fillClockwise = true;
    list.Sprite(FIXTURES + "green.svg", {0, 0, 100, 100}, s);
    backend.EndFrame(list);
    Shot shot(path);
    ASSERT_TRUE(shot.Loaded());
    // From the top, clockwise a quarter turn: the top right quarter.
    ExpectNear(shot.At(75, 25), {0, 255, 0}, "top right");
    // Nothing else is drawn, so the parts outside the fill show the black that the frame starts
    // from.
    ExpectNear(shot.At(25, 25), {0, 0, 0}, "top left");
    ExpectNear(shot.At(75, 75), {0, 0, 0}, "bottom right");
    std::filesystem::remove(path);
}

TEST(HeadlessBackend, TextureLimitShrinksTexturesAndUnchangedFramesCreateNone) {
    HeadlessOptions o;
    o.width = 64;
    o.height = 64;
    HeadlessBackend backend(o);
    // Comes before the first frame, so the sprite's texture is made under the quarter limit from
    // the start.
    backend.SetQualityLevel(0);
    EXPECT_EQ(backend.GetTextureLimit(), TextureLimit::Quarter);
    DrawList list;
    const Colour white[4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    for (int f = 0; f < 3; ++f) {
        // Each frame needs its own request, since a frame without one is not drawn and would not
        // touch the caches.
        backend.RequestScreenshot(f, TempPng(("limit" + std::to_string(f)).c_str()));
        backend.BeginFrame();
        list.Clear();
        list.Sprite(FIXTURES + "red-blue.png", {0, 0, 16, 8});
        list.Glyph(FONT, 12, 0, U'A', 10, 20, 18, 34, white);
        backend.EndFrame(list);
        std::filesystem::remove(TempPng(("limit" + std::to_string(f)).c_str()));
    }
    auto& textures = backend.Renderer()->Textures();
    const CachedTexture& t = textures.Get(FIXTURES + "red-blue.png");
    // The image's own size is kept beside the reduced one: 16 x 8 pixels become a texture of 4 x
    // 2.
    EXPECT_EQ(t.imageW, 16);
    EXPECT_EQ(t.textureW, 4);
    EXPECT_EQ(t.textureH, 2);
    // Three frames and the lookup above share one texture. The glyph's page is not part of this
    // count.
    EXPECT_EQ(textures.Created(), 1u);
    EXPECT_EQ(backend.Renderer()->Glyphs().PageCount(), 1u);
    EXPECT_EQ(backend.Renderer()->Glyphs().GlyphCount(), 1u);
}

TEST(NullAudio, RecordsWhatPlaysAndWhenAndEndsClipsByTheirLength) {
    HeadlessBackend backend;                        // 1/60 s a frame
    const std::string beep = FIXTURES + "beep.wav"; // 0.25 s
    backend.BeginFrame();
    // The second call moves the clock to frame 1, so the record below must show frame 1 and 1/60
    // s, not the zeros of an unset clock.
    backend.BeginFrame();
    auto& audio = backend.Audio();
    EXPECT_NEAR(audio.ClipLength(beep), 0.25, 0.01);
    const int once = audio.Play(beep);
    PlayOptions loop;
    loop.loop = true;
    loop.volume = 0.5f;
    const int looping = audio.Play(beep, loop);
    // A clip that cannot be found gives voice 0, and the count below shows that it is not
    // recorded.
    EXPECT_EQ(audio.Play(FIXTURES + "no-such.wav"), 0);
    ASSERT_GT(once, 0);
    ASSERT_GT(looping, 0);
    ASSERT_EQ(backend.Sink().Played().size(), 2u);
    const PlayedClip& first = backend.Sink().Played()[0];
    EXPECT_EQ(first.path, beep);
    EXPECT_FALSE(first.loop);
    EXPECT_EQ(first.frame, 1);
    EXPECT_DOUBLE_EQ(first.time, 1.0 / 60);
    EXPECT_TRUE(backend.Sink().Played()[1].loop);
    EXPECT_FLOAT_EQ(backend.Sink().Played()[1].volume, 0.5f);
    for (int f = 0; f < 14; ++f)
        backend.BeginFrame(); // frame 15, 14/60 s after the start
    EXPECT_TRUE(audio.IsPlaying(once));
    backend.BeginFrame(); // 15/60 s after the start: over
    // The clip lasts 0.25 s, which is 15 frames: it still plays at 14/60 s and is over once the
    // full length has passed.
    EXPECT_FALSE(audio.IsPlaying(once));
    EXPECT_TRUE(audio.IsPlaying(looping));
    audio.Stop(looping);
    EXPECT_FALSE(audio.IsPlaying(looping));
}

TEST(NullAudio, ALongRunHoldsOnlyTheVoicesStillSoundingAndTheLatestRecord) {
    HeadlessBackend backend;                        // 1/60 s a frame
    const std::string beep = FIXTURES + "beep.wav"; // 0.25 s
    backend.BeginFrame();
    auto& audio = backend.Audio();
    PlayOptions loop;
    loop.loop = true;
    const int music = audio.Play(beep, loop);
    // A voice blip a frame for longer than the record keeps: each ends 15 frames after it starts.
    const size_t plays = NullAudio::PLAYED_KEPT + 100;
    int last = 0;
    for (size_t i = 0; i < plays; ++i) {
        // Moves the clock on for each blip; without it none would ever end and the voices would
        // pile up.
        backend.BeginFrame();
        last = audio.Play(beep);
    }
    // One looping voice and at most 16 blips: those of the last 15 frames and one that may just be
    // ending.
    EXPECT_LE(backend.Sink().VoicesHeld(), 17u) << "the loop and the blips of the last 0.25 s";
    // The loop was the first thing recorded and its entry is long gone, yet it still plays:
    // trimming the record does not touch the voices.
    EXPECT_TRUE(audio.IsPlaying(music));
    EXPECT_TRUE(audio.IsPlaying(last));
    ASSERT_EQ(backend.Sink().Played().size(), NullAudio::PLAYED_KEPT);
    EXPECT_EQ(backend.Sink().Played().back().voice, last);
    // Voices are numbered one after another, so the oldest entry kept lies PLAYED_KEPT - 1 below
    // the last.
    EXPECT_EQ(backend.Sink().Played().front().voice, last - int(NullAudio::PLAYED_KEPT) + 1);
}

TEST(NullAudio, AClipThatCannotBeDecodedIsReportedWithItsFileNotLeftSilent) {
    const auto corrupt = std::filesystem::temp_directory_path() /
                         ("corvane-corrupt-" + std::to_string(::getpid()) + ".wav");
    std::FILE* out = std::fopen(corrupt.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("RIFF\x10\0\0\0WAVEnot really a wave file", out);
    std::fclose(out);
    HeadlessBackend backend;
    backend.BeginFrame();
    LogCapture log;
    // The caller gets 0, as for a missing file, so the log is where the failure has to be told.
    EXPECT_EQ(backend.Audio().Play(corrupt.string()), 0);
    EXPECT_TRUE(log.Contains("the audio clip " + corrupt.string() + " cannot be loaded",
                             Log::Level::Error));
    std::filesystem::remove(corrupt);
}

TEST(HeadlessBackend, OffersCommonResolutionsAndTakesANewSize) {
    HeadlessBackend backend;
    // The size when no options are given.
    EXPECT_EQ(backend.ScreenSize(), (Resolution{1920, 1080, 60}));
    const auto list = backend.SupportedResolutions();
    EXPECT_NE(std::find(list.begin(), list.end(), Resolution{1920, 1080, 60}), list.end());
    EXPECT_NE(std::find(list.begin(), list.end(), Resolution{1366, 768, 60}), list.end());
    // The last argument asks for fullscreen, which the final check reads back. The refresh rate is
    // not given and stays at 60.
    backend.SetResolution(1280, 720, false);
    EXPECT_EQ(backend.ScreenSize(), (Resolution{1280, 720, 60}));
    EXPECT_FALSE(backend.Fullscreen());
}
