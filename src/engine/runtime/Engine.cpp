#include "engine/runtime/Engine.h"

#include "engine/backend/DrawList.h"
#include "engine/core/Template.h"
#include "engine/services/ContentError.h"
#include "engine/services/Log.h"

namespace corvane {

Engine* Engine::instance_ = nullptr;

Engine::Engine(const EngineOptions& options)
    : resources_(ContentRoot(options.content)),
      prefs_(std::make_unique<PreferenceStore>(
          options.prefs ? *options.prefs : PreferenceStore::DefaultPath(resources_.Root().Id()))),
      scene_(std::make_unique<Scene>()) {
    instance_ = this;
}

Engine::~Engine() {
    scene_.reset();
    if (instance_ == this)
        instance_ = nullptr;
}

std::shared_ptr<const nlohmann::json> Engine::LoadTemplate(std::string_view resourcePath) {
    return resources_.LoadTemplate(resourcePath);
}

Object* Engine::InstantiateTemplate(std::string_view resourcePath, Object* parent) {
    auto doc = LoadTemplate(resourcePath);
    std::string display = resources_.Root().DisplayName(
        resources_.Root().Resolve(ResourceKind::Template, resourcePath));
    return Instantiate(*scene_, *doc, display, parent);
}

std::string Engine::MainScenePath() const {
    const auto& game = Content().Game();
    auto it = game.find("mainScene");
    if (it == game.end() || !it->is_string() || it->get<std::string>().empty())
        throw ContentError("game.json", "/mainScene",
                           "names no main scene (a resource path such as \"Scenes/Main\")");
    return it->get<std::string>();
}

void Engine::LoadMainScene() {
    reloadRequested_ = false;
    std::string path = MainScenePath();
    scene_->Clear();
    resources_.ReleaseUnused();
    InstantiateTemplate(path);
    ++sceneLoads_;
    if (onSceneLoaded)
        onSceneLoaded();
}

void Engine::Step(double deltaTime) {
    scene_->Step(deltaTime);
    if (reloadRequested_) {
        Log::Info("reloading the scene");
        LoadMainScene();
    }
}

} // namespace corvane

namespace corvane {

void Engine::Record(DrawList& list) {
    // Until a GUI canvas is in the scene there is nothing to draw: the frame stays black.
    (void)list;
}

} // namespace corvane
