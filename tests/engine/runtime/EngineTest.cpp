/*
 * Runs a real Engine over fixture and demo content to check scene reloading, the refusal of bad
 * template paths and the sizes of sprites. The reload test works through a probe component that
 * asks for the reload from its own update; its static fields outlive the component, so the test
 * can see what replaced it. Preference files go to the temporary directory with the process id in
 * their names.
 */
#include "engine/runtime/Engine.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/gui/SpriteInfo.h"
#include "engine/services/ContentError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace corvane;

namespace {

struct InstanceProbe : Component {
    static inline Ref<InstanceProbe> instance;
    static inline int made = 0;
    int frames = 0;
    void OnCreate() override {
        instance = this;
        ++made;
    }
    void OnUpdate() override {
        // Testing for equality lets one component ask for a reload at most once; its successor
        // counts from zero again.
        if (++frames == 3)
            Engine::Instance()->RequestReload();
    }
};
CORVANE_COMPONENT(InstanceProbe);

EngineOptions Options(const std::string& fixture) {
    EngineOptions options;
    options.content = std::string(CORVANE_FIXTURES) + "/engine/" + fixture;
    options.prefs = std::filesystem::temp_directory_path() /
                    ("corvane-engine-test-prefs-" + std::to_string(::getpid()) + ".json");
    return options;
}

TEST(EngineTest, ReloadRecreatesEveryComponentAndResetsInstances) {
    // The counter is static, so it would carry over creations from an earlier run in this process.
    InstanceProbe::made = 0;
    Engine engine(Options("reload"));
    engine.LoadMainScene();
    Ref<InstanceProbe> first = InstanceProbe::instance;
    ASSERT_TRUE(first);
    for (int i = 0; i < 3; ++i)
        engine.Step(1.0 / 60);
    EXPECT_EQ(engine.SceneLoads(), 2);
    EXPECT_FALSE(first);
    ASSERT_TRUE(InstanceProbe::instance);
    EXPECT_NE(InstanceProbe::instance.Get(), nullptr);
    // Zero frames shows that the third step did not also update the new component.
    EXPECT_EQ(InstanceProbe::instance->frames, 0);
    EXPECT_EQ(InstanceProbe::made, 2);
    EXPECT_EQ(engine.GetScene().Roots().size(), 1u);
}

TEST(EngineTest, TemplatePathOutsideTheContentRootIsRefused) {
    Engine engine(Options("reload"));
    EXPECT_THROW(engine.InstantiateTemplate("../reload/game"), ContentError);
    EXPECT_THROW(engine.InstantiateTemplate("Scenes/Missing"), ContentError);
    // A refused template must leave nothing behind in the scene.
    EXPECT_TRUE(engine.GetScene().Roots().empty());
}

} // namespace

namespace {

TEST(EngineTest, SpritesReportTheirNativeSizeFromTheirFiles) {
    EngineOptions options;
    options.content = std::string(CORVANE_CONTENT_DIR) + "/demo";
    options.prefs = std::filesystem::temp_directory_path() /
                    ("corvane-engine-sprite-prefs-" + std::to_string(::getpid()) + ".json");
    Engine engine(options);
    auto* sizes = GetSpriteInfoProvider();
    ASSERT_NE(sizes, nullptr);
    auto icon = sizes->SpriteSize({"Art/Evidence/Key"});
    ASSERT_TRUE(icon);
    EXPECT_EQ(*icon, (Vec2{256, 256}));
    EXPECT_FALSE(sizes->SpriteSize({"Art/Evidence/No Such Icon"}));
}

} // namespace
