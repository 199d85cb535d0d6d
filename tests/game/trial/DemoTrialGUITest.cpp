// The demo's trial elements: each opens from its template with every part its component needs,
// and every picture it names exists.

#include "engine/core/Object.h"
#include "engine/gui/Button.h"
#include "engine/gui/Image.h"
#include "engine/gui/Text.h"
#include "engine/runtime/Engine.h"
#include "engine/services/ContentRoot.h"
#include "game/gui/GUILoader.h"
#include "game/gui/TypewriterDisplay.h"
#include "game/trial/ArgumentHealthBars.h"
#include "game/trial/ArgumentProfile.h"
#include "game/trial/GUIBar.h"
#include "game/trial/PresentPrompt.h"
#include "game/trial/ThoughtTestimonyGUI.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace corvane::game {
namespace {

class DemoTrialGUITest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineOptions options;
        options.content = std::string(CORVANE_CONTENT_DIR) + "/demo";
        options.prefs = std::filesystem::temp_directory_path() /
                        ("corvane-demo-trial-gui-" + std::to_string(::getpid()) + ".json");
        engine = std::make_unique<Engine>(options);
        engine->InstantiateTemplate("GUI/GUI Root");
        loader = GUILoader::instance.Get();
        ASSERT_NE(loader, nullptr);
    }
    void ExpectSprite(const AssetPath& path) {
        EXPECT_TRUE(engine->Content().Exists(ResourceKind::Sprite, path.path)) << path.path;
    }

    std::unique_ptr<Engine> engine;
    GUILoader* loader = nullptr;
};

TEST_F(DemoTrialGUITest, TheTypewritersHaveTheirTextsBackdropAndSounds) {
    for (const char* name : {GUILoader::TYPEWRITER, GUILoader::DEDUCTION_TYPEWRITER}) {
        SCOPED_TRACE(name);
        auto* display = loader->LoadGUIElement<TypewriterDisplay>(name);
        ASSERT_NE(display, nullptr);
        EXPECT_TRUE(display->fullSentence && display->word && display->hoverText &&
                    display->background);
        EXPECT_EQ(display->typeSFX, "Typewriter Key");
        EXPECT_FALSE(display->fullSentence->GetObject()->ActiveSelf());
        ExpectSprite(display->background->Sprite());
    }
}

TEST_F(DemoTrialGUITest, TheThoughtViewHasFourSlotsThatStartUnseen) {
    auto* view = loader->LoadGUIElement<ThoughtTestimonyGUI>(GUILoader::THOUGHT_VIEW);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->SlotCount(), 4);
    for (const Ref<Text>& text : view->textModules)
        EXPECT_EQ(text->GetColour().a, 0);
    EXPECT_GT(view->alphaSpeed, 0);
}

TEST_F(DemoTrialGUITest, ThePromptBarsAndProfileHaveTheirPartsAndPictures) {
    auto* prompt = loader->LoadGUIElement<PresentPrompt>(GUILoader::PRESENT_PROMPT);
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(prompt->promptButton && prompt->buttonImage);
    for (const AssetPath& sprite :
         {prompt->projectIcon, prompt->projectHighlight, prompt->buttonImage->Sprite(),
          prompt->promptButton->Sprites().highlightedSprite})
        ExpectSprite(sprite);

    auto* bars = loader->LoadGUIElement<ArgumentHealthBars>(GUILoader::ARGUMENT_HP);
    ASSERT_NE(bars, nullptr);
    ASSERT_TRUE(bars->playerHealthBar && bars->enemyHealthBar && bars->enemyName);
    for (const Ref<GUIBar>& bar : {bars->playerHealthBar, bars->enemyHealthBar}) {
        ASSERT_TRUE(bar->bar);
        EXPECT_EQ(bar->Fill(), 1) << "both bars start full";
        ExpectSprite(bar->bar->Sprite());
    }

    auto* profile = loader->LoadGUIElement<ArgumentProfile>(GUILoader::ARGUE_PROFILE);
    ASSERT_NE(profile, nullptr);
    ASSERT_TRUE(profile->profileDesc && profile->expandArrow && profile->cGroup);
    ExpectSprite(profile->expandArrow->Sprite());
    ExpectSprite(profile->expandedArrowSprite);
    EXPECT_NE(profile->GetObject()->GetComponent<Button>(), nullptr);
}

} // namespace
} // namespace corvane::game
