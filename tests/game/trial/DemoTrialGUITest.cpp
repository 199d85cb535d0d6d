// The demo's trial elements: each opens from its template with every part its component needs,
// and every picture it names exists.

#include "engine/core/Object.h"
#include "engine/gui/Button.h"
#include "engine/gui/Image.h"
#include "engine/gui/Text.h"
#include "engine/runtime/Engine.h"
#include "engine/services/ContentRoot.h"
#include "game/gui/GUILoader.h"
#include "game/gui/ShowTooltipOnMouseOver.h"
#include "game/gui/TypewriterDisplay.h"
#include "game/trial/ArgumentHealthBars.h"
#include "game/trial/ArgumentProfile.h"
#include "game/trial/BattleMapDisplay.h"
#include "game/trial/BattleMapToken.h"
#include "game/trial/DeductionField.h"
#include "game/trial/DeductionGUI.h"
#include "game/trial/ElocutionGUI.h"
#include "game/trial/GUIBar.h"
#include "game/trial/InsightGauge.h"
#include "game/trial/InterpretGUI.h"
#include "game/trial/PresentPrompt.h"
#include "game/trial/PsychologicalProfile.h"
#include "game/trial/ThoughtTestimonyGUI.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace corvane::game {
namespace {

// Starts an engine on the demo's real content and opens each trial element through the loader,
// checking that the template filled in the parts its component uses. Pictures are only checked for
// existence in the content, by path. No script runs here, so what the tests see is each template's
// starting state, apart from the map and token that are loaded by hand at the end.
class DemoTrialGUITest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineOptions options;
        options.content = std::string(CORVANE_CONTENT_DIR) + "/demo";
        // The process id in the name keeps test processes that run side by side from sharing one
        // preferences file.
        options.prefs = std::filesystem::temp_directory_path() /
                        ("corvane-demo-trial-gui-" + std::to_string(::getpid()) + ".json");
        engine = std::make_unique<Engine>(options);
        // The loader is reached through a static handle, which is read only after the root
        // template has been instantiated.
        engine->InstantiateTemplate("GUI/GUI Root");
        loader = GUILoader::instance.Get();
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // use the loader without checking it again.
        ASSERT_NE(loader, nullptr);
    }
    // The check is not fatal, so one run lists every missing picture, each with its path.
    void ExpectSprite(const AssetPath& path) {
        EXPECT_TRUE(engine->Content().Exists(ResourceKind::Sprite, path.path)) << path.path;
    }

    std::unique_ptr<Engine> engine;
    // Borrowed, not owned: the engine above holds the scene it came from, so it must not be used
    // once the engine is gone.
    GUILoader* loader = nullptr;
};

TEST_F(DemoTrialGUITest, TheTypewritersHaveTheirTextsBackdropAndSounds) {
    // Two templates share one component type, so both are held to the same list of parts.
    for (const char* name : {GUILoader::TYPEWRITER, GUILoader::DEDUCTION_TYPEWRITER}) {
        SCOPED_TRACE(name);
        auto* display = loader->LoadGUIElement<TypewriterDisplay>(name);
        ASSERT_NE(display, nullptr);
        EXPECT_TRUE(display->fullSentence && display->word && display->hoverText &&
                    display->background);
        // Converting to a string compares the text of the names, not their addresses. Only the
        // main typewriter is required to have a plate behind its hover text.
        if (std::string(name) == GUILoader::TYPEWRITER) {
            EXPECT_TRUE(display->hoverPlate) << "the question above a prompt reads on any wall";
        }
        EXPECT_EQ(display->typeSFX, "Typewriter Key");
        // The full sentence's object must start inactive in the template, so a newly opened
        // typewriter does not show it.
        EXPECT_FALSE(display->fullSentence->GetObject()->ActiveSelf());
        ExpectSprite(display->background->Sprite());
    }
}

TEST_F(DemoTrialGUITest, TheThoughtViewHasFourSlotsThatStartUnseen) {
    auto* view = loader->LoadGUIElement<ThoughtTestimonyGUI>(GUILoader::THOUGHT_VIEW);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->SlotCount(), 4);
    // The slots are hidden by a colour alpha of 0, not by being inactive, so it is the colour that
    // has to be right in the template.
    for (const Ref<Text>& text : view->textModules)
        EXPECT_EQ(text->GetColour().a, 0);
    EXPECT_GT(view->alphaSpeed, 0);
}

TEST_F(DemoTrialGUITest, ThePromptBarsAndProfileHaveTheirPartsAndPictures) {
    auto* prompt = loader->LoadGUIElement<PresentPrompt>(GUILoader::PRESENT_PROMPT);
    ASSERT_NE(prompt, nullptr);
    // This has to be fatal, as the label, image and button are dereferenced straight after it.
    ASSERT_TRUE(prompt->promptButton && prompt->buttonImage && prompt->buttonLabel);
    EXPECT_EQ(prompt->buttonLabel->GetText(), "Present") << "the button says what it does";
    // Two of these pictures are fields of the prompt and two belong to the button itself, its
    // normal image and its highlighted one. A template can get either pair wrong on its own.
    for (const AssetPath& sprite :
         {prompt->projectIcon, prompt->projectHighlight, prompt->buttonImage->Sprite(),
          prompt->promptButton->Sprites().highlightedSprite})
        ExpectSprite(sprite);

    auto* bars = loader->LoadGUIElement<ArgumentHealthBars>(GUILoader::ARGUMENT_HP);
    ASSERT_NE(bars, nullptr);
    ASSERT_TRUE(bars->playerHealthBar && bars->enemyHealthBar && bars->enemyName);
    for (const Ref<GUIBar>& bar : {bars->playerHealthBar, bars->enemyHealthBar}) {
        // The bar component and the image inside it are separate references. The image is checked
        // first because its sprite is read below.
        ASSERT_TRUE(bar->bar);
        EXPECT_EQ(bar->Fill(), 1) << "both bars start full";
        ExpectSprite(bar->bar->Sprite());
    }

    auto* profile = loader->LoadGUIElement<ArgumentProfile>(GUILoader::ARGUE_PROFILE);
    ASSERT_NE(profile, nullptr);
    ASSERT_TRUE(profile->profileDesc && profile->expandArrow && profile->cGroup);
    ExpectSprite(profile->expandArrow->Sprite());
    ExpectSprite(profile->expandedArrowSprite);
    // The button is not a field of the profile but a second component on the same object, so it
    // has to be looked up there.
    EXPECT_NE(profile->GetObject()->GetComponent<Button>(), nullptr);
}

TEST_F(DemoTrialGUITest, TheReasoningScreensHaveTheirPartsAndPictures) {
    auto* interpret = loader->LoadGUIElement<InterpretGUI>(GUILoader::INTERPRET_PROMPT);
    ASSERT_NE(interpret, nullptr);
    // Exactly three are required, one for each of the approaches that InterpretGUI can name.
    ASSERT_EQ(interpret->buttons.size(), 3u);
    for (const Ref<Button>& button : interpret->buttons) {
        ASSERT_TRUE(button);
        ExpectSprite(button->GetObject()->GetComponent<Image>()->Sprite());
        ExpectSprite(button->Sprites().highlightedSprite);
    }

    auto* elocution = loader->LoadGUIElement<ElocutionGUI>(GUILoader::ELOCUTION_PROMPT);
    ASSERT_NE(elocution, nullptr);
    // Only a lower bound is set, so the template may gain buttons, and each one it has must then
    // carry a tooltip with its text.
    ASSERT_GE(elocution->buttons.size(), 2u);
    for (const Ref<Button>& button : elocution->buttons) {
        auto* tooltip = button->GetObject()->GetComponent<ShowTooltipOnMouseOver>();
        ASSERT_NE(tooltip, nullptr);
        EXPECT_TRUE(tooltip->tooltip && tooltip->textModule);
    }
    // Looks are found by name and hold plain path strings, which are wrapped as asset paths for
    // the check. A script that uses either name depends on the template defining it.
    for (const char* look : {"Calm", "Fierce"}) {
        const ElocutionButton* textures = elocution->GetButton(look);
        ASSERT_NE(textures, nullptr) << look;
        ExpectSprite(AssetPath{textures->normal});
        ExpectSprite(AssetPath{textures->highlight});
    }

    auto* deduction = loader->LoadGUIElement<DeductionGUI>(GUILoader::DEDUCTION);
    ASSERT_NE(deduction, nullptr);
    EXPECT_TRUE(deduction->question && deduction->confirmButton);
    ASSERT_GE(deduction->deductionFields.size(), 4u) << "the demo's deduction has four fields";
    for (const Ref<DeductionField>& field : deduction->deductionFields) {
        ASSERT_TRUE(field);
        // Three texts give the window its shape: the choice in the middle with a neighbour on each
        // side.
        EXPECT_EQ(field->deductionModules.size(), 3u);
        EXPECT_TRUE(field->previousButton && field->nextButton);
    }

    auto* profile = loader->LoadGUIElement<PsychologicalProfile>(GUILoader::PSYCH_PROFILE);
    auto* gauge = loader->LoadGUIElement<InsightGauge>(GUILoader::INSIGHT_GAUGE);
    ASSERT_TRUE(profile && gauge);
    // The profile and the gauge each hold a bar of the same type, so one loop covers both.
    for (const Ref<GUIBar>& bar : {profile->progressBar, gauge->progressBar}) {
        ASSERT_TRUE(bar && bar->bar);
        ExpectSprite(bar->bar->Sprite());
    }

    auto* map = loader->LoadGUIElement<BattleMapDisplay>(GUILoader::BATTLE_MAP);
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->battleMap && map->battleMapAspect);
    ExpectSprite(AssetPath{"Art/Battle Map/Mansion Grounds"});
    map->LoadBattleMap(AssetPath{"Art/Battle Map/Mansion Grounds"}, 16, 9);
    // The cell (12, 4) lies inside the grid of 16 by 9, so a token must come back. A place off the
    // grid would be refused.
    BattleMapToken* token = map->LoadToken("witness", true, 12, 4);
    ASSERT_NE(token, nullptr);
    // All three icons are checked although this token shows only one, since a missing one would
    // otherwise go unnoticed until a token of that type was loaded.
    for (const AssetPath& icon : {token->killerIcon, token->victimIcon, token->witnessIcon})
        ExpectSprite(icon);
    EXPECT_EQ(token->imageModule->Sprite(), token->witnessIcon);
}

} // namespace
} // namespace corvane::game
