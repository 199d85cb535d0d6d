// The demo's investigation played by the automated playthrough, from the first line to the act
// break, compared with the walk recorded in the repository: every line, choice, location,
// character and act break in order. A change to the demo script or to how an option screen
// chooses shows up here as the first entry that differs.
//
// After a deliberate change, record the walk again with
//     CORVANE_RECORD_WALK=1 build/test/tests/app/corvane_app_tests --gtest_filter='DemoWalk*'
// and read the difference before committing it.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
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

TEST(DemoWalk, TheAutomatedPlaythroughReachesTheActBreakAsRecorded) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("corvane-demo-walk-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto transcript = dir / "walk.jsonl";
    const std::string command = std::string(CORVANE_BINARY) + " --headless --auto --fast" +
                                " --episode 1 --frames 20000 --prefs " +
                                (dir / "prefs.json").string() + " --transcript " +
                                transcript.string() + " > " + (dir / "out.txt").string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<std::string> walk = ReadWalk(transcript);
    std::filesystem::remove_all(dir);

    const std::filesystem::path recorded =
        std::filesystem::path(CORVANE_FIXTURES) / "app" / "demo-walk.jsonl";
    if (std::getenv("CORVANE_RECORD_WALK")) {
        std::ofstream out(recorded);
        for (const std::string& entry : walk)
            out << entry << "\n";
        GTEST_SKIP() << "recorded " << walk.size() << " entries into " << recorded;
    }

    ASSERT_FALSE(walk.empty());
    EXPECT_EQ(walk.back(), R"({"event":"end","reason":"complete"})");
    std::vector<std::string> expected;
    std::ifstream in(recorded);
    for (std::string line; std::getline(in, line);)
        expected.push_back(line);
    ASSERT_FALSE(expected.empty()) << recorded << " is missing";
    for (size_t i = 0; i < std::min(walk.size(), expected.size()); ++i)
        ASSERT_EQ(walk[i], expected[i]) << "entry " << i + 1 << " of the walk differs";
    EXPECT_EQ(walk.size(), expected.size());
}

} // namespace
