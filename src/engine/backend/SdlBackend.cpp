#include "engine/backend/SdlBackend.h"

#include "engine/backend/DrawRenderer.h"
#include "engine/backend/HeadlessBackend.h"
#include "engine/services/Log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace corvane {
namespace {

constexpr double FIRST_STEP = 1.0 / 60.0;
// A frame that took longer than this (a breakpoint, a dragged window) counts as this long, so
// nothing jumps.
constexpr double LONGEST_STEP = 0.25;
constexpr Sint16 TRIGGER_PRESSED = 16384;

KeyCode PadButton(Uint8 button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        return Key::PadA;
    case SDL_CONTROLLER_BUTTON_B:
        return Key::PadB;
    case SDL_CONTROLLER_BUTTON_X:
        return Key::PadX;
    case SDL_CONTROLLER_BUTTON_Y:
        return Key::PadY;
    case SDL_CONTROLLER_BUTTON_BACK:
        return Key::PadBack;
    case SDL_CONTROLLER_BUTTON_GUIDE:
        return Key::PadGuide;
    case SDL_CONTROLLER_BUTTON_START:
        return Key::PadStart;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
        return Key::PadLeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
        return Key::PadRightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return Key::PadLeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return Key::PadRightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return Key::PadDpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return Key::PadDpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return Key::PadDpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return Key::PadDpadRight;
    default:
        return Key::None;
    }
}

KeyCode MouseButton(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return Key::MouseLeft;
    case SDL_BUTTON_RIGHT:
        return Key::MouseRight;
    case SDL_BUTTON_MIDDLE:
        return Key::MouseMiddle;
    case SDL_BUTTON_X1:
        return Key::MouseX1;
    case SDL_BUTTON_X2:
        return Key::MouseX2;
    default:
        return Key::None;
    }
}

float StickValue(Sint16 raw) {
    return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
}

#ifdef __EMSCRIPTEN__
// In a page it is the browser's WebGL that may be a software rasteriser (SwiftShader where there
// is no usable graphics card, Mesa's llvmpipe), slower than drawing the frame ourselves. It is
// asked of a canvas of its own: a canvas that once had WebGL can never be drawn into in software.
// Without WebGL at all the frame is drawn in software too.
EM_JS(int, WebGlOnHardware, (), {
    try {
        const gl = document.createElement("canvas").getContext("webgl");
        if (!gl)
            return 0;
        const info = gl.getExtension("WEBGL_debug_renderer_info");
        const name = info ? String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) : "";
        const lose = gl.getExtension("WEBGL_lose_context");
        if (lose)
            lose.loseContext();
        const soft = [ "swiftshader", "llvmpipe", "softpipe", "software" ];
        return soft.some(function(word) { return name.toLowerCase().includes(word); }) ? 0 : 1;
    } catch (error) {
        return 1;
    }
});
#endif

// Whether the machine has a graphics device at all: without a DRM device node, OpenGL can
// only be a software rasteriser.
bool HasGraphicsDevice() {
#ifdef __EMSCRIPTEN__
    return WebGlOnHardware() != 0;
#elif defined(__linux__)
    std::error_code error;
    return std::filesystem::exists("/dev/dri", error);
#else
    return true;
#endif
}

// Whether an accelerated renderer is one in name only: OpenGL on a software rasteriser.
bool DrawsInSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::string(info.name).rfind("opengl", 0) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned GL_RENDERER_NAME = 0x1F01;
    const unsigned char* name = getString ? getString(GL_RENDERER_NAME) : nullptr;
    const std::string what = name ? reinterpret_cast<const char*>(name) : "";
    return what.find("llvmpipe") != std::string::npos ||
           what.find("softpipe") != std::string::npos ||
           what.find("Software Rasterizer") != std::string::npos;
}

} // namespace

KeyCode SdlBackend::FromSdlKey(SDL_Keycode key) {
    if (key >= 'a' && key <= 'z')
        return static_cast<KeyCode>(key);
    if (key >= '0' && key <= '9')
        return static_cast<KeyCode>(key);
    switch (key) {
    case SDLK_BACKSPACE:
        return Key::Backspace;
    case SDLK_TAB:
        return Key::Tab;
    case SDLK_RETURN:
        return Key::Return;
    case SDLK_PAUSE:
        return Key::Pause;
    case SDLK_ESCAPE:
        return Key::Escape;
    case SDLK_SPACE:
        return Key::Space;
    case SDLK_QUOTE:
        return Key::Quote;
    case SDLK_COMMA:
        return Key::Comma;
    case SDLK_MINUS:
        return Key::Minus;
    case SDLK_PERIOD:
        return Key::Period;
    case SDLK_SLASH:
        return Key::Slash;
    case SDLK_SEMICOLON:
        return Key::Semicolon;
    case SDLK_EQUALS:
        return Key::Equals;
    case SDLK_LEFTBRACKET:
        return Key::LeftBracket;
    case SDLK_BACKSLASH:
        return Key::Backslash;
    case SDLK_RIGHTBRACKET:
        return Key::RightBracket;
    case SDLK_BACKQUOTE:
        return Key::Backquote;
    case SDLK_DELETE:
        return Key::Delete;
    case SDLK_KP_0:
        return Key::Keypad0;
    case SDLK_KP_1:
        return Key::Keypad1;
    case SDLK_KP_2:
        return Key::Keypad2;
    case SDLK_KP_3:
        return Key::Keypad3;
    case SDLK_KP_4:
        return Key::Keypad4;
    case SDLK_KP_5:
        return Key::Keypad5;
    case SDLK_KP_6:
        return Key::Keypad6;
    case SDLK_KP_7:
        return Key::Keypad7;
    case SDLK_KP_8:
        return Key::Keypad8;
    case SDLK_KP_9:
        return Key::Keypad9;
    case SDLK_KP_PERIOD:
        return Key::KeypadPeriod;
    case SDLK_KP_DIVIDE:
        return Key::KeypadDivide;
    case SDLK_KP_MULTIPLY:
        return Key::KeypadMultiply;
    case SDLK_KP_MINUS:
        return Key::KeypadMinus;
    case SDLK_KP_PLUS:
        return Key::KeypadPlus;
    case SDLK_KP_ENTER:
        return Key::KeypadEnter;
    case SDLK_UP:
        return Key::Up;
    case SDLK_DOWN:
        return Key::Down;
    case SDLK_RIGHT:
        return Key::Right;
    case SDLK_LEFT:
        return Key::Left;
    case SDLK_INSERT:
        return Key::Insert;
    case SDLK_HOME:
        return Key::Home;
    case SDLK_END:
        return Key::End;
    case SDLK_PAGEUP:
        return Key::PageUp;
    case SDLK_PAGEDOWN:
        return Key::PageDown;
    case SDLK_F1:
        return Key::F1;
    case SDLK_F2:
        return Key::F2;
    case SDLK_F3:
        return Key::F3;
    case SDLK_F4:
        return Key::F4;
    case SDLK_F5:
        return Key::F5;
    case SDLK_F6:
        return Key::F6;
    case SDLK_F7:
        return Key::F7;
    case SDLK_F8:
        return Key::F8;
    case SDLK_F9:
        return Key::F9;
    case SDLK_F10:
        return Key::F10;
    case SDLK_F11:
        return Key::F11;
    case SDLK_F12:
        return Key::F12;
    case SDLK_CAPSLOCK:
        return Key::CapsLock;
    case SDLK_RSHIFT:
        return Key::RightShift;
    case SDLK_LSHIFT:
        return Key::LeftShift;
    case SDLK_RCTRL:
        return Key::RightControl;
    case SDLK_LCTRL:
        return Key::LeftControl;
    case SDLK_RALT:
        return Key::RightAlt;
    case SDLK_LALT:
        return Key::LeftAlt;
    case SDLK_RGUI:
        return Key::RightSuper;
    case SDLK_LGUI:
        return Key::LeftSuper;
    case SDLK_PRINTSCREEN:
        return Key::PrintScreen;
    default:
        return Key::None;
    }
}

SdlBackend::SdlBackend(const SdlOptions& options)
    : vsync_(options.vsync), fixedStep_(options.fixedStep), drawFrame_(options.drawFrame) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        throw BackendError(std::string("No display to open a window on (") + SDL_GetError() +
                           "); run with --headless to play without one");
    }
    // With no display SDL falls back to its offscreen driver by itself; a window nobody can
    // see is only wanted when it was asked for by name (as the tests do).
    const char* chosen = SDL_GetCurrentVideoDriver();
    const std::string fallback = chosen ? chosen : "";
    if ((fallback == "offscreen" || fallback == "dummy") && !SDL_getenv("SDL_VIDEODRIVER")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw BackendError("No display to open a window on (no X11 or Wayland display found); "
                           "run with --headless to play without one");
    }
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        SDL_LogWarn(SDL_LOG_CATEGORY_INPUT, "No game controllers: %s", SDL_GetError());
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN;
    window_.reset(SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, std::max(1, options.width),
                                   std::max(1, options.height), flags));
    if (!window_) {
        const std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
        throw BackendError("No display to open a window on (" + why +
                           "); run with --headless to play without one");
    }
    // A graphics processor draws best through SDL's accelerated renderer. Without one (the
    // offscreen driver, a virtual X server, Mesa's software rasterisers) the frame is drawn in
    // software straight into the window's own surface, which is both faster and lighter than
    // going through a software OpenGL.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool offscreen = driver && std::string(driver) == "offscreen";
    if (!offscreen && HasGraphicsDevice()) {
        sdlRenderer_.reset(SDL_CreateRenderer(window_.get(), -1,
                                              SDL_RENDERER_ACCELERATED |
                                                  (vsync_ ? SDL_RENDERER_PRESENTVSYNC : 0)));
        if (sdlRenderer_ && DrawsInSoftware(sdlRenderer_.get()))
            sdlRenderer_.reset();
    }
    if (!sdlRenderer_)
        UseWindowSurface();
    if (!sdlRenderer_)
        sdlRenderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!sdlRenderer_) {
        const std::string why = SDL_GetError();
        window_.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
        throw BackendError("Cannot draw in the window: " + why);
    }
    if (!renderer_)
        renderer_ = std::make_unique<DrawRenderer>(sdlRenderer_.get());
    audio_ = std::make_unique<MixerAudio>(false);
    InputDevices::SetCurrent(&input_);
}

SdlBackend::~SdlBackend() {
    if (InputDevices::Current() == &input_)
        InputDevices::SetCurrent(nullptr);
    audio_.reset();
    for (SDL_GameController* pad : controllers_)
        SDL_GameControllerClose(pad);
    renderer_.reset();
    sdlRenderer_.reset();
    window_.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
}

bool SdlBackend::BeginFrame() {
    const Uint64 now = SDL_GetPerformanceCounter();
    frameStart_ = now;
    if (fixedStep_ > 0) {
        if (clock_.frame >= 0)
            clock_.time += clock_.deltaTime;
        clock_.deltaTime = fixedStep_;
    } else if (clock_.frame < 0) {
        clock_.deltaTime = FIRST_STEP;
    } else {
        const double elapsed = static_cast<double>(now - lastCounter_) /
                               static_cast<double>(SDL_GetPerformanceFrequency());
        clock_.time += clock_.deltaTime;
        clock_.deltaTime = std::clamp(elapsed, 0.0, LONGEST_STEP);
    }
    lastCounter_ = now;
    ++clock_.frame;

    input_.BeginFrame();
    SDL_Event e;
    while (SDL_PollEvent(&e))
        Handle(e);
    return !quit_;
}

void SdlBackend::Handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        quit_ = true;
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (!e.key.repeat)
            input_.SetKey(FromSdlKey(e.key.keysym.sym), e.type == SDL_KEYDOWN);
        break;
    case SDL_MOUSEMOTION: {
        // Window coordinates become drawing pixels, which differ on high-density screens.
        int ww = 1, wh = 1, ow = 1, oh = 1;
        SDL_GetWindowSize(window_.get(), &ww, &wh);
        SDL_GetRendererOutputSize(sdlRenderer_.get(), &ow, &oh);
        input_.MovePointer(static_cast<float>(e.motion.x) * static_cast<float>(ow) /
                               static_cast<float>(std::max(ww, 1)),
                           static_cast<float>(e.motion.y) * static_cast<float>(oh) /
                               static_cast<float>(std::max(wh, 1)));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        input_.SetKey(MouseButton(e.button.button), e.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_MOUSEWHEEL: {
        const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        input_.AddScroll(e.wheel.preciseX * flip, e.wheel.preciseY * flip);
        break;
    }
    case SDL_CONTROLLERDEVICEADDED:
        OpenController(e.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        CloseController(e.cdevice.which);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (current_ &&
            e.cbutton.which == SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(current_)))
            input_.SetKey(PadButton(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    case SDL_CONTROLLERAXISMOTION: {
        if (!current_ ||
            e.caxis.which != SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(current_)))
            break;
        auto axis = [this](SDL_GameControllerAxis a) {
            return SDL_GameControllerGetAxis(current_, a);
        };
        switch (e.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
        case SDL_CONTROLLER_AXIS_LEFTY:
            input_.SetStick(GamepadStick::Left, {StickValue(axis(SDL_CONTROLLER_AXIS_LEFTX)),
                                                 -StickValue(axis(SDL_CONTROLLER_AXIS_LEFTY))});
            break;
        case SDL_CONTROLLER_AXIS_RIGHTX:
        case SDL_CONTROLLER_AXIS_RIGHTY:
            input_.SetStick(GamepadStick::Right, {StickValue(axis(SDL_CONTROLLER_AXIS_RIGHTX)),
                                                  -StickValue(axis(SDL_CONTROLLER_AXIS_RIGHTY))});
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            input_.SetKey(Key::PadLeftTrigger, e.caxis.value >= TRIGGER_PRESSED);
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            input_.SetKey(Key::PadRightTrigger, e.caxis.value >= TRIGGER_PRESSED);
            break;
        default:
            break;
        }
        break;
    }
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            surfaceStale_ = true;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            input_.ReleaseAll();
        else if (e.window.event == SDL_WINDOWEVENT_LEAVE)
            input_.SetMousePresent(false);
        else if (e.window.event == SDL_WINDOWEVENT_ENTER)
            input_.SetMousePresent(true);
        break;
    default:
        break;
    }
}

void SdlBackend::OpenController(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex))
        return;
    SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
    if (!pad) {
        SDL_LogWarn(SDL_LOG_CATEGORY_INPUT, "Gamepad %d cannot be opened: %s", deviceIndex,
                    SDL_GetError());
        return;
    }
    // Already open (SDL reports pads present at start as added, too).
    if (std::find(controllers_.begin(), controllers_.end(), pad) != controllers_.end()) {
        SDL_GameControllerClose(pad);
        return;
    }
    controllers_.push_back(pad);
    UseController(pad);
}

void SdlBackend::CloseController(SDL_JoystickID id) {
    for (auto it = controllers_.begin(); it != controllers_.end(); ++it) {
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) != id)
            continue;
        SDL_GameController* pad = *it;
        controllers_.erase(it);
        if (pad == current_)
            UseController(controllers_.empty() ? nullptr : controllers_.back());
        SDL_GameControllerClose(pad);
        return;
    }
}

void SdlBackend::UseController(SDL_GameController* pad) {
    input_.SetGamepad("");
    current_ = pad;
    if (pad) {
        const char* name = SDL_GameControllerName(pad);
        input_.SetGamepad(name && *name ? name : "Gamepad");
    }
}

void SdlBackend::RequestScreenshot(std::int64_t frame, const std::string& path) {
    screenshots_.emplace(frame, path);
}

bool SdlBackend::UseWindowSurface() {
    // Left to itself SDL would show the surface through a texture of an accelerated renderer,
    // which here is the software OpenGL this path avoids.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    windowSurface_ = SDL_GetWindowSurface(window_.get());
    SDL_Renderer* software = windowSurface_ ? SDL_CreateSoftwareRenderer(windowSurface_) : nullptr;
    if (!software) {
        windowSurface_ = nullptr;
        return false;
    }
    renderer_.reset();
    sdlRenderer_.reset(software);
    renderer_ = std::make_unique<DrawRenderer>(sdlRenderer_.get(), windowSurface_);
    renderer_->Textures().SetSizeLimit(static_cast<int>(textureLimit_));
    renderer_->Textures().SetBudget(textureBudget_);
    surfaceStale_ = false;
    return true;
}

bool SdlBackend::DrawsFrame() const {
    return !drawFrame_ || screenshots_.count(clock_.frame) != 0 || drawFrame_();
}

void SdlBackend::EndFrame(const DrawList& list) {
    // A resized window has a new surface; what was drawn for the old one starts again.
    if (windowSurface_ && surfaceStale_ && !UseWindowSurface())
        throw BackendError(std::string("Cannot draw in the resized window: ") + SDL_GetError());
    const auto [first, last] = screenshots_.equal_range(clock_.frame);
    if (drawFrame_ && first == last && !drawFrame_())
        return;
    renderer_->Draw(list);
    if (first != last) {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(sdlRenderer_.get(), &w, &h);
        SurfacePtr shot(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
        if (!shot || SDL_RenderReadPixels(sdlRenderer_.get(), nullptr, SDL_PIXELFORMAT_ARGB8888,
                                          shot->pixels, shot->pitch) != 0)
            throw BackendError(first->second + ": cannot read the frame back: " + SDL_GetError());
        for (auto it = first; it != last; ++it)
            SaveScreenshot(shot.get(), it->second);
        screenshots_.erase(first, last);
    }
    // Presenting is counted as work: a renderer that draws in software does its drawing there.
    if (windowSurface_)
        SDL_UpdateWindowSurface(window_.get());
    else
        SDL_RenderPresent(sdlRenderer_.get());
    const Uint64 pacing = SDL_GetPerformanceCounter();
    // The first frame loads what the opening screen shows; that is not time played, so the
    // next frame follows it one ordinary step later whatever the loading took.
    if (clock_.frame == 0) {
        lastCounter_ =
            pacing -
            static_cast<Uint64>(FIRST_STEP * static_cast<double>(SDL_GetPerformanceFrequency()));
        // How long a start takes to show something is measured from outside by this line.
        Log::Info("the first frame is on the screen");
    }
    Pace();
    waited_ = static_cast<double>(SDL_GetPerformanceCounter() - pacing) /
              static_cast<double>(SDL_GetPerformanceFrequency());
}

void SdlBackend::Pace() {
#ifdef __EMSCRIPTEN__
    // The browser paces the page's frames; waiting here would only freeze it.
    return;
#endif
    // Drawing into the window's surface has no vsync to wait for; pacing to the display's
    // rate stands in for it.
    int fps = targetFps_;
    if (fps <= 0 && windowSurface_ && vsync_) {
        SDL_DisplayMode mode;
        fps = SDL_GetWindowDisplayMode(window_.get(), &mode) == 0 && mode.refresh_rate > 0
                  ? mode.refresh_rate
                  : 60;
    }
    if (fps <= 0)
        return;
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    const double budget = 1.0 / fps;
    for (;;) {
        const double spent =
            static_cast<double>(SDL_GetPerformanceCounter() - frameStart_) / frequency;
        const double left = budget - spent;
        if (left <= 0)
            return;
        // Sleep most of the way, then wait out the last millisecond or two precisely.
        if (left > 0.002)
            SDL_Delay(static_cast<Uint32>((left - 0.001) * 1000.0));
    }
}

std::vector<Resolution> SdlBackend::SupportedResolutions() const {
    std::vector<Resolution> list;
#ifdef __EMSCRIPTEN__
    // A page has no display modes to switch between: the canvas may take any size, and the page
    // shrinks it to fit the browser's window. It offers the common sizes of the three shapes the
    // settings accept, up to the screen's own size but always the size the page starts at, at
    // the sixty frames a second browsers draw at (the browser paces the frames, not the game).
    static constexpr std::pair<int, int> SIZES[] = {
        {2560, 1440}, {1920, 1200}, {1920, 1080}, {1680, 1050}, {1600, 1200},
        {1600, 900},  {1440, 900},  {1280, 800},  {1280, 720},  {1024, 768}};
    const SdlOptions start;
    SDL_DisplayMode screen{};
    SDL_GetDesktopDisplayMode(0, &screen);
    const int widest = std::max(screen.w, start.width), tallest = std::max(screen.h, start.height);
    for (auto [width, height] : SIZES)
        if (width <= widest && height <= tallest)
            list.push_back({width, height, 60});
    return list;
#endif
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window_.get()));
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) != 0)
            continue;
        const Resolution r{mode.w, mode.h, mode.refresh_rate};
        // Modes that differ only in pixel format read the same to the player.
        if (std::find(list.begin(), list.end(), r) == list.end())
            list.push_back(r);
    }
    return list;
}

void SdlBackend::SetResolution(int width, int height, bool fullscreen) {
    if (width <= 0 || height <= 0)
        return;
#ifdef __EMSCRIPTEN__
    // The size is the canvas's own, what the frame is drawn at; the page shrinks it to fit. Full
    // screen is the browser's to grant, and only while it handles a click or a key press: SDL's
    // request waits for the player's next one. The settings restored as the game starts would
    // then take the screen at the first key press, unasked, so a page never starts full screen.
    // The page does it (its stage, the canvas as large as fits): SDL's own way sizes the canvas
    // for the screen rather than for the part of it the browser gives the page.
    SDL_SetWindowSize(window_.get(), width, height);
    if (fullscreen && clock_.frame <= 0)
        return;
    EM_ASM(
        {
            if (Module.corvaneScreen)
                Module.corvaneScreen.want($0 != 0);
        },
        fullscreen);
    return;
#endif
    if (fullscreen) {
        SDL_DisplayMode wanted{};
        wanted.w = width;
        wanted.h = height;
        SDL_DisplayMode closest;
        const int display = std::max(0, SDL_GetWindowDisplayIndex(window_.get()));
        if (SDL_GetClosestDisplayMode(display, &wanted, &closest))
            SDL_SetWindowDisplayMode(window_.get(), &closest);
        SDL_SetWindowSize(window_.get(), width, height);
        SDL_SetWindowFullscreen(window_.get(), SDL_WINDOW_FULLSCREEN);
    } else {
        SDL_SetWindowFullscreen(window_.get(), 0);
        SDL_SetWindowSize(window_.get(), width, height);
        SDL_SetWindowPosition(window_.get(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
}

Resolution SdlBackend::ScreenSize() const {
    Resolution r;
    SDL_GetRendererOutputSize(sdlRenderer_.get(), &r.width, &r.height);
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(window_.get(), &mode) == 0)
        r.refreshRate = mode.refresh_rate;
    return r;
}

bool SdlBackend::Fullscreen() const {
#ifdef __EMSCRIPTEN__
    // Shown full screen, or asked to be at the next click or key press.
    return EM_ASM_INT({ return Module.corvaneScreen && Module.corvaneScreen.wanted() ? 1 : 0; }) !=
           0;
#endif
    return (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SdlBackend::SetVSync(bool on) {
    vsync_ = on;
    SDL_RenderSetVSync(sdlRenderer_.get(), on ? 1 : 0);
}

void SdlBackend::SetTextureBudget(std::size_t bytes) {
    textureBudget_ = bytes;
    renderer_->Textures().SetBudget(bytes);
}

void SdlBackend::SetTextureLimit(TextureLimit limit) {
    textureLimit_ = limit;
    renderer_->Textures().SetSizeLimit(static_cast<int>(limit));
}

} // namespace corvane
