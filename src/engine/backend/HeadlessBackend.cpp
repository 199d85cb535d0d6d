/*
 * Runs frames on a virtual clock with scripted input and renders those that have a screenshot
 * request. BeginFrame advances the clock and plays the script into the input devices; EndFrame
 * looks up the clock's frame among the requests, draws the list once and saves it under each path
 * asked for. The surface and its renderers are made at the first such frame and again after a size
 * change, so texture settings and the object locator are stored here and handed on whenever their
 * user appears.
 */
#include "engine/backend/HeadlessBackend.h"

#include "engine/backend/DrawRenderer.h"

#include <SDL_image.h>

#include <cctype>
#include <filesystem>

namespace corvane {

HeadlessBackend::HeadlessBackend(const HeadlessOptions& options)
    : options_(options), width_(options.width > 0 ? options.width : 1920),
      height_(options.height > 0 ? options.height : 1080) {
    // A step of zero or less would stop the virtual clock or run it backwards.
    if (options_.deltaTime <= 0)
        options_.deltaTime = 1.0 / 60.0;
    InputDevices::SetCurrent(&input_);
}

HeadlessBackend::~HeadlessBackend() {
    // Another object may have registered its own devices since, and those must stay current.
    if (InputDevices::Current() == &input_)
        InputDevices::SetCurrent(nullptr);
    // Teardown runs from user to used: the draw renderer works through the SDL renderer, which
    // draws into the surface.
    renderer_.reset();
    sdlRenderer_.reset();
    surface_.reset();
}

void HeadlessBackend::LoadInputs(const std::string& path) {
    SetInputs(InputScript::Load(path));
}

void HeadlessBackend::SetInputs(InputScript script) {
    script_.emplace(std::move(script));
    // The locator may be set before or after the script; whichever comes second joins them.
    if (locator_)
        script_->SetObjectLocator(locator_);
}

void HeadlessBackend::SetObjectLocator(ObjectLocator locator) {
    locator_ = std::move(locator);
    if (script_)
        script_->SetObjectLocator(locator_);
}

bool HeadlessBackend::BeginFrame() {
    if (quit_)
        return false;
    // The frame number starts at -1, so the first call leaves the time at 0 and the second sets it
    // to one step. Multiplying rather than adding up steps keeps rounding errors from piling up:
    // at 1/60 s, frame 60 starts at about 1.0.
    if (clock_.frame >= 0)
        clock_.time = static_cast<double>(clock_.frame + 1) * options_.deltaTime;
    ++clock_.frame;
    clock_.deltaTime = options_.deltaTime;
    input_.BeginFrame();
    // The script acts after the devices have begun the new frame, so its input belongs to this
    // frame.
    if (script_)
        script_->Apply(clock_.frame, clock_.time, input_);
    return true;
}

void HeadlessBackend::RequestScreenshot(std::int64_t frame, const std::string& path) {
    // One frame may have several requests, each with its own path.
    screenshots_.emplace(frame, path);
}

void HeadlessBackend::EnsureSurface() {
    if (surface_ && surface_->w == width_ && surface_->h == height_)
        return;
    // Both renderers refer to the old surface, so they must go before it is replaced.
    renderer_.reset();
    sdlRenderer_.reset();
    surface_.reset(
        SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!surface_)
        throw BackendError(std::string("Cannot make an offscreen surface: ") + SDL_GetError());
    sdlRenderer_.reset(SDL_CreateSoftwareRenderer(surface_.get()));
    if (!sdlRenderer_)
        throw BackendError(std::string("Cannot start the software renderer: ") + SDL_GetError());
    renderer_ = std::make_unique<DrawRenderer>(sdlRenderer_.get(), surface_.get());
    // A new renderer knows nothing of limits set earlier, possibly before any renderer existed.
    renderer_->Textures().SetSizeLimit(static_cast<int>(textureLimit_));
    renderer_->Textures().SetBudget(textureBudget_);
}

void HeadlessBackend::EndFrame(const DrawList& list) {
    const auto [first, last] = screenshots_.equal_range(clock_.frame);
    if (first == last)
        return;
    EnsureSurface();
    renderer_->Draw(list);
    // Drawing still queued in the renderer would be missing from the saved picture.
    SDL_RenderFlush(sdlRenderer_.get());
    ++drawnFrames_;
    for (auto it = first; it != last; ++it)
        SaveScreenshot(surface_.get(), it->second);
    screenshots_.erase(first, last);
}

std::vector<Resolution> HeadlessBackend::SupportedResolutions() const {
    // Largest first, as display drivers tend to list them.
    return {{3840, 2160, 60}, {2560, 1440, 60}, {2560, 1080, 60}, {1920, 1200, 60},
            {1920, 1080, 60}, {1680, 1050, 60}, {1600, 900, 60},  {1440, 900, 60},
            {1366, 768, 60},  {1280, 1024, 60}, {1280, 800, 60},  {1280, 720, 60},
            {1024, 768, 60},  {800, 600, 60}};
}

// A size that is not positive in both directions is ignored, though the fullscreen flag is still
// taken. The surface is left alone until EnsureSurface finds the mismatch at the next screenshot.
void HeadlessBackend::SetResolution(int width, int height, bool fullscreen) {
    if (width > 0 && height > 0) {
        width_ = width;
        height_ = height;
    }
    fullscreen_ = fullscreen;
}

void HeadlessBackend::SetTextureBudget(std::size_t bytes) {
    textureBudget_ = bytes;
    if (renderer_)
        renderer_->Textures().SetBudget(bytes);
}

void HeadlessBackend::SetTextureLimit(TextureLimit limit) {
    textureLimit_ = limit;
    if (renderer_)
        renderer_->Textures().SetSizeLimit(static_cast<int>(limit));
}

void SaveScreenshot(SDL_Surface* surface, const std::string& path) {
    // The file's extension picks the format, so that a ".jpg" holds JPEG bytes.
    std::string extension = std::filesystem::path(path).extension().string();
    // The cast to unsigned char matters because tolower is undefined for negative values, which a
    // plain char can hold in non-ASCII names.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // "shot.JPG" is lowered to ".jpg" and saved as JPEG; any other extension, or none, gives PNG.
    const bool jpeg = extension == ".jpg" || extension == ".jpeg";
    // The frame's alpha is what blending left there, not a transparency: a screen shows the
    // colours alone, and so does its picture.
    const SurfacePtr colours(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB24, 0));
    if (!colours)
        throw BackendError(path + ": cannot write the screenshot: " + SDL_GetError());
    if ((jpeg ? IMG_SaveJPG(colours.get(), path.c_str(), 92)
              : IMG_SavePNG(colours.get(), path.c_str())) != 0)
        throw BackendError(path + ": cannot write the screenshot: " + IMG_GetError());
}

} // namespace corvane
