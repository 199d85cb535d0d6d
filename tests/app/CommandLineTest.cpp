// Runs the corvane program itself, as a user or a CI script would.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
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
