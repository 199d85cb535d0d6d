#pragma once
// The platform under the engine: one window (or none), its drawing, the player's devices,
// audio output, the clock and the screen. Two implementations: SdlBackend (a real window) and
// HeadlessBackend (no window, a virtual clock, scripted input, a recording null audio sink and
// offscreen drawing for screenshots). Nothing above the engine knows which one runs.
//
// The application creates one backend at start and drives it once per frame:
//
//     std::unique_ptr<corvane::Backend> backend;
//     if (headless) {
//         corvane::HeadlessOptions o;            // 1920x1080, dt 1/60 unless changed
//         o.deltaTime = dt;
//         auto h = std::make_unique<corvane::HeadlessBackend>(o);
//         if (!inputsFile.empty())
//             h->LoadInputs(inputsFile);         // throws InputScriptError (file:line: what)
//         h->SetObjectLocator([&](const std::string& path) { return gui.ScreenPointOf(path); });
//         backend = std::move(h);
//     } else {
//         backend = std::make_unique<corvane::SdlBackend>("Corvane");  // throws BackendError
//     }                                                               // ("no display ...")
//     for (auto& [frame, file] : screenshots)
//         backend->RequestScreenshot(frame, file);
//     corvane::DrawList list;                    // kept for the whole run
//     while (backend->BeginFrame()) {            // input of this frame, clock advanced
//         const corvane::FrameClock& clock = backend->Clock();
//         ... run the frame with clock.deltaTime, reading backend->Input() ...
//         list.Clear();
//         if (backend->DrawsFrame())
//             gui.Record(list);                  // fill in drawing order
//         backend->EndFrame(list);               // draw (when needed), screenshots, present
//     }
//
// BeginFrame returns false once the player closed the window or Quit() was called.

#include "engine/backend/AudioOutput.h"
#include "engine/backend/CanvasTransform.h"
#include "engine/backend/DrawList.h"
#include "engine/backend/FrameClock.h"
#include "engine/input/InputDevices.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane {

/// The backend cannot start or cannot do what it was asked (no display, a screenshot that
/// cannot be written). The message says what and where.
class BackendError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Resolution {
    int width = 0, height = 0;
    int refreshRate = 0; // Hz; 0 when unknown
    friend bool operator==(const Resolution&, const Resolution&) = default;
};

/// Texture size limit of the quality settings: full, half or quarter size per side.
enum class TextureLimit { Full = 0, Half = 1, Quarter = 2 };

class Backend {
public:
    virtual ~Backend() = default;

    /// "sdl" or "headless".
    virtual const char* Name() const = 0;

    // --- the frame ----------------------------------------------------------------------
    /// Starts a frame: advances the clock and gathers the input of this frame. False when the
    /// run should end (window closed, Quit()).
    virtual bool BeginFrame() = 0;
    /// Ends the frame with what it looks like: draws it (the headless backend only when a
    /// screenshot of this frame was asked for), writes screenshots, presents, and waits for
    /// the target frame rate. Throws BackendError when a screenshot cannot be written.
    virtual void EndFrame(const DrawList& list) = 0;
    virtual const FrameClock& Clock() const = 0;
    /// Seconds the last EndFrame spent waiting to pace the frame rate rather than working.
    virtual double LastWait() const { return 0.0; }
    /// Whether EndFrame of the current frame will draw what it is given. When it will not, the
    /// frame's drawing need not be recorded at all (an empty list does).
    virtual bool DrawsFrame() const { return true; }
    /// Whether any frame from the current one on may still be drawn, as far as is asked for
    /// now. When not, what only shows on screen (a clip's pixels) need not be made.
    virtual bool DrawsLater() const { return true; }
    /// Makes the next BeginFrame return false.
    virtual void Quit() = 0;

    // --- devices ------------------------------------------------------------------------
    virtual InputDevices& Input() = 0;
    virtual AudioOutput& Audio() = 0;

    // --- drawing ------------------------------------------------------------------------
    /// Writes frame `frame` (as FrameClock counts, from 0), exactly as drawn, to a PNG file.
    virtual void RequestScreenshot(std::int64_t frame, const std::string& path) = 0;
    /// How canvas units of `list` map to the window now (for turning pointer positions into
    /// canvas units).
    CanvasTransform CanvasFor(const DrawList& list) const {
        const Resolution s = ScreenSize();
        return CanvasTransform::Fit(list.CanvasWidth(), list.CanvasHeight(), s.width, s.height);
    }

    // --- screen and quality -------------------------------------------------------------
    /// Resolutions the screen offers, in the platform's order.
    virtual std::vector<Resolution> SupportedResolutions() const = 0;
    /// Sets the window (or the full screen) to `width` x `height`.
    virtual void SetResolution(int width, int height, bool fullscreen) = 0;
    /// The size drawn to now, in pixels (refresh rate of the display it is on).
    virtual Resolution ScreenSize() const = 0;
    virtual bool Fullscreen() const = 0;
    /// Frames per second to pace to; 0 or less: as fast as vsync (or the CPU) allows.
    virtual void SetTargetFrameRate(int fps) = 0;
    virtual int TargetFrameRate() const = 0;
    virtual void SetVSync(bool on) = 0;
    /// Quality level 0..2, and the texture size limit it brings (level 0 quarter, 1 half,
    /// 2 full size); the limit can also be set on its own.
    void SetQualityLevel(int level);
    int QualityLevel() const { return quality_; }
    virtual void SetTextureLimit(TextureLimit limit) = 0;
    virtual TextureLimit GetTextureLimit() const = 0;
    /// Bytes of sprite images the drawing may keep between frames (least recently drawn
    /// released first); TextureCache::DEFAULT_BUDGET unless set.
    virtual void SetTextureBudget(std::size_t bytes) = 0;

private:
    int quality_ = 2;
};

} // namespace corvane
