#pragma once
// The backend of a real window: SDL2 for the window, its renderer for drawing, keyboard, mouse
// and hot-plugged game controllers for input (the most recently connected pad is the current
// one), SDL2_mixer for audio. The clock is real time; frames are paced by vsync or by the
// target frame rate.

#include "engine/backend/Backend.h"
#include "engine/backend/MixerAudio.h"
#include "engine/backend/SdlHandles.h"
#include "engine/backend/TextureCache.h"

#include <SDL.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace corvane {

class DrawRenderer;

struct SdlOptions {
    std::string title = "Corvane";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    /// Seconds each frame advances the clock by; 0: real time.
    double fixedStep = 0;
    /// Asked at the end of each frame whether it is drawn (a frame nobody will see may be left
    /// undrawn, unless a screenshot is due); empty: every frame is drawn.
    std::function<bool()> drawFrame;
};

class SdlBackend : public Backend {
public:
    /// Opens the window. Throws BackendError when there is no display to open it on (the
    /// message says so in one line and points to --headless) or SDL cannot start.
    explicit SdlBackend(const SdlOptions& options = {});
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    const char* Name() const override { return "sdl"; }
    bool BeginFrame() override;
    void EndFrame(const DrawList& list) override;
    /// False for a frame the draw decision leaves undrawn (and no screenshot is due), so that
    /// nothing is recorded for it either.
    bool DrawsFrame() const override;
    const FrameClock& Clock() const override { return clock_; }
    double LastWait() const override { return waited_; }
    void Quit() override { quit_ = true; }

    InputDevices& Input() override { return input_; }
    AudioOutput& Audio() override { return *audio_; }

    void RequestScreenshot(std::int64_t frame, const std::string& path) override;

    std::vector<Resolution> SupportedResolutions() const override;
    void SetResolution(int width, int height, bool fullscreen) override;
    Resolution ScreenSize() const override;
    bool Fullscreen() const override;
    void SetTargetFrameRate(int fps) override { targetFps_ = fps; }
    int TargetFrameRate() const override { return targetFps_; }
    void SetVSync(bool on) override;
    void SetTextureLimit(TextureLimit limit) override;
    TextureLimit GetTextureLimit() const override { return textureLimit_; }
    void SetTextureBudget(std::size_t bytes) override;

    SDL_Window* Window() const { return window_.get(); }
    DrawRenderer& Renderer() { return *renderer_; }

    /// Our key code for an SDL key; 0 for keys we do not number.
    static KeyCode FromSdlKey(SDL_Keycode key);

private:
    void Handle(const SDL_Event& e);
    void OpenController(int deviceIndex);
    void CloseController(SDL_JoystickID id);
    void UseController(SDL_GameController* pad);
    void Pace();
    /// Draws into the window's own surface in software from now on; false when it cannot.
    bool UseWindowSurface();

    FrameClock clock_;
    InputDevices input_;
    std::unique_ptr<MixerAudio> audio_;
    WindowPtr window_;
    RendererPtr sdlRenderer_;
    std::unique_ptr<DrawRenderer> renderer_;
    std::vector<SDL_GameController*> controllers_; // in the order they were connected
    SDL_GameController* current_ = nullptr;
    bool quit_ = false;
    bool vsync_ = true;
    double fixedStep_ = 0;
    std::function<bool()> drawFrame_;
    int targetFps_ = 0;
    TextureLimit textureLimit_ = TextureLimit::Full;
    Uint64 lastCounter_ = 0;
    Uint64 frameStart_ = 0;
    double waited_ = 0.0;                  // seconds of the last EndFrame spent pacing
    SDL_Surface* windowSurface_ = nullptr; // drawn into directly when there is no GPU
    bool surfaceStale_ = false;            // the window was resized since it was taken
    std::size_t textureBudget_ = TextureCache::DEFAULT_BUDGET;
    std::multimap<std::int64_t, std::string> screenshots_;
};

} // namespace corvane
