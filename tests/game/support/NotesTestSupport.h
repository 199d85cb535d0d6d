/*
 * Starts an engine on the demo content without loading a main scene, puts the state handler and
 * the libraries on a "Game" object by hand, and then instantiates the GUI root. Tests fill the
 * libraries, open the list through OpenNotes and read the "present" and "error" events collected
 * in reported. The component pointers are borrowed from the engine's scene and must not be used
 * once TearDown has reset it.
 */
#pragma once
// The demo's GUI root (and with it the "Items", "Evidence Notif" and "Viewable" templates) in a
// running engine, beside a live record and evidence libraries that each test fills in code.

#include "engine/core/Scene.h"
#include "engine/gui/Image.h"
#include "engine/gui/Text.h"
#include "engine/runtime/Engine.h"
#include "engine/services/Log.h"
#include "game/GameEvents.h"
#include "game/dialogue/AutomatedTester.h"
#include "game/gui/GUILoader.h"
#include "game/gui/NotesListGUI.h"
#include "game/stage/CharacterLibrary.h"
#include "game/stage/ItemLibrary.h"
#include "game/stage/SpellLibrary.h"
#include "game/state/GameStateHandler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace corvane::game::testing {

inline Item MakeItem(std::string name, std::string displayName, std::string viewable = "") {
    Item item;
    item.name = std::move(name);
    item.displayName = std::move(displayName);
    // Reads item.name because the parameter has been moved from by now. MakeItem("key", "Key")
    // gives the icon path "Art/Evidence/key" and the description "About Key.".
    item.iconPath = "Art/Evidence/" + item.name;
    item.description = "About " + item.displayName + ".";
    item.viewable = std::move(viewable);
    return item;
}

class NotesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::ResetOnce();
        EngineOptions options;
        options.content = std::string(CORVANE_CONTENT_DIR) + "/demo";
        options.prefs = std::filesystem::temp_directory_path() /
                        ("corvane-notes-test-prefs-" + std::to_string(::getpid()) + ".json");
        engine = std::make_unique<Engine>(options);
        Scene& scene = engine->GetScene();
        Object* game = scene.CreateObject("Game");
        handler = game->AddComponent<GameStateHandler>();
        items = game->AddComponent<ItemLibrary>();
        spells = game->AddComponent<SpellLibrary>();
        characters = game->AddComponent<CharacterLibrary>();
        engine->InstantiateTemplate("GUI/GUI Root");
        loader = GUILoader::instance.Get();
        ASSERT_NE(loader, nullptr);
        // Added after the GUI root is built, so events raised during the set-up above are not in
        // reported.
        events = GameEvents::AddListener([this](std::string_view kind, const nlohmann::json& f) {
            if (kind == "present" || kind == "error")
                reported.push_back(std::string(kind) + ":" + f.dump());
        });
    }
    void TearDown() override {
        // Removed before the engine goes, so nothing raised while the scene is destroyed reaches
        // this fixture.
        GameEvents::RemoveListener(events);
        AutomatedTester::ForceFlags(false, false);
        engine.reset();
    }

    GameState& State() { return handler->gameState; }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine->Step(1.0 / 60);
    }
    /// Loads "Items" and lets it run its first frame (the clue tab opens).
    NotesListGUI* OpenNotes() {
        // The check below is not fatal, since gtest's fatal assertions need a function returning
        // void; a failed load therefore still hands null to the caller.
        auto* notes = loader->LoadGUIElement<NotesListGUI>(GUILoader::ITEMS);
        EXPECT_NE(notes, nullptr);
        Step();
        return notes;
    }
    static std::string TextOf(const Ref<Text>& text) { return text ? text->GetText() : "<none>"; }
    static std::string SpriteOf(const Ref<Image>& image) {
        return image ? image->Sprite().path : "<none>";
    }

    std::unique_ptr<Engine> engine;
    GameStateHandler* handler = nullptr;
    ItemLibrary* items = nullptr;
    SpellLibrary* spells = nullptr;
    CharacterLibrary* characters = nullptr;
    GUILoader* loader = nullptr;
    std::vector<std::string> reported;

private:
    // The listener's id, needed to remove it; the recorded events themselves are in reported.
    int events = 0;
};

} // namespace corvane::game::testing
