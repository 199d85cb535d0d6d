/*
 * Runs the SDL backend through its frame loop and checks what comes out: input state, screenshot
 * pixels and the error thrown when no window can be shown. Events pushed on SDL's queue are taken
 * in by BeginFrame, which returns false after a quit; EndFrame draws the list, and a screenshot
 * asked for by frame number is read back from its PNG. The queue, the hints and the environment
 * belong to the whole process, so a test that changes the video driver must put it back for those
 * after it.
 */
#include "engine/backend/SdlBackend.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace corvane;

// ctest runs with SDL_VIDEODRIVER=offscreen: a window without a display.

TEST(SdlBackend, KeyboardAndMouseEventsReachTheDevices) {
    SdlOptions o;
    o.width = 320;
    o.height = 200;
    SdlBackend backend(o);
    EXPECT_EQ(InputDevices::Current(), &backend.Input());

    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_SPACE;
    SDL_PushEvent(&e);
    // SDL_Event is a union, so it is zeroed between uses: leftover key fields would otherwise be
    // read as button or wheel fields.
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.preciseY = 1.5f;
    SDL_PushEvent(&e);
    ASSERT_TRUE(backend.BeginFrame());
    EXPECT_TRUE(backend.Input().KeyWentDown(Key::Space));
    EXPECT_TRUE(backend.Input().KeyHeld(Key::MouseRight));
    EXPECT_FLOAT_EQ(backend.Input().Scroll().y, 1.5f);
    // Frames count from 0, so the first BeginFrame leaves the counter at 0, not 1.
    EXPECT_EQ(backend.Clock().frame, 0);

    e = {};
    e.type = SDL_KEYUP;
    e.key.keysym.sym = SDLK_SPACE;
    SDL_PushEvent(&e);
    ASSERT_TRUE(backend.BeginFrame());
    EXPECT_TRUE(backend.Input().KeyWentUp(Key::Space));
    // Scroll belongs to one frame: with no new wheel event, the 1.5 must be gone.
    EXPECT_FLOAT_EQ(backend.Input().Scroll().y, 0);
    EXPECT_GT(backend.Clock().deltaTime, 0);

    e = {};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    EXPECT_FALSE(backend.BeginFrame());
}

TEST(SdlBackend, SdlKeysMapToOurCodes) {
    const std::pair<SDL_Keycode, KeyCode> cases[] = {
        {SDLK_a, Key::A},
        {SDLK_z, Key::Z},
        {SDLK_0, Key::Digit0},
        {SDLK_RETURN, Key::Return},
        {SDLK_ESCAPE, Key::Escape},
        {SDLK_F12, Key::F12},
        {SDLK_KP_ENTER, Key::KeypadEnter},
        {SDLK_LEFT, Key::Left},
        {SDLK_LSHIFT, Key::LeftShift},
        {SDLK_VOLUMEUP, Key::None},
    };
    for (auto [sdl, ours] : cases)
        EXPECT_EQ(SdlBackend::FromSdlKey(sdl), ours) << SDL_GetKeyName(sdl);
}

TEST(SdlBackend, ScreenshotIsTheFrameAsDrawn) {
    SdlOptions o;
    o.width = 64;
    o.height = 32;
    SdlBackend backend(o);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("corvane-sdl-" + std::to_string(::getpid()) + ".png"))
                                 .string();
    // Frame 1 is the loop's second pass; the file must exist once that pass's EndFrame returns, as
    // it is loaded while the backend still lives.
    backend.RequestScreenshot(1, path);
    DrawList list;
    for (int f = 0; f < 2; ++f) {
        ASSERT_TRUE(backend.BeginFrame());
        list.Clear();
        list.Solid({0, 0, 32, 32}, Colour{1, 0, 0, 1});
        list.Solid({32, 0, 32, 32}, Colour{0, 0, 1, 0.5f});
        backend.EndFrame(list);
    }
    SDL_Surface* loaded = IMG_Load(path.c_str());
    ASSERT_NE(loaded, nullptr);
    SDL_Surface* shot = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_EQ(shot->w, 64);
    auto at = [shot](int x, int y) {
        // The pitch is in bytes, so dividing by 4 gives pixels per row; the mask drops alpha.
        return static_cast<const Uint32*>(shot->pixels)[y * shot->pitch / 4 + x] & 0xFFFFFF;
    };
    EXPECT_EQ(at(10, 10), 0xFF0000u);
    // Half-transparent blue over black gives 0.5 * 255, about 128; the tolerance allows for
    // rounding.
    EXPECT_NEAR(static_cast<int>(at(50, 10) & 0xFF), 128, 2);
    EXPECT_EQ(at(50, 10) & 0xFFFF00, 0u);
    SDL_FreeSurface(shot);
    std::filesystem::remove(path);
}

TEST(SdlBackend, AResizedWindowIsDrawnWholeAtItsNewSize) {
    SdlOptions o;
    o.width = 64;
    o.height = 32;
    SdlBackend backend(o);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("corvane-sdl-resized-" + std::to_string(::getpid()) + ".png"))
                                 .string();
    backend.RequestScreenshot(2, path);
    DrawList list;
    for (int f = 0; f < 3; ++f) {
        // Resized before frame 1 and captured in frame 2, so one whole frame is drawn at the new
        // size first.
        if (f == 1)
            backend.SetResolution(96, 48, false);
        ASSERT_TRUE(backend.BeginFrame());
        list.Clear();
        // The canvas stays 64 x 32 while the window becomes 96 x 48, so drawing is scaled by 1.5.
        list.SetCanvas(64, 32);
        list.Solid({0, 0, 64, 32}, Colour{0, 1, 0, 1});
        backend.EndFrame(list);
    }
    SDL_Surface* loaded = IMG_Load(path.c_str());
    ASSERT_NE(loaded, nullptr);
    SDL_Surface* shot = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_EQ(shot->w, 96);
    ASSERT_EQ(shot->h, 48);
    const auto at = [shot](int x, int y) {
        return static_cast<const Uint32*>(shot->pixels)[y * shot->pitch / 4 + x] & 0xFFFFFF;
    };
    EXPECT_EQ(at(1, 1), 0x00FF00u);
    // This pixel lies beyond 64 x 32, so it is green only if the frame fills the enlarged window.
    EXPECT_EQ(at(94, 46), 0x00FF00u);
    SDL_FreeSurface(shot);
    std::filesystem::remove(path);
}

TEST(SdlBackend, WithoutADisplayItSaysSoAndPointsToHeadless) {
    // Override priority makes the hint win over an SDL_VIDEODRIVER set in the environment.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "no-such-display", SDL_HINT_OVERRIDE);
    try {
        SdlBackend backend;
        ADD_FAILURE() << "a window opened";
    } catch (const BackendError& e) {
        const std::string message = e.what();
        // Finding the text at position 0 means the message starts with it.
        EXPECT_EQ(message.rfind("No display to open a window on", 0), 0u) << message;
        EXPECT_NE(message.find("--headless"), std::string::npos);
        EXPECT_EQ(message.find('\n'), std::string::npos);
    }
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}

TEST(SdlBackend, FallingBackToAnInvisibleWindowCountsAsNoDisplay) {
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "a display is present";
    // Copied into a string because the pointer from getenv may not outlive the unsetenv below.
    const std::string chosen = std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "";
    unsetenv("SDL_VIDEODRIVER");
    try {
        SdlBackend backend;
        ADD_FAILURE() << "a window opened without a display";
    } catch (const BackendError& e) {
        EXPECT_NE(std::string(e.what()).find("--headless"), std::string::npos);
    }
    if (!chosen.empty())
        setenv("SDL_VIDEODRIVER", chosen.c_str(), 1);
}
