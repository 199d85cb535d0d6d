#pragma once
// The running engine: one content root, its resource cache and preference store, and the scene
// built from the content's main template. It lives as long as the program run; the scene inside
// it is cleared and built again on a reload, which is how a game returns to its title.
//
// The program that owns the engine drives frames with Step(); a backend, when there is one,
// hooks input polling and drawing into the scene (Scene::onPollInput, Scene::onDraw).

#include "engine/core/Scene.h"
#include "engine/core/Template.h"
#include "engine/gui/GuiRenderer.h"
#include "engine/services/ContentRoot.h"
#include "engine/services/PreferenceStore.h"
#include "engine/services/ResourceCache.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

class AudioEngine;
class Backend;
class DrawList;

struct EngineOptions {
    std::filesystem::path content;              ///< the content root directory
    std::optional<std::filesystem::path> prefs; ///< the preference file; default per content id
};

class Engine {
public:
    /// Opens the content root and the preference store. Throws ContentError when the content root
    /// or its game.json is missing or malformed. Does not build the scene yet (see LoadMainScene).
    explicit Engine(const EngineOptions& options);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The engine of this run, or nullptr when none exists.
    static Engine* Instance() { return instance_; }

    const ContentRoot& Content() const { return resources_.Root(); }
    ResourceCache& Resources() { return resources_; }
    PreferenceStore& Prefs() { return *prefs_; }
    Scene& GetScene() { return *scene_; }

    /// The parsed JSON of a template resource ("GUI/Dialogue Box"); cached while in use.
    /// Throws ContentError when the path is refused, missing or not JSON.
    std::shared_ptr<const nlohmann::json> LoadTemplate(std::string_view resourcePath);
    /// Builds a template resource under `parent` (nullptr: as a scene root). Throws ContentError,
    /// leaving the scene unchanged.
    Object* InstantiateTemplate(std::string_view resourcePath, Object* parent = nullptr);
    /// Finds the templates a template includes in this content, from the cache once loaded.
    TemplateResolver TemplateIncludes();

    /// The resource path of the main scene, from game.json's "mainScene".
    std::string MainScenePath() const;
    /// Clears the scene and builds it from the main scene template.
    void LoadMainScene();
    /// Asks for the scene to be cleared and built again once the current frame is over.
    void RequestReload() { reloadRequested_ = true; }
    bool ReloadRequested() const { return reloadRequested_; }
    /// Called each time the main scene has been built (after the created hooks ran).
    std::function<void()> onSceneLoaded;
    /// How many times the main scene has been built.
    int SceneLoads() const { return sceneLoads_; }

    /// Runs one frame and carries out a reload asked for during it.
    void Step(double deltaTime);

    /// The window or headless platform this run uses (set by the program; nullptr in tests that
    /// run the scene alone). Components reach input, audio and the screen through it.
    Backend* GetBackend() const { return backend_; }
    /// Sets the platform; the music engine of the previous one (if any) goes with it, so
    /// nothing that holds its instances may outlive the change (the scene is cleared first).
    void SetBackend(Backend* backend);

    /// The music engine over the backend's audio output (made on first use; without a backend
    /// it plays nothing and only keeps its record). Lives until the backend changes.
    AudioEngine& Audio();

    /// Records what the frame looks like, in drawing order, for the backend to draw.
    void Record(DrawList& list);
    /// What a frame that is not drawn does in place of Record: the layout that Record would
    /// have rebuilt is rebuilt all the same, so that the next frame reads the same rectangles.
    void SkipDrawing();
    /// Gives the GUI this frame's screen size and pointer, from the backend's devices.
    void FeedGui();

private:
    static Engine* instance_;
    ResourceCache resources_;
    std::unique_ptr<PreferenceStore> prefs_;
    std::unique_ptr<Scene> scene_;
    Backend* backend_ = nullptr;
    std::unique_ptr<AudioEngine> audio_;
    GuiRenderer gui_;
    class SpriteSizes;
    std::unique_ptr<SpriteSizes> spriteSizes_;
    bool reloadRequested_ = false;
    int sceneLoads_ = 0;
};

} // namespace corvane
