/*
 * Checks that the demo's particle effects, wipe, title card and character intros can be built from
 * its content, and that effects and intros find the pictures they name. The main scene is searched
 * as JSON, while the smaller templates are instantiated and driven through their static instances.
 * A template has to be instantiated before its instance is used, and the GUI root before elements
 * are loaded through the GUI loader. Two tests also capture the log and require it to stay empty.
 */
#include "engine/backend/HeadlessBackend.h"
#include "engine/effects/ParticleEmitter.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "engine/runtime/Engine.h"
#include "engine/services/ContentRoot.h"
#include "engine/services/JsonFile.h"
#include "engine/services/Log.h"
#include "game/effects/ScreenParticleLoader.h"
#include "game/effects/ScreenShaker.h"
#include "game/effects/ScreenWipe.h"
#include "game/gui/GUILoader.h"
#include "game/stage/CharacterIntro.h"
#include "game/stage/CharacterLibrary.h"
#include "game/stage/TitleCard.h"

#include "game/support/DemoEngineTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

using namespace corvane;
using namespace corvane::game;

namespace {

struct DemoScreenEffectsTest : game::testing::DemoEngineTest {};

// The main scene holds components of the program itself, so it is read here rather than built.
const nlohmann::json* FindNamed(const nlohmann::json& object, const std::string& name) {
    // Searches depth first, testing an object before its children, so the first match in document
    // order wins. The pointer leads into the JSON passed in, which must outlive it; null means
    // that no object reached through the children has the name.
    if (object.value("name", "") == name)
        return &object;
    auto children = object.find("children");
    if (children == object.end())
        return nullptr;
    for (const auto& child : *children)
        if (const nlohmann::json* found = FindNamed(child, name))
            return found;
    return nullptr;
}

TEST_F(DemoScreenEffectsTest, TheMainSceneShakesItsStageRootWithTheParticlesAndTheDialogueBoxOnIt) {
    const nlohmann::json scene = ReadJsonFile(
        std::string(CORVANE_CONTENT_DIR) + "/demo/Resources/Scenes/Main.json", "Scenes/Main.json");
    const nlohmann::json* stage = FindNamed(scene, "Stage Root");
    ASSERT_TRUE(stage);
    std::vector<std::string> types, templates;
    for (const auto& component : stage->at("components"))
        types.push_back(component.at("type"));
    for (const auto& child : stage->at("children"))
        templates.push_back(child.value("template", ""));
    // Compared as whole lists, so an extra component or a different order fails as well.
    EXPECT_EQ(types, (std::vector<std::string>{"RectTransform", "ScreenShaker"}));
    EXPECT_NE(std::find(templates.begin(), templates.end(), "Effects/Particle Loader"),
              templates.end());
    EXPECT_NE(std::find(templates.begin(), templates.end(), "GUI/Dialogue Box"), templates.end());

    Object* built = engine->InstantiateTemplate("Effects/Particle Loader");
    ASSERT_TRUE(ScreenParticleLoader::instance);
    // The loader has to use the very object that the template created as its trans.
    EXPECT_EQ(ScreenParticleLoader::instance->trans.Get(), built);
}

TEST_F(DemoScreenEffectsTest, EveryListedParticleEffectPlaysWithSpritesOfTheContent) {
    engine->InstantiateTemplate("Effects/Particle Loader");
    ScreenParticleLoader* loader = ScreenParticleLoader::instance.Get();
    ASSERT_TRUE(loader);
    EXPECT_GE(loader->particleList.size(), 2u);
    LogCapture log;
    for (const ParticleData& entry : loader->particleList) {
        loader->Play(entry.name);
        // Asserted before the instance is dereferenced below; an effect that did not start would
        // leave nothing to ask for an emitter.
        ASSERT_TRUE(loader->IsPlaying(entry.name)) << entry.name;
        auto* emitter = loader->particleInst[entry.name]->GetComponent<ParticleEmitter>();
        ASSERT_TRUE(emitter) << entry.name;
        EXPECT_TRUE(engine->Content().Exists(ResourceKind::Sprite, emitter->sprite.path))
            << entry.name;
    }
    for (const char* name : {"Dust", "Wisps"})
        EXPECT_TRUE(loader->IsPlaying(name)) << name;
    // One frame runs with the effects playing, so that messages from their first update would
    // reach the log check too.
    engine->Step(1.0 / 60);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(DemoScreenEffectsTest, TheWipeAndTheTitleCardLoadAsGuiElements) {
    engine->InstantiateTemplate("GUI/GUI Root");
    GUILoader* gui = GUILoader::instance.Get();
    ASSERT_TRUE(gui);
    ScreenWipe* wipe = gui->LoadGUIElement<ScreenWipe>("Screen Wipe");
    ASSERT_TRUE(wipe);
    EXPECT_TRUE(wipe->rectTrans);
    EXPECT_GT(wipe->rightX, 1920.0f) << "starts off screen";
    TitleCard* card = gui->LoadGUIElement<TitleCard>("Title Card");
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->canvasGroup);
    EXPECT_TRUE(card->textModule);
}

TEST_F(DemoScreenEffectsTest, EveryDemoCharacterIsIntroducedWithAPictureOfTheContent) {
    engine->InstantiateTemplate("Libraries/Characters");
    engine->InstantiateTemplate("GUI/GUI Root");
    ASSERT_TRUE(CharacterLibrary::instance);
    LogCapture log;
    for (const CharacterData& character : CharacterLibrary::instance->characterList) {
        CharacterIntro* intro = GUILoader::instance->LoadGUIElement<CharacterIntro>("Char Intro");
        ASSERT_TRUE(intro);
        intro->LoadBackgroundColour(character.name);
        SequenceHandle show = engine->GetScene().StartSequence(intro->ShowChar(character.name));
        // 45 frames are 0.75 s, in which the intro must have set its picture and name without
        // finishing, as the running check below demands.
        for (int i = 0; i < 45; ++i)
            engine->Step(1.0 / 60);
        ASSERT_TRUE(intro->charImage);
        const std::string& sprite = intro->charImage->Sprite().path;
        ASSERT_FALSE(sprite.empty()) << character.name;
        EXPECT_TRUE(engine->Content().Exists(ResourceKind::Sprite, sprite))
            << character.name << ": " << sprite;
        EXPECT_EQ(intro->nameText->GetText(), character.displayName);
        EXPECT_TRUE(show.IsRunning()) << "waits for the player";
        // Removed at once, with its sequence still waiting, so the next character does not start
        // with this intro in place.
        Object::DestroyImmediate(intro->GetObject());
    }
    EXPECT_TRUE(log.Entries().empty());
}

} // namespace
