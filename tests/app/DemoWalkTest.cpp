// The demo's episodes played by the automated playthrough, from the first line back to the title,
// compared with the walks recorded in the repository: every line, choice, location, character and
// act break in order. A change to the demo script or to how an option screen chooses shows up
// here as the first entry that differs.
//
// After a deliberate change, record the walks again with
//     CORVANE_RECORD_WALK=1 build/test/tests/app/corvane_app_tests --gtest_filter='*DemoWalk*'
// and read the difference before committing it.

#include "engine/services/Platform.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The part of an event that says what the player saw; frames and times are left out so that a
// change of pacing alone does not count as a different walk.
std::string Essence(const nlohmann::json& event) {
    const std::string kind = event.value("event", "");
    nlohmann::json kept = {{"event", kind}};
    auto keep = [&](const char* key) {
        if (event.contains(key))
            kept[key] = event[key];
    };
    if (kind == "line") {
        keep("speaker");
        keep("text");
    } else if (kind == "choice") {
        keep("index");
        keep("text");
    } else if (kind == "location" || kind == "character" || kind == "evidence-unlocked") {
        keep("name");
    } else if (kind == "act-break") {
        keep("next");
        keep("location");
    } else if (kind == "testimony") {
        keep("statement");
        keep("of");
    } else if (kind == "press" || kind == "present") {
        keep("statement");
        keep("evidence");
        keep("option");
    } else if (kind == "thought" || kind == "typewriter") {
        keep("text");
    } else if (kind == "health") {
        keep("player");
        keep("enemy");
    } else if (kind == "end") {
        keep("reason");
    } else if (kind == "error") {
        keep("message");
    } else {
        return "";
    }
    return kept.dump();
}

std::vector<std::string> ReadWalk(const std::filesystem::path& transcript) {
    std::vector<std::string> walk;
    std::ifstream in(transcript);
    for (std::string line; std::getline(in, line);)
        if (std::string essence = Essence(nlohmann::json::parse(line)); !essence.empty())
            walk.push_back(essence);
    return walk;
}

struct EpisodeRun {
    int exitCode = -1;
    std::vector<std::string> walk;
    nlohmann::json prefs; ///< the preference store the run left behind
    std::string output;
    /// FFmpeg libraries the dynamic loader opened during the run: a run that draws nothing and
    /// plays no sound needs none for the demo's clips and music.
    std::vector<std::string> ffmpegOpened;
};

// Plays `episode` by itself in a fresh folder; `prefs` (when not null) is the store it starts with.
EpisodeRun PlayEpisode(int episode, const nlohmann::json& prefs, const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("corvane-demo-walk-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto prefsFile = dir / "prefs.json";
    if (!prefs.is_null())
        std::ofstream(prefsFile) << prefs.dump();
    const auto transcript = dir / "walk.jsonl";
    // The loader writes what it opens into files named after this prefix and the process id.
    const std::string command = "LD_DEBUG=files LD_DEBUG_OUTPUT=" + (dir / "loaded").string() +
                                " " + std::string(CORVANE_BINARY) + " --headless --auto --fast" +
                                " --episode " + std::to_string(episode) +
                                " --frames 40000 --prefs " + prefsFile.string() + " --transcript " +
                                transcript.string() + " > " + (dir / "out.txt").string() + " 2>&1";
    EpisodeRun run;
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (std::filesystem::exists(transcript))
        run.walk = ReadWalk(transcript);
    if (std::ifstream in(prefsFile); in)
        run.prefs = nlohmann::json::parse(in, nullptr, false);
    std::ifstream out(dir / "out.txt");
    run.output.assign(std::istreambuf_iterator<char>(out), {});
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().filename().string().rfind("loaded.", 0) != 0)
            continue;
        std::ifstream log(entry.path());
        for (std::string line; std::getline(log, line);)
            for (const char* library : {"libavformat.so", "libavcodec.so", "libavutil.so"})
                if (line.find("file=") != std::string::npos &&
                    line.find(library) != std::string::npos)
                    run.ffmpegOpened.push_back(library);
    }
    std::filesystem::remove_all(dir);
    return run;
}

bool HasUnlockKey(const nlohmann::json& prefs, int episode) {
    return prefs.is_object() && prefs.contains("values") &&
           prefs["values"].contains("EP #" + std::to_string(episode));
}

struct Episode {
    int number;
    const char* recording; ///< under tests/fixtures/app
};

void PrintTo(const Episode& episode, std::ostream* out) {
    *out << "episode " << episode.number;
}

class DemoWalk : public ::testing::TestWithParam<Episode> {};

TEST_P(DemoWalk, TheAutomatedPlaythroughReturnsToTheTitleAsRecorded) {
    const Episode episode = GetParam();
    // Every episode after the first needs the one before it finished, as a player's store would.
    nlohmann::json prefs;
    if (episode.number > 1)
        prefs = {{"corvane-prefs", 1},
                 {"values", {{"EP #" + std::to_string(episode.number), {{"int", 1}}}}}};
    const EpisodeRun run = PlayEpisode(episode.number, prefs, std::to_string(episode.number));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string>& walk = run.walk;
    EXPECT_TRUE(run.ffmpegOpened.empty()) << "the run opened " << run.ffmpegOpened.front();

    const std::filesystem::path recorded =
        std::filesystem::path(CORVANE_FIXTURES) / "app" / episode.recording;
    if (std::getenv("CORVANE_RECORD_WALK")) {
        std::ofstream out(recorded);
        for (const std::string& entry : walk)
            out << entry << "\n";
        GTEST_SKIP() << "recorded " << walk.size() << " entries into " << recorded;
    }

    ASSERT_FALSE(walk.empty());
    EXPECT_EQ(walk.back(), R"({"event":"end","reason":"title"})");
    for (const std::string& entry : walk)
        EXPECT_EQ(entry.find(R"("event":"error")"), std::string::npos) << entry;
    // Finishing an episode opens the next one on the episode select.
    EXPECT_TRUE(HasUnlockKey(run.prefs, episode.number + 1)) << run.prefs.dump();
    std::vector<std::string> expected;
    std::ifstream in(recorded);
    for (std::string line; std::getline(in, line);)
        expected.push_back(line);
    ASSERT_FALSE(expected.empty()) << recorded << " is missing";
    for (size_t i = 0; i < std::min(walk.size(), expected.size()); ++i)
        ASSERT_EQ(walk[i], expected[i]) << "entry " << i + 1 << " of the walk differs";
    EXPECT_EQ(walk.size(), expected.size());
}

INSTANTIATE_TEST_SUITE_P(Episodes, DemoWalk,
                         ::testing::Values(Episode{1, "demo-walk.jsonl"},
                                           Episode{2, "demo-walk-2.jsonl"}),
                         [](const auto& info) {
                             return "Episode" + std::to_string(info.param.number);
                         });

TEST(DemoEpisodes, TheSecondIsLockedUntilTheFirstIsFinished) {
    const EpisodeRun run = PlayEpisode(2, nullptr, "locked");
    if (corvane::Platform::IsDebugBuild()) {
        // A development build opens every episode when it starts, so the episode plays.
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(HasUnlockKey(run.prefs, 2)) << run.prefs.dump();
        return;
    }
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find("episode 2 is locked"), std::string::npos) << run.output;
    EXPECT_FALSE(HasUnlockKey(run.prefs, 2));
}

} // namespace
