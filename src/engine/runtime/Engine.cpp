/*
 * Runs one game over one content root: it builds the scene from the main template, steps it frame
 * by frame and ties GUI, audio and backend to it. Step feeds the screen size and pointer to the
 * GUI, advances the scene and then the audio, and carries out a requested reload last. Templates
 * reach the scene through the resource cache, which also serves the templates they include. The
 * backend is optional, and the audio engine is made on first use and dropped when the backend
 * changes.
 */
#include "engine/runtime/Engine.h"

#include "engine/audio/AudioEngine.h"
#include "engine/backend/Backend.h"
#include "engine/backend/DrawList.h"
#include "engine/backend/ImageFile.h"
#include "engine/effects/PostProcessVolume.h"
#include "engine/gui/SpriteInfo.h"
#include "engine/input/KeyCode.h"
#include "engine/video/VideoPlayer.h"

#include "engine/core/Template.h"
#include "engine/services/ContentError.h"
#include "engine/services/Log.h"
#include <unordered_map>

namespace corvane {

Engine* Engine::instance_ = nullptr;

// The native size of each sprite, read once from its file: images report it to the layout.
class Engine::SpriteSizes : public SpriteInfoProvider {
public:
    // Keeps a reference to the root, so the resource cache that holds it has to outlive this
    // object; Engine declares resources_ before spriteSizes_, which gives that order.
    explicit SpriteSizes(const ContentRoot& root) : root_(root) {}

    std::optional<Vec2> SpriteSize(const AssetPath& sprite) override {
        if (auto it = sizes_.find(sprite.path); it != sizes_.end())
            return it->second;
        std::optional<Vec2> size;
        try {
            // A file the decoder cannot read is reported when the sprite is drawn.
            size = ImageFileSize(root_.Resolve(ResourceKind::Sprite, sprite.path).string());
        } catch (const ContentError& e) {
            // The renderer says the same under the same key when it comes to draw the sprite,
            // so the author reads the reason once.
            Log::Once("gui-sprite:" + sprite.path,
                      "sprite '" + sprite.path + "' cannot be drawn: " + e.what());
        }
        // A failure is stored too, as an empty optional, so a bad sprite is looked up once and not
        // on each request. Entries stay for the engine's life, also across scene reloads.
        sizes_.emplace(sprite.path, size);
        return size;
    }

private:
    const ContentRoot& root_;
    std::unordered_map<std::string, std::optional<Vec2>> sizes_;
};

// The default preference path is built from the content id, so resources_ must be initialised
// before prefs_; the member order in the class ensures it.
Engine::Engine(const EngineOptions& options)
    : resources_(ContentRoot(options.content)),
      prefs_(std::make_unique<PreferenceStore>(
          options.prefs ? *options.prefs : PreferenceStore::DefaultPath(resources_.Root().Id()))),
      scene_(std::make_unique<Scene>()) {
    instance_ = this;
    spriteSizes_ = std::make_unique<SpriteSizes>(resources_.Root());
    SetSpriteInfoProvider(spriteSizes_.get());
    // Sprites are authored as resource paths; a path that names no file (or is refused) draws
    // nothing, and the renderer logs the reason the content root gives.
    gui_.SetSpriteResolver([this](const std::string& resourcePath) -> std::string {
        return resources_.Root().Resolve(ResourceKind::Sprite, resourcePath).string();
    });
}

// The scene goes first, while the audio engine, the sprite sizes and instance_ are still there.
// The provider and instance_ are cleared only when they are still this engine's own, so one set
// later by another engine stays.
Engine::~Engine() {
    scene_.reset();
    audio_.reset();
    if (GetSpriteInfoProvider() == spriteSizes_.get())
        SetSpriteInfoProvider(nullptr);
    if (instance_ == this)
        instance_ = nullptr;
}

std::shared_ptr<const nlohmann::json> Engine::LoadTemplate(std::string_view resourcePath) {
    return resources_.LoadTemplate(resourcePath);
}

Object* Engine::InstantiateTemplate(std::string_view resourcePath, Object* parent) {
    auto [doc, display] = resources_.LoadTemplateNamed(resourcePath);
    return Instantiate(*scene_, *doc, display, parent, TemplateIncludes());
}

TemplateResolver Engine::TemplateIncludes() {
    // The resolver captures this, so it must not outlive the engine.
    return [this](const std::string& path) {
        auto [doc, file] = resources_.LoadTemplateNamed(path);
        return IncludedTemplate{std::move(doc), std::move(file)};
    };
}

std::string Engine::MainScenePath() const {
    const auto& game = Content().Game();
    // find also gives end() when the top of game.json is not an object, so an array there ends in
    // the same error as a missing field.
    auto it = game.find("mainScene");
    if (it == game.end() || !it->is_string() || it->get<std::string>().empty())
        throw ContentError("game.json", "/mainScene",
                           "names no main scene (a resource path such as \"Scenes/Main\")");
    return it->get<std::string>();
}

void Engine::LoadMainScene() {
    // Cleared before the build, so a reload requested while the new scene is being built stays
    // pending until the end of the next Step.
    reloadRequested_ = false;
    // Read before Clear, so a missing main scene name throws while the old scene still stands.
    std::string path = MainScenePath();
    scene_->Clear();
    resources_.ReleaseUnused();
    InstantiateTemplate(path);
    ++sceneLoads_;
    if (onSceneLoaded)
        onSceneLoaded();
}

void Engine::SetBackend(Backend* backend) {
    // The audio engine was built over the old backend's output, so it goes before the pointer
    // changes. Setting the same backend again keeps it.
    if (backend != backend_)
        audio_.reset();
    backend_ = backend;
}

AudioEngine& Engine::Audio() {
    if (!audio_)
        audio_ = std::make_unique<AudioEngine>(backend_ ? &backend_->Audio() : nullptr,
                                               resources_.Root());
    return *audio_;
}

void Engine::Step(double deltaTime) {
    FeedGui();
    scene_->Step(deltaTime);
    if (audio_)
        audio_->Update(deltaTime);
    // Waits until the scene's step has returned, so that a component asking for a reload is not
    // destroyed in the middle of its own update.
    if (reloadRequested_) {
        Log::Info("reloading the scene");
        LoadMainScene();
    }
}

} // namespace corvane

namespace corvane {

void Engine::Record(DrawList& list) {
    gui_.CollectAll(list);
    PostProcessVolume::RecordLooks(list);
    VideoPlayer::RecordOverlay(list);
}

void Engine::SkipDrawing() {
    gui_.FlushAll();
}

void Engine::FeedGui() {
    if (!backend_)
        return;
    Resolution screen = backend_->ScreenSize();
    // Set before the pointer is submitted, so that canvases take the position against this frame's
    // screen size.
    Canvas::SetScreenSize({float(screen.width), float(screen.height)});
    InputDevices& devices = backend_->Input();
    PointerInput pointer;
    pointer.position = devices.PointerPosition();
    pointer.present = devices.MousePresent();
    pointer.pressed = devices.KeyWentDown(Key::MouseLeft);
    pointer.released = devices.KeyWentUp(Key::MouseLeft);
    pointer.scroll = devices.Scroll();
    for (Canvas* canvas : Canvas::RunningRoots())
        canvas->SubmitPointer(pointer);
}

} // namespace corvane
