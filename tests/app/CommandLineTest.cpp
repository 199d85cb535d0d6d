// Runs the corvane program itself, as a user or a CI script would.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace {

struct Outcome {
    int exitCode = -1;
    std::string output; // standard output and standard error together
};

Outcome RunCorvane(const std::string& arguments) {
    auto prefs = std::filesystem::temp_directory_path() /
                 ("corvane-app-test-" + std::to_string(::getpid()) + ".json");
    std::string command = std::string(CORVANE_BINARY) + " --prefs " + prefs.string() + " " +
                          arguments + " 2>&1";
    Outcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return outcome;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        outcome.output.append(buffer.data(), n);
    int status = ::pclose(pipe);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::filesystem::remove(prefs);
    return outcome;
}

std::string Fixture(const std::string& name) {
    return std::string(CORVANE_FIXTURES) + "/app/" + name;
}

TEST(CommandLine, DemoRunsHeadlessForThreeSecondsAndBeatsEachSecond) {
    auto run = RunCorvane("--headless --seconds 3");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("beat 3 at 3.00 s (frame 180)"), std::string::npos) << run.output;
}

TEST(CommandLine, ExitCodesTellUsageAndContentFaultsApart) {
    struct Case {
        std::string arguments;
        int exitCode;
        std::string words;
    };
    for (const Case& c : {
             Case{"--headless --frames 0", 2, "--frames"},
             Case{"--no-such-option", 2, "no-such-option"},
             Case{"--headless --frames 1 --content " + Fixture("broken-template"), 3,
                  "Resources/Scenes/Main.json/children/0/components/0/type: unknown component type "
                  "'NoSuchComponent'"},
             Case{"--headless --frames 1 --content " + Fixture("no-main-scene"), 3,
                  "game.json/mainScene"},
         }) {
        auto run = RunCorvane(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.words), std::string::npos) << c.arguments << "\n" << run.output;
    }
}

TEST(CommandLine, VersionAndHelpExitCleanly) {
    EXPECT_EQ(RunCorvane("--version").exitCode, 0);
    auto help = RunCorvane("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--headless"), std::string::npos);
}

} // namespace

namespace {

std::vector<nlohmann::json> ReadTranscript(const std::filesystem::path& file) {
    std::vector<nlohmann::json> events;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        events.push_back(nlohmann::json::parse(line));
    return events;
}

TEST(CommandLine, ASaveTakenMidNodeResumesAtTheLineThatWasShowing) {
    auto dir = std::filesystem::temp_directory_path() / ("corvane-resume-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string prefs = (dir / "prefs.json").string();
    std::string first = (dir / "first.jsonl").string(), second = (dir / "second.jsonl").string();
    std::string binary = CORVANE_BINARY;
    ASSERT_EQ(std::system((binary + " --headless --episode 1 --auto --fast --save-at 300:2 --frames 360"
                           " --prefs " + prefs + " --transcript " + first + " 2>/dev/null").c_str()), 0);
    ASSERT_EQ(std::system((binary + " --headless --load-slot 2 --auto --fast --frames 200 --prefs " +
                           prefs + " --transcript " + second + " 2>/dev/null").c_str()), 0);

    std::string showing; // the line on screen at the save: the first to end after it
    for (auto& e : ReadTranscript(first))
        if (e["event"] == "line" && e["ended"].get<int>() > 300 && showing.empty())
            showing = e["id"];
    std::string resumed;
    bool loaded = false;
    for (auto& e : ReadTranscript(second)) {
        loaded = loaded || (e["event"] == "load" && e["slot"] == 2);
        if (e["event"] == "line" && resumed.empty())
            resumed = e["id"];
    }
    EXPECT_TRUE(loaded);
    ASSERT_FALSE(showing.empty());
    EXPECT_EQ(resumed, showing);
    std::filesystem::remove_all(dir);
}

} // namespace
