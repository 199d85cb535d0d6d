/*
 * Plays and stops named particle effects through the loader and compares the traces they leave:
 * the child objects under the loader, its map of running instances, and the "particles" events.
 * The scene lists the effects, and the fixture registers their templates as resources before the
 * world starts. Tests use both the loader's own methods and the static script commands, which act
 * on the same instance.
 */
#include "game/support/FxTestSupport.h"

#include "engine/effects/ParticleEmitter.h"
#include "engine/services/ContentError.h"
#include "engine/services/Log.h"
#include "game/GameEvents.h"
#include "game/effects/ScreenParticleLoader.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::game;
using corvane::fxtest::FxWorld;

namespace {

// Dust gives its path in a long form with folders and extension, Wisps in a short one, and both
// must lead to the resources registered in SetUp. Dust is listed twice with different templates,
// so the name of the running object tells which entry was used.
const char* LOADER_SCENE = R"({"name": "Main", "children": [
  {"name": "Particles", "components": [
      {"type": "RectTransform"},
      {"type": "ScreenParticleLoader", "particleList": [
          {"name": "Dust", "templatePath": "Assets/Resources/Effects/Dust.json"},
          {"name": "Wisps", "templatePath": "Effects/Wisps"},
          {"name": "Broken", "templatePath": "Effects/Broken"},
          {"name": "Dust", "templatePath": "Effects/Wisps"}]}]}]})";

const char* EFFECT = R"({"name": "%", "components": [
    {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
    {"type": "ParticleEmitter", "maxParticles": 4, "rate": 60}]})";

std::string Effect(const std::string& name) {
    std::string text = EFFECT;
    // Replaces the single % with the object's name, which differs from the key in the list: "Dust"
    // runs as "Dust Effect".
    text.replace(text.find('%'), 1, name);
    return text;
}

struct ScreenParticleLoaderTest : ::testing::Test {
    FxWorld world{LOADER_SCENE};
    ScreenParticleLoader* loader = nullptr;
    std::vector<nlohmann::json> events;
    int listener = -1;

    void SetUp() override {
        // Without the reset, an unknown name already logged by an earlier test could stay silent
        // and break the count of one.
        Log::ResetOnce();
        world.Resource("Effects/Dust.json", Effect("Dust Effect"));
        world.Resource("Effects/Wisps.json", Effect("Wisps Effect"));
        // Present and valid as JSON, so the error has to come from the component type "Nope".
        world.Resource("Effects/Broken.json",
                       R"({"name": "Broken", "components": [{"type": "Nope"}]})");
        world.Start();
        world.Step();
        loader = ScreenParticleLoader::instance.Get();
        ASSERT_TRUE(loader);
        // Added after the start, so the list holds what the tests cause themselves.
        listener = GameEvents::AddListener([this](std::string_view kind, const nlohmann::json& f) {
            if (kind == "particles")
                events.push_back(f);
        });
    }
    void TearDown() override { GameEvents::RemoveListener(listener); }

    std::vector<std::string> Running() const {
        std::vector<std::string> names;
        // Destroyed children are skipped, so the result does not depend on when the scene drops
        // them from the list.
        for (auto& child : loader->GetObject()->Children())
            if (!child->IsDestroyed())
                names.push_back(child->Name());
        return names;
    }
};

TEST_F(ScreenParticleLoaderTest, PlayingANameThatRunsAlreadyLeavesOneInstance) {
    ScreenParticleLoader::YarnPlayParticle("Dust");
    ScreenParticleLoader::YarnPlayParticle("Dust");
    world.Step(3);
    EXPECT_EQ(Running(), (std::vector<std::string>{"Dust Effect"}))
        << "the first entry of a name wins";
    EXPECT_TRUE(loader->IsPlaying("Dust"));
    // The second call starts nothing and so reports nothing.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["name"], "Dust");
    EXPECT_EQ(events[0]["action"], "play");
    auto* emitter = loader->particleInst["Dust"]->GetComponent<ParticleEmitter>();
    ASSERT_TRUE(emitter);
    EXPECT_TRUE(emitter->IsEmitting());
    EXPECT_GT(emitter->AliveCount(), 0);
}

TEST_F(ScreenParticleLoaderTest, StopDestroysTheEffectAtOnceAndAnUnknownNameChangesNothing) {
    loader->Play("Dust");
    loader->Play("Wisps");
    world.Step();
    // Copied before the stop, so that the test can see the reference turn empty when the object
    // dies.
    Ref<Object> dust = loader->particleInst["Dust"];
    loader->Stop("Dust");
    EXPECT_FALSE(dust) << "gone before the frame ends, particles and all";
    EXPECT_FALSE(loader->IsPlaying("Dust"));
    ScreenParticleLoader::YarnStopParticle("Dust");
    ScreenParticleLoader::YarnStopParticle("Rain");
    EXPECT_EQ(Running(), (std::vector<std::string>{"Wisps Effect"}));
    loader->Play("Dust");
    // Dust now comes second, because it was created anew after Wisps.
    EXPECT_EQ(Running(), (std::vector<std::string>{"Wisps Effect", "Dust Effect"}))
        << "plays again";
}

TEST_F(ScreenParticleLoaderTest, StopAllStopsEveryRunningEffectAndDoesNothingWhenNoneRuns) {
    ScreenParticleLoader::YarnStopAllParticles();
    EXPECT_TRUE(events.empty());
    loader->Play("Dust");
    loader->Play("Wisps");
    ScreenParticleLoader::YarnStopAllParticles();
    EXPECT_TRUE(Running().empty());
    EXPECT_TRUE(loader->particleInst.empty());
    // One play and one stop for each of the two effects.
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(ScreenParticleLoaderTest, ANameTheListLacksPlaysNothingAndIsLoggedOnce) {
    LogCapture log;
    loader->Play("Rain");
    loader->Play("Rain");
    EXPECT_TRUE(Running().empty());
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_TRUE(log.Contains("Rain"));
}

TEST_F(ScreenParticleLoaderTest, ABrokenTemplateIsAContentErrorNamingTheEffectAndTheFile) {
    try {
        loader->Play("Broken");
        FAIL() << "no error";
    } catch (const ContentError& error) {
        EXPECT_NE(error.file.find("Broken"), std::string::npos) << error.what();
        EXPECT_NE(error.detail.find("\"Broken\""), std::string::npos) << error.what();
    }
    // A failed start must leave neither a child nor a running entry behind.
    EXPECT_TRUE(Running().empty());
    EXPECT_FALSE(loader->IsPlaying("Broken"));
}

} // namespace
