// Runs the corvane program itself, as a user or a CI script would.
#include "engine/services/Platform.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The exit code stays -1 when the pipe cannot be opened, and is set to -1 when the shell did not
// exit normally, so a test that expects a real code fails in both cases.
struct Outcome {
    int exitCode = -1;
    std::string output; // standard output and standard error together
};

// `environment` goes before the program's name: "env -u NAME" and the like.
Outcome RunCorvane(const std::string& arguments, const std::string& environment = "") {
    // A directory of its own gives the run a prefs file that other runs do not share, so settings
    // and slots cannot carry over from one call to the next.
    corvane::testing::TempDir prefsDir; // the store's last good generation goes with it
    auto prefs = prefsDir / "prefs.json";
    // The whole string goes through a shell: spaces split the arguments, so a caller has to quote
    // anything that contains them. The redirection stands last so that error text lands in the
    // same pipe as normal output.
    std::string command = environment + " " + CORVANE_BINARY + " --prefs " + prefs.string() + " " +
                          arguments + " 2>&1";
    Outcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return outcome;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    // Reads until the program closes its end. Closing the pipe earlier could cut off a program
    // that is still writing, and its exit code would then tell of the broken pipe. A chunk has no
    // terminating null, hence the append by length.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        outcome.output.append(buffer.data(), n);
    int status = ::pclose(pipe);
    // The value from pclose is a wait status, not an exit code. WEXITSTATUS means something only
    // after WIFEXITED has said yes.
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::filesystem::remove(prefs);
    return outcome;
}

std::string Fixture(const std::string& name) {
    return std::string(CORVANE_FIXTURES) + "/app/" + name;
}

// Counts occurrences, overlapping ones included, because the search goes on one character after
// the last match: "aa" is found twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(CommandLine, DemoRunsHeadlessAndItsHeartbeatDoesNotFloodTheLog) {
    auto run = RunCorvane("--headless --seconds 3");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The beat at 1.00 s falls on frame 60, which pins the headless clock to 60 frames per game
    // second whatever the speed of the real machine.
    EXPECT_NE(run.output.find("beat 1 at 1.00 s (frame 60)"), std::string::npos) << run.output;
    // Twenty minutes of game time go by in a few seconds; a beat a game second would be 1200
    // lines, the log gets a couple a second of real time.
    auto longRun = RunCorvane("--headless --seconds 1200");
    EXPECT_EQ(longRun.exitCode, 0) << longRun.output;
    // The lower bound keeps the upper one honest: a run that logged no beat at all would otherwise
    // pass. The failure text below is cut to 2000 characters because a flooded log would bury the
    // message.
    EXPECT_GE(Count(longRun.output, "beat "), 1u);
    EXPECT_LT(Count(longRun.output, "beat "), 200u) << longRun.output.substr(0, 2000);
}

// Exit code 2 stands for a mistake in the options and 3 for content that cannot be used. The words
// looked for also check that the message names the option, or the file and the JSON path inside
// it.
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
                  "Resources/Scenes/Main.json: /children/0/components/0/type: unknown component "
                  "type "
                  "'NoSuchComponent'"},
             Case{"--headless --frames 1 --content " + Fixture("no-main-scene"), 3,
                  "game.json: /mainScene"},
         }) {
        auto run = RunCorvane(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.words), std::string::npos) << c.arguments << "\n" << run.output;
    }
}

// Counting the words rather than just finding them catches a message printed twice, for example
// once where the fault is found and again by a caller that reports it.
TEST(CommandLine, MistakesOnTheCommandLineAreToldOnceWithWhatWouldBeRight) {
    struct Case {
        std::string arguments;
        int exitCode;
        std::string words;  // in the output, exactly once
        std::string absent; // not in the output
    };
    // Most cases are refusals, but the screenshot for frame 9 of a 5-frame run exits with 0: the
    // frame never comes, so the unwritable path does not matter and the run just says so. In the
    // save cases the number before the colon is the frame and the one after it the slot, so 3:12
    // fails on slot 12 and 3:1x on the trailing letter.
    for (const Case& c : {
             Case{"--headless --frames 0", 2, "expected a whole number of frames, 1 or more",
                  "9223372036854775807"},
             Case{"--headless --fast --frames 5", 2, "needs --auto", ""},
             Case{"--headless --frames 5 --screenshot 2:shot.gif", 2, ".png, .jpg or .jpeg", ""},
             Case{"--headless --frames 5 --episode 99", 3, "there is no episode 99 (there are 0 to",
                  ""},
             Case{"--headless --frames 5 --transcript /proc/no-such-folder/t.jsonl", 2,
                  "/proc/no-such-folder/t.jsonl: No such file or directory", ""},
             Case{"--headless --frames 5 --content " + Fixture("no-main-scene"), 3,
                  "game.json: /mainScene", ""},
             Case{"--headless --frames 5 --screenshot 9:/proc/none.png", 0,
                  "the run ended at frame 5, before that frame", ""},
             Case{"--headless --frames 5 --screenshot 2x:shot.png", 2, "expected FRAME:FILE.png",
                  ""},
             Case{"--headless --frames 5 --save-at 3:12", 2, "a slot from 0 to 9", ""},
             Case{"--headless --frames 5 --save-at 3:1x", 2, "a slot from 0 to 9", ""},
             Case{"--headless --frames 5 --soak 3", 2, "--soak: the automated playthrough", ""},
             Case{"--headless --auto --frames 5 --soak 0", 2, "--soak", ""},
             Case{"--headless --auto --frames 5 --soak 2 --load-slot 1", 2,
                  "the soak saves and loads by itself", ""},
         }) {
        auto run = RunCorvane(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_EQ(Count(run.output, c.words), 1u) << c.arguments << "\n" << run.output;
        // Searching for an empty string succeeds at position 0 of any text, so without this guard
        // a case that has nothing to exclude would fail.
        if (!c.absent.empty()) {
            EXPECT_EQ(run.output.find(c.absent), std::string::npos) << c.arguments << "\n"
                                                                    << run.output;
        }
    }
}

TEST(CommandLine, NoDisplayToOpenAWindowOnEndsTheRunAsARuntimeErrorNotAUsageError) {
    // The variables are unset for this one command because a desktop or a CI machine may have them
    // set. With a display in reach a window could open and the failure under test would not
    // happen.
    auto run = RunCorvane("--frames 1", "env -u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY");
    EXPECT_EQ(run.exitCode, 4) << run.output;
    EXPECT_EQ(Count(run.output, "run with --headless"), 1u) << run.output;
}

TEST(CommandLine, AScreenshotIsWrittenInTheFormatItsNameSays) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files.
    auto dir =
        std::filesystem::temp_directory_path() / ("corvane-shots-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Both pictures are taken at frame 2 of the same run, so the option may be repeated for one
    // frame. The upper-case PNG checks that the case of the extension does not matter.
    auto run =
        RunCorvane("--headless --frames 3 --size 64x48 --screenshot 2:" + (dir / "a.jpg").string() +
                   " --screenshot 2:" + (dir / "b.PNG").string());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The buffer starts as four null bytes, so a missing or shorter file gives a string that fails
    // the comparison instead of stopping the test.
    auto head = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::string bytes(4, '\0');
        in.read(bytes.data(), 4);
        return bytes;
    };
    // A JPEG file begins with FF D8 FF, and the byte after that differs between its variants, so
    // three bytes are compared. The PNG signature is fixed and all four bytes read are checked.
    EXPECT_EQ(head(dir / "a.jpg").substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_EQ(head(dir / "b.PNG"), "\x89PNG");
    std::filesystem::remove_all(dir);
}

TEST(CommandLine, VersionAndHelpExitCleanly) {
    EXPECT_EQ(RunCorvane("--version").exitCode, 0);
    auto help = RunCorvane("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--headless"), std::string::npos);
}

} // namespace

namespace {

// Parses one JSON object per line. A missing file gives an empty list, while a half-written line
// makes the parser throw, so call this after the program that writes the file has ended.
std::vector<nlohmann::json> ReadTranscript(const std::filesystem::path& file) {
    std::vector<nlohmann::json> events;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        events.push_back(nlohmann::json::parse(line));
    return events;
}

TEST(CommandLine, ASaveTakenMidNodeResumesAtTheLineThatWasShowing) {
    auto dir =
        std::filesystem::temp_directory_path() / ("corvane-resume-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Both runs name this one prefs file: it carries the slot from the run that saves to the run
    // that loads.
    std::string prefs = (dir / "prefs.json").string();
    std::string first = (dir / "first.jsonl").string(), second = (dir / "second.jsonl").string();
    std::string binary = CORVANE_BINARY;
    // Saves to slot 2 at frame 410 and then runs on to frame 500, because a line event carries the
    // frame the line ended at and the line showing at the save must still get there. The result of
    // std::system is compared with 0 directly, which holds when the shell exited normally with
    // code 0.
    ASSERT_EQ(std::system((binary +
                           " --headless --episode 1 --auto --fast --save-at 410:2 --frames 500"
                           " --prefs " +
                           prefs + " --transcript " + first + " 2>/dev/null")
                              .c_str()),
              0);
    ASSERT_EQ(
        std::system((binary + " --headless --load-slot 2 --auto --fast --frames 400 --prefs " +
                     prefs + " --transcript " + second + " 2>/dev/null")
                        .c_str()),
        0);

    std::string showing; // the line on screen at the save: the first to end after it
    // A line that ended at frame 410 itself counts as gone. With lines ending at 380, 410 and 433,
    // the one ending at 433 is taken, and the empty check keeps later lines from replacing it.
    for (auto& e : ReadTranscript(first))
        if (e["event"] == "line" && e["ended"].get<int>() > 410 && showing.empty())
            showing = e["id"];
    std::string resumed;
    bool loaded = false;
    for (auto& e : ReadTranscript(second)) {
        loaded = loaded || (e["event"] == "load" && e["slot"] == 2);
        if (e["event"] == "line" && resumed.empty())
            resumed = e["id"];
    }
    EXPECT_TRUE(loaded);
    // Without this check two empty strings would compare equal, and the test would pass when
    // neither run had logged a line.
    ASSERT_FALSE(showing.empty());
    EXPECT_EQ(resumed, showing);
    std::filesystem::remove_all(dir);
}

} // namespace

namespace {

// Starts corvane without a shell, so that a signal reaches it and not a shell around it.
pid_t Start(const std::vector<std::string>& arguments) {
    // From here two processes run the same code: the child gets 0 and turns into corvane, the
    // parent gets the child's id, or -1 when the fork failed.
    pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        std::string binary = CORVANE_BINARY;
        argv.push_back(binary.data());
        // execv takes pointers to non-const characters, so the arguments are copied into strings
        // the child owns. The copy must not change once its pointers are in argv, since they would
        // dangle.
        std::vector<std::string> copy = arguments;
        for (std::string& a : copy)
            argv.push_back(a.data());
        // execv finds the end of the arguments by this null pointer, as it is given no count.
        argv.push_back(nullptr);
        // Error output is dropped. If execv returns, it has failed, and _exit ends the child
        // without running the test program's exit handlers or flushing its copied buffers a second
        // time.
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        ::execv(binary.c_str(), argv.data());
        ::_exit(127);
    }
    // Reached by the parent alone. The caller has to check the id and wait for the child, or it
    // stays behind as a zombie.
    return pid;
}

// Searches the raw text instead of parsing it, because the file may be read while corvane is still
// writing and its last line may be incomplete. The match relies on there being no space after the
// colon. A file that does not exist yet gives false.
bool HasEvent(const std::filesystem::path& transcript, const std::string& kind) {
    std::ifstream in(transcript);
    for (std::string line; std::getline(in, line);)
        if (line.find("\"event\":\"" + kind + "\"") != std::string::npos)
            return true;
    return false;
}

TEST(CommandLine, ASlotWhoseStackDepthNoNodeCanHoldIsRefusedWithItsFieldAtOnce) {
    auto dir =
        std::filesystem::temp_directory_path() / ("corvane-pushes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string prefs = (dir / "prefs.json").string(), binary = CORVANE_BINARY;
    ASSERT_EQ(std::system((binary +
                           " --headless --episode 1 --auto --fast --save-at 900:2 --frames 920"
                           " --prefs " +
                           prefs + " 2>/dev/null")
                              .c_str()),
              0);
    // The slot's text is a string inside the store; its depth becomes the largest int.
    std::string store;
    {
        std::ifstream in(prefs);
        store.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The slot is JSON text held as a string inside the JSON store, so its quotes appear with a
    // backslash before them and the search text has to include those backslashes.
    const size_t at = store.find("\\\"pushes\\\":");
    ASSERT_NE(at, std::string::npos) << store;
    const size_t digits = at + std::string("\\\"pushes\\\":").size();
    // Replaces just the digits after the colon, however many there are, so that the rest of the
    // slot stays valid and the depth is the one thing the load can object to.
    store.replace(digits, store.find_first_not_of("0123456789", digits) - digits, "2147483647");
    // The stream is a temporary, closed at the end of this statement, so the text is in the file
    // before the next run reads it.
    std::ofstream(prefs, std::ios::trunc) << store;

    const std::string log = (dir / "run.log").string();
    // The frame limit ends the run even if the slot were accepted, so the test then fails on the
    // exit code instead of hanging.
    const int status = std::system(
        (binary + " --headless --load-slot 2 --frames 60 --prefs " + prefs + " 2>" + log).c_str());
    std::ifstream in(log);
    const std::string output(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(WEXITSTATUS(status), 4) << output;
    EXPECT_NE(output.find("/pushes: a value-stack depth of 2147483647 cannot be restored"),
              std::string::npos)
        << output;
    std::filesystem::remove_all(dir);
}

TEST(CommandLine, SigintAndSigtermEndARunCleanly) {
    auto dir =
        std::filesystem::temp_directory_path() / ("corvane-signal-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (int signal : {SIGINT, SIGTERM}) {
        // A transcript per signal, because the wait below would otherwise find the node event of
        // the previous run and send the signal too early.
        auto transcript = dir / ("run-" + std::to_string(signal) + ".jsonl");
        // No limit and nobody to press a key: only the signal ends this run.
        pid_t pid = Start({"--headless", "--episode", "1", "--prefs", (dir / "prefs.json").string(),
                           "--transcript", transcript.string()});
        ASSERT_GT(pid, 0);
        // Waits until the game is under way (the guard only keeps a broken build from hanging).
        for (int tries = 0; tries < 6000 && !HasEvent(transcript, "node"); ++tries)
            ::usleep(20000);
        // The wait gives up after 6000 tries of 20 ms, about two minutes. This tells whether it
        // ended because the event came or because the tries ran out.
        ASSERT_TRUE(HasEvent(transcript, "node"));
        ::kill(pid, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A signal left to its default action would kill the process and fail here. A normal exit
        // shows that the program caught the signal and shut itself down.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        // Follows the shell convention: SIGINT is 2 and gives 130, SIGTERM is 15 and gives 143.
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        // Parsing is possible now because the child has been waited for and nothing writes to the
        // file any more.
        auto events = ReadTranscript(transcript);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back()["event"], "end");
        EXPECT_EQ(events.back()["reason"], "signal");
    }
    std::filesystem::remove_all(dir);
}

TEST(CommandLine, AnAutomatedRunThatWaitsForeverEndsStalledAndSaysWhere) {
    if (!corvane::Platform::IsDebugBuild())
        GTEST_SKIP() << "the debug room (episode 0) is on the episode select of development "
                        "builds only";
    auto dir =
        std::filesystem::temp_directory_path() / ("corvane-stall-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto transcript = dir / "run.jsonl";
    // The debug room offers a choice with no option screen open: nothing can ever answer it.
    auto run =
        RunCorvane("--headless --auto --fast --episode 0 --transcript " + transcript.string());
    // No frame or time limit was given, so the run has to notice the stall by itself. Code 5 keeps
    // this apart from usage (2), content (3) and runtime (4) errors.
    EXPECT_EQ(run.exitCode, 5) << run.output;
    auto events = ReadTranscript(transcript);
    // Has to stop the test here: the index below is unsigned, and with fewer than two events the
    // subtraction would wrap round to a huge number.
    ASSERT_GE(events.size(), 2u);
    const auto& error = events[events.size() - 2];
    EXPECT_EQ(error["event"], "error");
    EXPECT_NE(error["message"].get<std::string>().find(
                  "in node DebugStart, waiting for a choice among 2 options; open views: Toolbar"),
              std::string::npos)
        << error.dump();
    EXPECT_EQ(events.back()["event"], "end");
    EXPECT_EQ(events.back()["reason"], "stalled");
    // It stalled a minute after the last thing that happened, not at once and not never.
    EXPECT_GE(events.back()["time"].get<double>(), 60.0);
    std::filesystem::remove_all(dir);
}

TEST(CommandLine, KeysAloneLeadFromTheTitleIntoTheDemo) {
    auto dir =
        std::filesystem::temp_directory_path() / ("corvane-keys-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto inputs = dir / "title.inputs";
    {
        // As the README shows it; a development build lists the debug episode first.
#ifdef NDEBUG
        const char* episode = "70 press Down\n";
#else
        // The extra entry puts the first episode one row lower, so one more Down is sent, at frame
        // 68, before the key presses both builds share.
        const char* episode = "68 press Down\n70 press Down\n";
#endif
        // The inner block closes the file, and so flushes it, before corvane is started to read
        // it.
        std::ofstream out(inputs);
        out << "20 press Space\n60 press Down\n62 press Return\n"
            << episode << "72 press Return\n80 press Return\n82 press Return\n";
    }
    const auto transcript = dir / "keys.jsonl";
    const std::string command = std::string(CORVANE_BINARY) +
                                " --headless --auto --fast --seconds 30 --inputs " +
                                inputs.string() + " --prefs " + (dir / "prefs.json").string() +
                                " --transcript " + transcript.string() + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // Counts restores so that a key press that started the episode a second time would show. The
    // slot of -1 lies outside the 0 to 9 that saves use, so the episode was not started from a
    // saved slot.
    int restores = 0;
    std::string firstLine;
    for (auto& e : ReadTranscript(transcript)) {
        if (e["event"] == "restore") {
            ++restores;
            EXPECT_EQ(e["episode"], 1);
            EXPECT_EQ(e["slot"], -1);
        }
        if (e["event"] == "line" && firstLine.empty())
            firstLine = e["id"];
    }
    EXPECT_EQ(restores, 1);
    EXPECT_EQ(firstLine, "line:Episode1-Start-0");
    std::filesystem::remove_all(dir);
}

} // namespace

namespace {

TEST(CommandLine, FrameTimesHaveOneWorkTimeForEachFrameRun) {
    auto dir = std::filesystem::temp_directory_path() /
               ("corvane-frame-times-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto times = dir / "times.txt";
    auto run = RunCorvane("--headless --frames 90 --frame-times " + times.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::ifstream in(times);
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
        // stod stops quietly at the first character that is not part of a number, so the count it
        // reports is compared with the line's length. A line such as "1.5 ms" would read as 1.5
        // but fail that check.
        std::size_t used = 0;
        const double ms = std::stod(line, &used);
        EXPECT_EQ(used, line.size()) << line;
        EXPECT_GE(ms, 0.0) << line;
    }
    EXPECT_EQ(lines, 90);

    // The parent folders do not exist, so the file cannot be created. That is reported as a usage
    // error naming the option, not as a failure of the run.
    auto refused =
        RunCorvane("--headless --frames 1 --frame-times " + (dir / "no/such/dir.txt").string());
    EXPECT_EQ(refused.exitCode, 2) << refused.output;
    EXPECT_NE(refused.output.find("--frame-times"), std::string::npos) << refused.output;
    std::filesystem::remove_all(dir);
}

} // namespace
