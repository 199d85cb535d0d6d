// The soak plays the demo's episode again and again in one process: each cycle from the title
// through a new game's restore, a save, back to the title, the save loaded through its restore,
// on to the end of the episode and back to the title, where the cycle's memory is written.
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<nlohmann::json> Transcript(const fs::path& file) {
    std::vector<nlohmann::json> events;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        events.push_back(nlohmann::json::parse(line));
    return events;
}

int Corvane(const std::string& environment, const std::string& arguments) {
    const std::string command = environment + " " + CORVANE_BINARY + " --headless --auto --fast " +
                                arguments + " > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Soak, EveryCycleGoesThroughBothRestoresToTheEpisodesEndAndEndsOnTheTitle) {
    corvane::testing::TempDir dir;
    fs::create_directories(dir / "tmp");
    fs::create_directories(dir / "data");
    // Without --prefs the soak keeps its saves in a store of its own: nothing of the player's
    // (under XDG_DATA_HOME) is written, and its folder (under TMPDIR) is gone at the end.
    const std::string environment =
        "TMPDIR=" + (dir / "tmp").string() + " XDG_DATA_HOME=" + (dir / "data").string();
    ASSERT_EQ(Corvane(environment, "--soak 3 --transcript " + (dir / "soak.jsonl").string()), 0);
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    EXPECT_TRUE(fs::is_empty(dir / "data"));
    ASSERT_EQ(Corvane(environment, "--episode 1 --prefs " + (dir / "whole.json").string() +
                                       " --transcript " + (dir / "whole.jsonl").string()),
              0);
    std::string lastLine;
    for (const nlohmann::json& e : Transcript(dir / "whole.jsonl"))
        if (e["event"] == "line")
            lastLine = e["id"];
    ASSERT_FALSE(lastLine.empty());

    // What each cycle must go through, in this order, among the events that mark it.
    const std::vector<std::string> cycle = {"restore -1", "save 0",    "title",
                                            "load 0",     "restore 0", "title"};
    std::vector<std::string> marks;
    std::vector<std::vector<std::string>> linesOfCycle(1);
    int64_t titleFrame = -1;
    int cycles = 0;
    std::string endReason;
    for (const nlohmann::json& e : Transcript(dir / "soak.jsonl")) {
        const std::string kind = e["event"];
        if (kind == "restore")
            marks.push_back("restore " + std::to_string(e["slot"].get<int>()));
        else if (kind == "save" || kind == "load")
            marks.push_back(kind + " " + std::to_string(e["slot"].get<int>()));
        else if (kind == "title") {
            marks.push_back("title");
            titleFrame = e["frame"];
        } else if (kind == "line")
            linesOfCycle.back().push_back(e["id"]);
        else if (kind == "end")
            endReason = e["reason"];
        else if (kind == "soak") {
            ++cycles;
            SCOPED_TRACE("cycle " + std::to_string(cycles));
            EXPECT_EQ(e["cycle"], cycles);
            EXPECT_GT(e["rss"].get<int64_t>(), 1 << 20);
            EXPECT_EQ(e["frame"], titleFrame) << "the cycle ends as the title's menu comes up";
            // The title the run starts on, then the cycle.
            std::vector<std::string> expected = {"title"};
            expected.insert(expected.end(), cycle.begin(), cycle.end());
            EXPECT_EQ(marks, cycles == 1 ? expected : cycle);
            ASSERT_FALSE(linesOfCycle.back().empty());
            EXPECT_EQ(linesOfCycle.back().back(), lastLine) << "played on to the episode's end";
            EXPECT_EQ(linesOfCycle.back(), linesOfCycle.front()) << "each cycle plays the same";
            marks.clear();
            linesOfCycle.emplace_back();
        }
    }
    EXPECT_EQ(cycles, 3);
    EXPECT_EQ(endReason, "complete");
    EXPECT_TRUE(marks.empty()) << "nothing after the last cycle";
}

} // namespace
