// Script coverage through the real program: runs of the demo write what they reached, the report
// merges them per script and node, and a coverage file of other scripts is refused.

#include "app/corvane/Coverage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace corvane::app {
namespace {

namespace fs = std::filesystem;

class CoverageRuns : public ::testing::Test {
protected:
    fs::path dir;
    fs::path content;
    // A copy of the demo, so that a test may change its scripts after a run.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("corvane-coverage-test-" + std::to_string(::getpid()));
        content = dir / "demo";
        fs::create_directories(dir);
        fs::copy(fs::path(CORVANE_CONTENT_DIR) / "demo", content, fs::copy_options::recursive);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Plays an episode of the demo by itself (the first unless told otherwise; a later one with
    // the one before it finished) and writes its coverage to NAME.json.
    fs::path Record(const std::string& name, const std::string& extra = "", int episode = 1) {
        fs::path file = dir / (name + ".json");
        const fs::path prefs = dir / (name + "-prefs.json");
        if (episode > 1)
            std::ofstream(prefs) << R"({"corvane-prefs": 1, "values": {"EP #)" << episode
                                 << R"(": {"int": 1}}})";
        std::string command = std::string(CORVANE_BINARY) +
                              " --headless --auto --fast --frames 20000 --episode " +
                              std::to_string(episode) + " " + extra + " --content " +
                              content.string() + " --prefs " + prefs.string() + " --coverage " +
                              file.string() + " > " + (dir / (name + ".out")).string() + " 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return file;
    }
    // Runs "corvane coverage ARGS" and gives its exit code and standard output and error.
    std::pair<int, std::string> Report(const std::string& args) {
        fs::path out = dir / "report.txt";
        std::string command =
            std::string(CORVANE_BINARY) + " coverage " + args + " > " + out.string() + " 2>&1";
        int status = std::system(command.c_str());
        std::ifstream in(out);
        std::stringstream text;
        text << in.rdbuf();
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
    }
};

TEST_F(CoverageRuns, ARunRecordsWhatItReachedAndTheReportMergesRuns) {
    fs::path cycle = Record("cycle", "--seed 5");
    CoverageData data = CoverageData::Read(cycle);
    EXPECT_TRUE(data.nodes.count("Start"));
    EXPECT_TRUE(data.nodes.count("Main"));
    EXPECT_FALSE(data.nodes.count("DebugStart"));
    EXPECT_FALSE(data.lines.empty());
    EXPECT_FALSE(data.optionsChosen.empty());
    for (const std::string& chosen : data.optionsChosen)
        EXPECT_TRUE(data.optionsOffered.count(chosen)) << chosen;

    auto [code, text] = Report(cycle.string() + " --content " + content.string());
    ASSERT_EQ(code, 0) << text;
    EXPECT_NE(text.find("Resources/Scripts/Debug.yarn:1: node DebugStart never entered"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("option never taken"), std::string::npos);
    EXPECT_NE(text.find("overall "), std::string::npos);

    // Two runs merge: what either reached counts.
    fs::path again = Record("again", "--seed 9");
    CoverageData both = CoverageData::Read(cycle);
    both.Merge(CoverageData::Read(again));
    EXPECT_EQ(both.optionsChosen, data.optionsChosen); // the same walk reaches the same options
    auto [mergedCode, merged] = Report(cycle.string() + " " + again.string() + " --content " +
                                       content.string() + " --html " + (dir / "html").string());
    ASSERT_EQ(mergedCode, 0) << merged;
    EXPECT_TRUE(fs::exists(dir / "html" / "index.html"));
    std::ifstream page(dir / "html" / "Resources_Scripts_Episode1.yarn.html");
    std::stringstream html;
    html << page.rdbuf();
    EXPECT_NE(html.str().find("class=\"hit\""), std::string::npos);
    EXPECT_NE(html.str().find("&lt;&lt;LoadLocation"), std::string::npos); // the script, escaped
}

TEST_F(CoverageRuns, ARandomChoosingPolicyReachesAnswersTheAuthoredWalkNeverGives) {
    // The authored walk gives every question its first answer, so the second answer of the
    // second episode's argument is never taken; answers drawn at random take it for some seed.
    const std::string other = "option never taken: Then it must have been Wren herself.";
    auto [code, text] = Report(Record("walk", "", 2).string() + " --content " + content.string());
    ASSERT_EQ(code, 0) << text;
    EXPECT_NE(text.find(other), std::string::npos) << text;
    bool reached = false;
    for (int seed = 1; seed <= 8 && !reached; ++seed) {
        const std::string name = "random-" + std::to_string(seed);
        auto [randomCode, random] =
            Report(Record(name, "--choose random --seed " + std::to_string(seed), 2).string() +
                   " --content " + content.string());
        ASSERT_EQ(randomCode, 0) << random;
        reached = random.find(other) == std::string::npos;
    }
    EXPECT_TRUE(reached);
}

TEST_F(CoverageRuns, FilesOfOtherScriptsOrOtherFormatsAreRefused) {
    fs::path cycle = Record("cycle", "--seed 5");
    // The script changes after the run.
    std::ofstream(content / "Resources" / "Scripts" / "Episode1.yarn", std::ios::app)
        << "title: Added\n---\nNarrator: new.\n===\n";
    auto [code, text] = Report(cycle.string() + " --content " + content.string());
    EXPECT_EQ(code, 1);
    EXPECT_NE(text.find("was recorded on other scripts"), std::string::npos) << text;

    std::ofstream(dir / "other.json") << R"({"format": "something else"})";
    auto [otherCode, other] = Report((dir / "other.json").string());
    EXPECT_EQ(otherCode, 1);
    EXPECT_NE(other.find("not a coverage file"), std::string::npos) << other;
}

} // namespace
} // namespace corvane::app
