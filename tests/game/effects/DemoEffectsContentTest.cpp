/*
 * Loads demo content through the engine and checks that the sound library and the screen covers
 * are set up as the game code expects. One test instantiates the sound template and looks up clips
 * through the handler's static instance. The other instantiates the fades, then reads the main
 * scene as plain JSON to compare the positions of siblings on the stage. In both, the template has
 * to be instantiated before the static instances can be used.
 */
#include "engine/backend/HeadlessBackend.h"
#include "engine/runtime/Engine.h"
#include "engine/services/Log.h"
#include "game/audio/SFXHandler.h"
#include "game/effects/FadeModule.h"

#include <nlohmann/json.hpp>

#include "game/support/DemoEngineTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

using namespace corvane;
using namespace corvane::game;

namespace {

struct DemoEffectsContentTest : game::testing::DemoEngineTest {};

TEST_F(DemoEffectsContentTest, EverySoundOfTheDemoLibraryHasItsClip) {
    engine->InstantiateTemplate("Audio/SFX");
    ASSERT_TRUE(SFXHandler::instance);
    const auto& list = SFXHandler::instance->sfxList;
    EXPECT_GE(list.size(), 20u);
    // Capture starts after the template is loaded, so the check at the end covers the lookups and
    // not the loading.
    LogCapture log;
    for (const SoundEntry& entry : list) {
        auto clip = SFXHandler::instance->GetSFX(entry.key);
        ASSERT_TRUE(clip) << entry.key;
        EXPECT_GT(backend.Audio().ClipLength(clip->file), 0.0) << entry.key;
    }
    // The size check alone would pass on twenty wrong or repeated keys, so these twenty names are
    // also asked for one by one.
    for (const char* name :
         {"Voice Blip",     "Voice Blip High", "Button Over",      "Button Click",
          "Dramatic Flash", "Gallery",         "Char Intro",       "Char Intro Cards",
          "Title",          "Emotion",         "Evidence",         "Screen Wipe",
          "Screen Wipe 2",  "Success",         "Argument Success", "Argument Failure",
          "Psych Fill",     "Psych Complete",  "Insight Fill",     "New Game"})
        EXPECT_TRUE(SFXHandler::instance->GetSFX(name)) << name;
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(DemoEffectsContentTest, TheCoversSitWhereTheyMustDraw) {
    // The screen fader and the location's black screen cover everything on the stage.
    engine->InstantiateTemplate("Effects/Fades");
    ASSERT_TRUE(ScreenFader::instance);
    ASSERT_TRUE(BlackScreenFader::instance);
    EXPECT_TRUE(ScreenFader::instance->imageModule);
    EXPECT_EQ(BlackScreenFader::instance->GetAlpha(), 0.0f);

    // The focus fade darkens the stage for thoughts: it lies under the dialogue box and the
    // emotion display, whose readings must stay visible while the thoughts are up.
    const nlohmann::json scene = *engine->LoadTemplate(engine->MainScenePath());
    // Points into scene, which must outlive it; it stays null if either name is missing.
    const nlohmann::json* root = nullptr;
    for (const auto& child : scene["children"])
        if (child.value("name", "") == "Stage Canvas")
            for (const auto& part : child["children"])
                if (part.value("name", "") == "Stage Root")
                    root = &part;
    ASSERT_NE(root, nullptr);
    std::vector<std::string> order;
    for (const auto& part : (*root)["children"])
        order.push_back(part.contains("template") ? part["template"].get<std::string>()
                                                  : part.value("name", ""));
    // A name that is not in the list gets order.size(), one past the last index, which the first
    // assertion below rules out for the fade. A lower index means an earlier sibling, drawn first
    // and so lying underneath.
    auto at = [&](const std::string& name) {
        return std::find(order.begin(), order.end(), name) - order.begin();
    };
    ASSERT_LT(at("Character Focus Fade"), long(order.size()));
    EXPECT_LT(at("Character Focus Fade"), at("GUI/Dialogue Box"));
    EXPECT_LT(at("Character Focus Fade"), at("GUI/Emotion Display"));
}

} // namespace
