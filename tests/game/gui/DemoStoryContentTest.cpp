// The demo's templates for the story's elements load with every part their components need.

#include "engine/core/Object.h"
#include "engine/gui/AlphaGroup.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "engine/runtime/Engine.h"
#include "game/gui/GUILoader.h"
#include "game/gui/TutorialPrompt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace corvane::game::testing {
namespace {

// Loads elements from the demo's own content instead of test fixtures, so a part that is renamed
// or dropped in a template shows up here as an empty reference.
class DemoStoryContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineOptions options;
        options.content = std::filesystem::path(CORVANE_CONTENT_DIR) / "demo";
        // The process id keeps parallel test processes apart, and the prefix differs from the one
        // the story command tests use.
        options.prefs = std::filesystem::temp_directory_path() /
                        ("corvane-story-demo-prefs-" + std::to_string(::getpid()) + ".json");
        engine = std::make_unique<Engine>(options);
        engine->InstantiateTemplate("GUI/GUI Root");
        loader = GUILoader::instance.Get();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // loader without checking it again.
        ASSERT_NE(loader, nullptr);
    }
    std::unique_ptr<Engine> engine;
    GUILoader* loader = nullptr;
};

TEST_F(DemoStoryContentTest, TheTutorialCardHasItsWindowPictureHeaderTextAndAlpha) {
    Object* element = loader->LoadGUIElement(GUILoader::TUTORIAL);
    auto* prompt = element->GetComponent<TutorialPrompt>();
    ASSERT_NE(prompt, nullptr);
    // These references are checked one by one with EXPECT, so a single run names each part that is
    // absent.
    EXPECT_TRUE(prompt->cGroup);
    EXPECT_TRUE(prompt->windowTrans);
    EXPECT_TRUE(prompt->tutorialImage);
    EXPECT_TRUE(prompt->headerText);
    EXPECT_TRUE(prompt->descriptionText);
    // Hidden until its Show() fades it in.
    EXPECT_FLOAT_EQ(prompt->cGroup->Alpha(), 0);
}

} // namespace
} // namespace corvane::game::testing
