// The character commands as a script writes them: their names, defaults, and how long each holds
// the script, counted in frames at 1/60 s between the lines around them.

#include "game/support/StageTestSupport.h"

#include "game/dialogue/DialogueRunner.h"
#include "game/dialogue/LineLoader.h"
#include "game/stage/CharacterDuo.h"
#include "game/stage/EpisodeLibrary.h"

#include <gtest/gtest.h>

namespace corvane::game::stagetest {
namespace {

struct LineFrames : DialogueObserver {
    Scene* scene = nullptr;
    std::vector<std::pair<std::string, int64_t>> lines;
    bool completed = false;
    std::vector<std::string> failures;
    std::vector<std::string> duoTargets; // "first" or "second" at each line shown with a duo
    void LineStarted(const script::Line& line) override {
        lines.emplace_back(line.text, scene->FrameCount());
        if (CharacterDuo* duo = CharacterDuo::currentDuo.Get())
            duoTargets.push_back(duo->targetIsFirst ? "first" : "second");
    }
    void DialogueCompleted() override { completed = true; }
    void DialogueFailed(const std::string& message) override { failures.push_back(message); }
};

TEST(CharacterCommands, EachCommandHoldsTheScriptForItsOwnFrames) {
    StageWorld world;
    DialogueRunner* runner = DialogueRunner::instance.Get();
    ASSERT_NE(runner, nullptr);
    LineFrames seen;
    seen.scene = &world.scene();
    runner->AddObserver(&seen);

    const EpisodeData* episode = EpisodeLibrary::instance->GetEpisode(0);
    ASSERT_NE(episode, nullptr);
    runner->SetProject(episode->project);
    LineLoader::instance->UpdateProject();
    world.events.clear();
    runner->StartDialogue("Commands");

    ASSERT_FALSE(world.events.empty());
    EXPECT_EQ(world.events.front().fields.value("emotion", ""), "Neutral") << "the default emotion";
    for (int i = 0; i < 400 && !seen.completed; ++i)
        world.Step();
    runner->RemoveObserver(&seen);
    EXPECT_TRUE(seen.failures.empty()) << seen.failures.front();
    ASSERT_EQ(seen.lines.size(), 5u);

    std::vector<int64_t> gaps;
    for (size_t i = 1; i < seen.lines.size(); ++i)
        gaps.push_back(seen.lines[i].second - seen.lines[i - 1].second);
    const std::vector<int64_t> expected{
        3 * 7 + 1 + 1, // three start-up frames, the emotion's frame, the command's frame
        6 + 1,         // a tenth of a second of fading, then a frame
        0,             // loading a character and choosing the duo's target do not hold
        20 + 60 + 1    // the collapse, its pause, a frame
            + 1        // unloading: a frame, then nothing left to fade
            + 1,       // clearing the cache: a frame
    };
    EXPECT_EQ(gaps, expected);

    EXPECT_EQ(seen.duoTargets, std::vector<std::string>{"second"});
    EXPECT_FALSE(CharacterDuo::currentDuo) << "unloaded with the duo's portrait";
    EXPECT_TRUE(world.library().charCache.empty());
    EXPECT_EQ(world.Kinds(),
              (std::vector<std::string>{"character", "character-emotion", "sound", "shake",
                                        "character-faded", "character", "character-collapsed",
                                        "shake", "sound", "character-unloaded"}));
}

} // namespace
} // namespace corvane::game::stagetest
