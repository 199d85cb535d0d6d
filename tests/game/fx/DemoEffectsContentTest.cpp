/*
 * Loads the demo's real content on a headless backend and checks that its sound library and its
 * fade covers are complete. The fixture builds a fresh engine on the demo folder for each test,
 * and the test then instantiates a template, which sets the static instances that the checks read.
 * No frame is stepped, so what is seen is the state right after instantiation.
 */
#include "engine/backend/HeadlessBackend.h"
#include "engine/runtime/Engine.h"
#include "engine/services/Log.h"
#include "game/audio/SFXHandler.h"
#include "game/effects/FadeModule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace corvane;
using namespace corvane::game;

namespace {

struct DemoEffectsContentTest : ::testing::Test {
    // Declared before the engine, which is given its address, so that it outlives the engine.
    HeadlessBackend backend;
    std::unique_ptr<Engine> engine;
    void SetUp() override {
        EngineOptions options;
        options.content = std::string(CORVANE_CONTENT_DIR) + "/demo";
        // The process id keeps test processes that run side by side from sharing one preferences
        // file.
        options.prefs = std::filesystem::temp_directory_path() /
                        ("corvane-fx-demo-prefs-" + std::to_string(::getpid()) + ".json");
        engine = std::make_unique<Engine>(options);
        engine->SetBackend(&backend);
    }
    void TearDown() override { engine.reset(); }
};

TEST_F(DemoEffectsContentTest, EverySoundOfTheDemoLibraryHasItsClip) {
    engine->InstantiateTemplate("Audio/SFX");
    ASSERT_TRUE(SFXHandler::instance);
    const auto& list = SFXHandler::instance->sfxList;
    EXPECT_GE(list.size(), 20u);
    // Starts after the template is built, so the check at the end covers the lookups alone.
    LogCapture log;
    for (const SoundEntry& entry : list) {
        auto clip = SFXHandler::instance->GetSFX(entry.key);
        ASSERT_TRUE(clip) << entry.key;
        // A length above zero shows that the backend can read the file, not just that the entry
        // names one.
        EXPECT_GT(backend.Audio().ClipLength(clip->file), 0.0) << entry.key;
    }
    // Asked for by name as well, because a sound missing from the list would go unnoticed in a
    // loop over that list.
    for (const char* name :
         {"Voice Blip",     "Voice Blip High", "Button Over",      "Button Click",
          "Dramatic Flash", "Gallery",         "Char Intro",       "Char Intro Cards",
          "Title",          "Emotion",         "Evidence",         "Screen Wipe",
          "Screen Wipe 2",  "Success",         "Argument Success", "Argument Failure",
          "Psych Fill",     "Psych Complete",  "Insight Fill",     "New Game"})
        EXPECT_TRUE(SFXHandler::instance->GetSFX(name)) << name;
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(DemoEffectsContentTest, TheFadesTemplateHoldsTheThreeCovers) {
    engine->InstantiateTemplate("Effects/Fades");
    ASSERT_TRUE(ScreenFader::instance);
    ASSERT_TRUE(BlackScreenFader::instance);
    ASSERT_TRUE(CharacterFocusFade::instance);
    EXPECT_TRUE(ScreenFader::instance->imageModule);
    EXPECT_EQ(BlackScreenFader::instance->GetAlpha(), 0.0f);
}

} // namespace
