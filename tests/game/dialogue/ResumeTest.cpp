// A save taken at any line and loaded into a fresh game goes on exactly as the game it was taken
// from: the same lines, option sets and choices from that line on.

#include "game/support/BridgeTestSupport.h"

#include "engine/services/Log.h"

#include <gtest/gtest.h>

namespace corvane::game::testing {
namespace {

// Plays an episode through once, then takes a save at each of its lines in turn, loads it after a
// restart and compares the rest of the play. The transcript numbers lines from 0 and calls atLine
// during play, which is where the saves are made. A case names the content, episode and option
// rule; the rule has to be the same before and after the load, or the transcripts would part at
// the first options.
struct ResumeCase {
    const char* name;
    std::filesystem::path (*content)();
    const char* systemTemplate;
    int episode;
    OptionRule rule;
};

// Names the case in test listings (gtest would print its bytes).
void PrintTo(const ResumeCase& c, std::ostream* out) {
    *out << c.name;
}

class ResumeTest : public ::testing::TestWithParam<ResumeCase> {
protected:
    // Each test has its own directory, so preferences written by one case do not reach another.
    TempDir dir;
};

std::vector<std::string> From(const std::vector<std::string>& entries, size_t line,
                              const std::vector<size_t>& lineEntries) {
    return {entries.begin() + static_cast<std::ptrdiff_t>(lineEntries[line]), entries.end()};
}

TEST_P(ResumeTest, EveryLineResumedInAFreshGameGoesOnAsTheUninterruptedRun) {
    const ResumeCase& c = GetParam();
    LogCapture quiet;
    Game game(c.content(), dir / "prefs.json", c.systemTemplate);

    std::string error;
    ASSERT_TRUE(game.library()->StartEpisode(c.episode, &error)) << error;
    game.Play(c.rule);
    ASSERT_TRUE(game.transcript.completed);
    ASSERT_TRUE(game.transcript.failures.empty()) << game.transcript.failures.front();
    const std::vector<std::string> whole = game.transcript.entries;
    const int lineCount = game.transcript.lines;
    // Keeps the loop below from passing on an episode that showed hardly any lines.
    ASSERT_GE(lineCount, 8);
    std::vector<size_t> lineEntries;
    for (size_t i = 0; i < whole.size(); ++i)
        if (whole[i].rfind("options:", 0) != 0 && whole[i].rfind("chose:", 0) != 0)
            lineEntries.push_back(i);

    for (int line = 0; line < lineCount; ++line) {
        SCOPED_TRACE("save taken at line " + std::to_string(line) + ": " +
                     whole[lineEntries[static_cast<size_t>(line)]]);
        game.Restart();
        game.transcript.atLine = [&](int at) {
            if (at == line) {
                // In the hook, ASSERT leaves only the lambda; the run continues and the failure is
                // recorded.
                ASSERT_TRUE(game.saves()->SaveToSlot(4));
            }
        };
        ASSERT_TRUE(game.library()->StartEpisode(c.episode, &error)) << error;
        // Plays on to the end after the save, so the slot must keep the state of its line while
        // the game moves on.
        game.Play(c.rule);

        game.Restart();
        ASSERT_TRUE(game.saves()->LoadSlotAndResume(4, &error)) << error;
        game.Play(c.rule);
        EXPECT_TRUE(game.transcript.failures.empty());
        EXPECT_TRUE(game.transcript.completed);
        EXPECT_EQ(game.transcript.entries, From(whole, static_cast<size_t>(line), lineEntries));
    }
}

// A resumed game must itself be fit for saving. Its first line is saved again before anything else
// happens, and the second load has to give the same transcript as the first.
TEST_P(ResumeTest, SavingAgainAtTheFirstResumedLineResumesThereAgain) {
    const ResumeCase& c = GetParam();
    LogCapture quiet;
    Game game(c.content(), dir / "prefs.json", c.systemTemplate);
    std::string error;
    ASSERT_TRUE(game.library()->StartEpisode(c.episode, &error)) << error;
    game.Play(c.rule);
    const std::vector<std::string> whole = game.transcript.entries;
    const int lineCount = game.transcript.lines;

    for (int line = 0; line < lineCount; ++line) {
        SCOPED_TRACE("line " + std::to_string(line));
        game.Restart();
        game.transcript.atLine = [&](int at) {
            if (at == line)
                game.saves()->SaveToSlot(1);
        };
        ASSERT_TRUE(game.library()->StartEpisode(c.episode, &error)) << error;
        game.Play(c.rule);
        game.Restart();
        game.transcript.atLine = [&](int at) {
            if (at == 0)
                game.saves()->SaveToSlot(2);
        };
        ASSERT_TRUE(game.saves()->LoadSlotAndResume(1, &error)) << error;
        game.Play(c.rule);
        std::vector<std::string> once = game.transcript.entries;

        game.Restart();
        ASSERT_TRUE(game.saves()->LoadSlotAndResume(2, &error)) << error;
        game.Play(c.rule);
        EXPECT_EQ(game.transcript.entries, once);
        EXPECT_TRUE(game.transcript.completed);
    }
}

// Two episodes are each played under three option rules, so the saves cover different branches.
// The names become part of the test names and must consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ResumeTest,
    ::testing::Values(
        ResumeCase{"FixtureFirstAvailable", FixtureContent, "Scenes/System", 1, FirstAvailable},
        ResumeCase{"FixtureLastAvailable", FixtureContent, "Scenes/System", 1, LastAvailable},
        ResumeCase{"FixtureByTexts", FixtureContent, "Scenes/System", 1, ByTexts},
        ResumeCase{"LanternFirstAvailable", FixtureContent, "Scenes/System", 2, FirstAvailable},
        ResumeCase{"LanternLastAvailable", FixtureContent, "Scenes/System", 2, LastAvailable},
        ResumeCase{"LanternByTexts", FixtureContent, "Scenes/System", 2, ByTexts}),
    [](const ::testing::TestParamInfo<ResumeCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvane::game::testing
