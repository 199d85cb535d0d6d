#pragma once
// The demo game's whole scene, on a preference file of the test's own, with named input read
// from devices the test controls. Records the game's events and the lines the dialogue reaches.

#include "engine/backend/HeadlessBackend.h"
#include "engine/core/Template.h"
#include "engine/gui/Button.h"
#include "engine/gui/Text.h"
#include "engine/input/InputDevices.h"
#include "engine/runtime/Engine.h"
#include "game/GameEvents.h"
#include "game/dialogue/AutomatedTester.h"
#include "game/dialogue/DialogueGUI.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/frontend/TitleScreen.h"
#include "game/gui/ConfirmationGUI.h"
#include "game/gui/GUILoader.h"
#include "game/gui/TextButton.h"
#include "game/input/InputController.h"
#include "game/state/GameStateHandler.h"
#include "game/state/SaveHandler.h"
#include "support/GameScene.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace corvane::game::testing {

class FrontEndTest : public ::testing::Test {
protected:
    struct Lines : DialogueObserver {
        std::vector<std::string> texts;
        std::vector<std::string> nodes;
        void LineStarted(const script::Line& line) override { texts.push_back(line.text); }
        void NodeStarted(const std::string& name) override { nodes.push_back(name); }
    };

    void SetUp() override {
        listener_ = GameEvents::AddListener([this](std::string_view kind, const nlohmann::json& f) {
            events.push_back({std::string(kind), f, engine ? engine->GetScene().FrameCount() : 0});
        });
        // A new program shows its title (and, once, its logo clip), which these statics say.
        TitleScreen::titleActive = true;
        TitleScreen::logo = false;
        // The store keeps its last good generation beside the file; the folder takes both away.
        prefsFile = prefsDir_ / "prefs.json";
        Start();
    }
    void TearDown() override {
        Stop();
        GameEvents::RemoveListener(listener_);
        AutomatedTester::ForceFlags(false, false);
    }

    /// A fresh program on the same preference file (as a restart of the game).
    void Start() {
        EngineOptions options;
        options.content = std::filesystem::path(CORVANE_CONTENT_DIR) / "demo";
        options.prefs = prefsFile;
        engine = std::make_unique<Engine>(options);
        engine->SetBackend(&backend);
        Tallowmere::RebindableKeys::InputController::SetPreferenceStore(&engine->Prefs());
        corvane::testing::InstantiateGameScene(*engine);
        if (DialogueRunner* runner = DialogueRunner::instance.Get())
            runner->AddObserver(&lines);
    }
    void Stop() {
        if (DialogueRunner* live = DialogueRunner::instance.Get())
            live->RemoveObserver(&lines);
        if (engine)
            engine->GetScene().Clear();
        engine.reset();
        Tallowmere::RebindableKeys::InputController::SetPreferenceStore(nullptr);
    }
    void Restart() {
        Stop();
        TitleScreen::titleActive = true;
        Start();
    }

    /// Frames at 1/60 s; `key` (when not 0) is held down through them.
    void Step(int frames = 1, KeyCode key = 0) {
        for (int i = 0; i < frames; ++i) {
            devices.BeginFrame();
            if (held_ && held_ != key)
                devices.SetKey(held_, false);
            if (key)
                devices.SetKey(key, true);
            held_ = key;
            engine->Step(1.0 / 60);
        }
    }
    /// A key goes down in one frame and up in the next.
    void Press(KeyCode key) {
        Step(1, key);
        Step(1);
    }
    /// Steps until `done` holds; false when `limit` frames pass first.
    bool StepUntil(const std::function<bool()>& done, int limit = 2000) {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            Step();
        }
        return done();
    }

    GUILoader& loader() { return *GUILoader::instance.Get(); }
    Object* Element(const char* name) { return loader().GetGUIElement(name); }
    ConfirmationGUI* Confirmation() {
        Object* dialog = Element(GUILoader::CONFIRMATION);
        return dialog ? dialog->GetComponentInChildren<ConfirmationGUI>() : nullptr;
    }
    /// Presses the confirmation's left ("Yes"), right ("No") or single button.
    void Answer(const char* which) {
        ConfirmationGUI* dialog = Confirmation();
        ASSERT_NE(dialog, nullptr) << "no confirmation is open";
        TextButton* button = std::string(which) == "Yes"  ? dialog->leftButton.Get()
                             : std::string(which) == "No" ? dialog->rightButton.Get()
                                                          : dialog->singleButton.Get();
        ASSERT_NE(button, nullptr);
        button->button->Press();
    }
    std::string Message() {
        ConfirmationGUI* dialog = Confirmation();
        return dialog && dialog->messageTextModule ? dialog->messageTextModule->GetText() : "";
    }
    GameState& state() { return GameStateHandler::Live(); }
    PreferenceStore& prefs() { return engine->Prefs(); }

    struct Event {
        std::string kind;
        nlohmann::json fields;
        int64_t frame = 0;
    };
    std::vector<Event> EventsOf(const std::string& kind) const {
        std::vector<Event> found;
        for (const Event& e : events)
            if (e.kind == kind)
                found.push_back(e);
        return found;
    }

    corvane::testing::TempDir prefsDir_; // before the engine, so it outlives it
    HeadlessBackend backend;
    InputDevices& devices = backend.Input();
    std::unique_ptr<Engine> engine;
    Lines lines;
    std::vector<Event> events;

    std::filesystem::path prefsFile;

private:
    int listener_ = 0;
    KeyCode held_ = 0;
};

} // namespace corvane::game::testing
