#pragma once
// The backend of headless runs: no window, no sound. The clock advances by a fixed step per
// frame however fast the frames run; input comes from a scripted input file; audio goes to a
// null sink that records what would play; and a frame is drawn - into an offscreen surface
// with SDL's software renderer - only when a screenshot of it was asked for. The screen has a
// configurable size and offers a fixed list of common resolutions.

#include "engine/backend/Backend.h"
#include "engine/backend/MixerAudio.h"
#include "engine/backend/SdlHandles.h"
#include "engine/backend/TextureCache.h"
#include "engine/input/InputScript.h"

#include <SDL.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace corvane {

class DrawRenderer;

struct HeadlessOptions {
    int width = 1920;
    int height = 1080;
    double deltaTime = 1.0 / 60.0;
};

class HeadlessBackend : public Backend {
public:
    explicit HeadlessBackend(const HeadlessOptions& options = {});
    ~HeadlessBackend() override;

    /// Plays a scripted input file from the next frame on. Throws InputScriptError.
    void LoadInputs(const std::string& path);
    void SetInputs(InputScript script);
    /// How "click-object" steps find the screen position of a GUI object.
    void SetObjectLocator(ObjectLocator locator);

    const char* Name() const override { return "headless"; }
    bool BeginFrame() override;
    void EndFrame(const DrawList& list) override;
    const FrameClock& Clock() const override { return clock_; }
    /// Only frames with a screenshot are drawn.
    bool DrawsFrame() const override { return screenshots_.count(clock_.frame) != 0; }
    bool DrawsLater() const override {
        return !screenshots_.empty() && screenshots_.rbegin()->first >= clock_.frame;
    }
    void Quit() override { quit_ = true; }

    InputDevices& Input() override { return input_; }
    AudioOutput& Audio() override { return audio_; }
    /// The null sink, for reading what was played.
    NullAudio& Sink() { return audio_; }

    void RequestScreenshot(std::int64_t frame, const std::string& path) override;

    std::vector<Resolution> SupportedResolutions() const override;
    void SetResolution(int width, int height, bool fullscreen) override;
    Resolution ScreenSize() const override { return {width_, height_, 60}; }
    bool Fullscreen() const override { return fullscreen_; }
    void SetTargetFrameRate(int fps) override { targetFps_ = fps; }
    int TargetFrameRate() const override { return targetFps_; }
    void SetVSync(bool on) override { vsync_ = on; }
    void SetTextureLimit(TextureLimit limit) override;
    TextureLimit GetTextureLimit() const override { return textureLimit_; }
    void SetTextureBudget(std::size_t bytes) override;

    /// Frames drawn so far (only screenshot frames are drawn).
    int DrawnFrames() const { return drawnFrames_; }
    /// The renderer of the offscreen surface; null until the first screenshot.
    DrawRenderer* Renderer() { return renderer_.get(); }

private:
    void EnsureSurface();

    HeadlessOptions options_;
    FrameClock clock_;
    InputDevices input_;
    NullAudio audio_{clock_};
    std::optional<InputScriptPlayer> script_;
    ObjectLocator locator_;
    bool quit_ = false;

    int width_, height_;
    bool fullscreen_ = true;
    int targetFps_ = 0;
    bool vsync_ = true;
    TextureLimit textureLimit_ = TextureLimit::Full;
    std::size_t textureBudget_ = TextureCache::DEFAULT_BUDGET;

    std::multimap<std::int64_t, std::string> screenshots_;
    SurfacePtr surface_;
    RendererPtr sdlRenderer_;
    std::unique_ptr<DrawRenderer> renderer_;
    int drawnFrames_ = 0;
};

/// Writes the pixels of `surface` to `path` as PNG. Throws BackendError naming the file.
void SaveScreenshot(SDL_Surface* surface, const std::string& path);

} // namespace corvane
