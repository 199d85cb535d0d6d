// The demo's character library and portrait templates: every character loads, shows every one of
// its emotions from art that exists, and the main scene has the handler on its stage.

#include "engine/core/Scene.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"
#include "engine/runtime/Engine.h"
#include "engine/services/Log.h"
#include "game/dialogue/Axiom.h"
#include "game/stage/CharacterDuo.h"
#include "game/stage/CharacterLibrary.h"
#include "game/stage/CharacterPortrait.h"
#include "game/stage/PortraitHandler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace corvane::game {
namespace {

// Gives each test a fresh engine over the demo content, with just the parts a portrait needs: the
// sound effects, the character library and a hand-built stage canvas that holds a PortraitHandler.
// The tests reach both singletons through their instance members, so they depend on SetUp having
// run to the end.
struct DemoCharacters : ::testing::Test {
    std::unique_ptr<Engine> engine;
    // The process id keeps test processes that run side by side from sharing one preferences file.
    // Tests within one process do share the path, which is why TearDown removes the file.
    std::filesystem::path prefs =
        std::filesystem::temp_directory_path() /
        ("corvane-demo-characters-prefs-" + std::to_string(::getpid()) + ".json");

    void SetUp() override {
        EngineOptions options;
        options.content = std::string(CORVANE_CONTENT_DIR) + "/demo";
        options.prefs = prefs;
        engine = std::make_unique<Engine>(options);
        engine->InstantiateTemplate("Audio/SFX");
        engine->InstantiateTemplate("Libraries/Characters");
        Object* stage = engine->GetScene().CreateObject("Stage Canvas");
        stage->AddComponent<RectTransform>();
        // The unique_ptr hands the new object over to the stage. The raw pointer that comes back
        // does not own it and serves to add the components.
        Object* handler = stage->AdoptChild(std::make_unique<Object>("Portrait Handler"));
        handler->AddComponent<RectTransform>();
        handler->AddComponent<PortraitHandler>();
        // One frame at sixty a second passes before the test body, which therefore sees a scene
        // that has already been stepped.
        engine->Step(1.0 / 60);
    }
    void TearDown() override {
        // The engine goes first, so that nothing it might still write while closing can bring the
        // file back. Removing a file that was never written is no error.
        engine.reset();
        std::filesystem::remove(prefs);
    }
    // Looks the path up as a sprite, so an asset of another kind does not count. The braces at
    // some calls wrap a plain string path into an AssetPath.
    bool SpriteExists(const AssetPath& sprite) const {
        return engine->Content().Exists(ResourceKind::Sprite, sprite.path);
    }
};

TEST_F(DemoCharacters, EveryCharacterShowsEachOfItsEmotionsFromExistingArt) {
    ASSERT_TRUE(CharacterLibrary::instance);
    ASSERT_TRUE(PortraitHandler::instance);
    // Capturing starts after SetUp, so the check for an empty log at the end covers the loads and
    // frames of this loop and not the building of the scene.
    LogCapture log;
    const auto& list = CharacterLibrary::instance->characterList;
    ASSERT_GE(list.size(), 6u);
    // Counts the emotions that have a start-up animation, over all characters. Without the check
    // for at least one, the loop over start-up frames could pass without having looked at a frame.
    int withStartUp = 0;
    for (const CharacterData& character : list) {
        SCOPED_TRACE(character.name);
        // The icon path is authored in a form that ParseResourcePath must first turn into a
        // content path, while the witness image is looked up as it stands.
        EXPECT_TRUE(SpriteExists({Axiom::ParseResourcePath(character.iconPath)}));
        EXPECT_TRUE(SpriteExists({character.witnessImg}));
        EXPECT_FALSE(character.displayName.empty());
        EXPECT_FALSE(character.occupation.empty());
        // LoadCharacter must set currentChar at once, since it is read back on the next line with
        // no frame between.
        PortraitHandler::instance->LoadCharacter(character.name);
        CharacterPortrait* shown = PortraitHandler::instance->currentChar.Get();
        ASSERT_NE(shown, nullptr);
        std::vector<CharacterPortrait*> portraits{shown};
        // A duo is itself a portrait, but the emotions to check belong to its two halves. They
        // replace it in the list, and the partner it names must be a library entry too.
        if (auto* duo = dynamic_cast<CharacterDuo*>(shown)) {
            EXPECT_FALSE(character.duoPartnerName.empty());
            EXPECT_NE(CharacterLibrary::instance->GetCharacter(character.duoPartnerName), nullptr);
            portraits = {duo->first.Get(), duo->second.Get()};
        }
        for (CharacterPortrait* portrait : portraits) {
            ASSERT_NE(portrait, nullptr);
            EXPECT_GE(portrait->emotions.size(), 3u);
            EXPECT_EQ(portrait->emotions.front().emotion, "Neutral");
            EXPECT_TRUE(SpriteExists(portrait->empty));
            for (const EmotionSprites& emotion : portrait->emotions) {
                SCOPED_TRACE(emotion.emotion);
                EXPECT_TRUE(SpriteExists(emotion.baseSprite));
                EXPECT_TRUE(emotion.overlay.Empty() || SpriteExists(emotion.overlay));
                // Blink and talk need at least one frame each, so the two loops below have
                // something to check.
                EXPECT_FALSE(emotion.blink.empty());
                EXPECT_FALSE(emotion.talk.empty());
                for (const AssetPath& frame : emotion.blink)
                    EXPECT_TRUE(SpriteExists(frame)) << frame.path;
                for (const AssetPath& frame : emotion.talk)
                    EXPECT_TRUE(SpriteExists(frame)) << frame.path;
                // A start-up animation is optional, and a frame of it may leave out its sprite or
                // its overlay. A path that is given must exist.
                for (const AnimFrame& frame : emotion.startup) {
                    EXPECT_TRUE(frame.sprite.Empty() || SpriteExists(frame.sprite));
                    EXPECT_TRUE(frame.overlay.Empty() || SpriteExists(frame.overlay));
                }
                withStartUp += !emotion.startup.empty();
            }
        }
        // Lets the portrait live through a frame before the next character replaces it, so that
        // anything it logs while running is caught as well.
        engine->Step(1.0 / 60);
    }
    EXPECT_GE(withStartUp, 1);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.Entries().empty()) << log.Entries().front().message;
}

// Reads the main scene as JSON without building it, and finds objects by name and components by
// type. The default passed to value() lets children without that key go by.
TEST_F(DemoCharacters, TheMainSceneHasTheLibraryAndTheHandlerAsTheStagesSecondChild) {
    const nlohmann::json& main = *engine->LoadTemplate("Scenes/Main");
    bool library = false;
    const nlohmann::json* stage = nullptr;
    for (const nlohmann::json& child : main.at("children")) {
        library |= child.value("template", "") == "Libraries/Characters";
        if (child.value("name", "") == "Stage Canvas")
            stage = &child;
    }
    EXPECT_TRUE(library);
    ASSERT_NE(stage, nullptr);
    // The stage's content sits under the root that the screen shaker moves.
    for (const nlohmann::json& child : stage->at("children"))
        if (child.value("name", "") == "Stage Root")
            stage = &child;
    // The loop above fixed its list of children before it began, so pointing stage at the root
    // inside it does not disturb the iteration. Index 1 is the second child, and at() throws if
    // there are fewer than two.
    const nlohmann::json& second = stage->at("children").at(1);
    bool handler = false;
    for (const nlohmann::json& component : second.at("components"))
        handler |= component.value("type", "") == "PortraitHandler";
    EXPECT_TRUE(handler) << second.dump();
}

// An empty full name counts as not found. For a first name that several entries share, the result
// must be the single character and not the duo.
TEST_F(DemoCharacters, TheProtagonistIsInTheLibraryAndAFirstNameFindsEveryone) {
    CharacterLibrary& library = *CharacterLibrary::instance;
    EXPECT_NE(library.GetCharacter(PortraitHandler::instance->protagonist), nullptr);
    for (const char* first : {"Alder", "Pip", "Dorian", "Victor", "Judge", "Wren"})
        EXPECT_NE(library.GetFullName(first), "") << first;
    EXPECT_EQ(library.GetFullName("Pip"), "Pip Marlow") << "the duo comes after Pip alone";
}

} // namespace
} // namespace corvane::game
