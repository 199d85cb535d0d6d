/*
 * Runs small scripts through a DialogueRunner and checks the order in which commands, lines and
 * options come. The bound commands and the Recorder write to one shared journal, so a single list
 * shows how they interleave. The runner has no view, so a line ends as soon as it is reached, and
 * StartDialogue runs on by itself until a command waits or a choice is offered. A test calls Load,
 * which compiles the script, before it starts the dialogue, and steps the scene where a command
 * takes frames.
 */
#include "game/dialogue/DialogueRunner.h"
#include "game/dialogue/ScriptBindings.h"

#include "engine/core/Scene.h"
#include "engine/runtime/Engine.h"
#include "engine/services/Log.h"
#include "script/Compiler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace corvane;
using namespace corvane::game;

namespace {

struct Storage : Component, script::MemoryVariableStorage {};

// Global because the bound commands are static functions and have no other way to reach the
// running test.
std::vector<std::string> journal;

struct Bound {
    // Takes three different types, so a call shows how the script's words are converted.
    static void Note(std::string word, int count, bool loud) {
        journal.push_back("note " + word + " " + std::to_string(count) + (loud ? " loud" : ""));
    }
    // The entries before and after the waits show when the command began and when it let the
    // script go on.
    static Sequence Pause(int frames) {
        journal.push_back("pause " + std::to_string(frames));
        for (int i = 0; i < frames; ++i)
            co_await WaitFrame();
        journal.push_back("paused");
    }
    // The co_return makes this a coroutine although it waits for nothing, so it ends in the same
    // frame it starts in.
    static Sequence Instant() {
        journal.push_back("instant");
        co_return;
    }
    static int Twice(int x) { return 2 * x; }
};

// The strings stand for the last parameters when a script leaves them out: count becomes 3 and
// loud false. The word has no default.
CORVANE_SCRIPT_COMMAND("TestNote", Bound::Note, "3", "false");
CORVANE_SCRIPT_COMMAND("TestPause", Bound::Pause);
CORVANE_SCRIPT_COMMAND("TestInstant", Bound::Instant);
CORVANE_SCRIPT_FUNCTION("testTwice", Bound::Twice);

struct Recorder : DialogueObserver {
    void NodeStarted(const std::string& n) override { journal.push_back("node " + n); }
    void LineEnded(const script::Line& l) override { journal.push_back("line " + l.text); }
    void OptionsOffered(const std::vector<script::Option>& o) override {
        journal.push_back("options " + std::to_string(o.size()));
    }
    void OptionChosen(const script::Option& o) override {
        journal.push_back("chose " + o.line.text);
    }
    // Comes ahead of the command itself: "command TestNote" stands in the journal before "note
    // hello 3".
    void CommandRun(const std::vector<std::string>& w) override {
        journal.push_back("command " + w[0]);
    }
};

struct DialogueRunnerTest : ::testing::Test {
    Scene scene;
    DialogueRunner* runner = nullptr;
    Recorder recorder;

    void SetUp() override {
        // The journal outlives the test, so entries of the one before have to go.
        journal.clear();
        Object* o = scene.CreateObject("Dialogue");
        o->AddComponent<Storage>();
        runner = o->AddComponent<DialogueRunner>();
        runner->AddObserver(&recorder);
    }

    void Load(const std::string& source) {
        // Tells the compiler which functions are bound, so that a line can call testTwice. The
        // options keep a pointer to it, so it has to live until Compile is done.
        script::Library library;
        ScriptBindings::AddFunctions(library);
        script::CompileOptions options;
        options.library = &library;
        auto result = script::Compile({{"test.yarn", source}}, options);
        ASSERT_TRUE(result.Succeeded())
            << (result.errors.empty() ? "" : result.errors[0].ToString());
        runner->SetProject(result.project);
    }
};

TEST_F(DialogueRunnerTest, CommandsConvertWordsAndTakeDefaultsForMissingTrailingArguments) {
    // The first command gives just the word and gets 3 and false; the second gives all three. The
    // function's result goes into the line's text: 2 * 21 = 42.
    Load("title: Start\n---\n<<TestNote hello>>\n<<TestNote bye 5 true>>\nDone "
         "{testTwice(21)}.\n===\n");
    runner->StartDialogue("Start");
    EXPECT_EQ(journal,
              (std::vector<std::string>{"node Start", "command TestNote", "note hello 3",
                                        "command TestNote", "note bye 5 loud", "line Done 42."}));
}

TEST_F(DialogueRunnerTest, ASequenceCommandHoldsTheScriptUntilItEnds) {
    Load("title: Start\n---\n<<TestPause 3>>\nAfter.\n<<TestInstant>>\nLast.\n===\n");
    runner->StartDialogue("Start");
    // StartDialogue has already run the script up to the first wait, before any frame.
    EXPECT_EQ(journal.back(), "pause 3");
    scene.Step(1.0 / 60);
    scene.Step(1.0 / 60);
    EXPECT_EQ(journal.back(), "pause 3");
    // The third frame ends the last of the three waits, and the rest follows within it: the line,
    // the command that ends at once and the last line.
    scene.Step(1.0 / 60);
    EXPECT_EQ(journal, (std::vector<std::string>{"node Start", "command TestPause", "pause 3",
                                                 "paused", "line After.", "command TestInstant",
                                                 "instant", "line Last."}));
}

TEST_F(DialogueRunnerTest, StoppingTheRunnerReleasesNoHeldCommand) {
    Load("title: Start\n---\n<<TestPause 2>>\nAfter.\n===\n");
    runner->StartDialogue("Start");
    runner->Stop();
    // Four frames are more than the pause of two needs. Neither "paused" nor the line turns up, so
    // the sequence itself was dropped and not just the script behind it.
    for (int i = 0; i < 4; ++i)
        scene.Step(1.0 / 60);
    EXPECT_EQ(journal.back(), "pause 2");
    EXPECT_FALSE(runner->IsDialogueRunning());
}

TEST_F(DialogueRunnerTest, ObserversSeeOptionsAndTheChoice) {
    Load("title: Start\n---\n-> Left\n    Went left.\n-> Right\n    Went right.\n===\n");
    runner->StartDialogue("Start");
    // Options count from 0, so this is Right. With no view to offer them, the test makes the
    // choice on the dialogue directly.
    runner->GetDialogue().SelectOption(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"node Start", "options 2", "chose Right",
                                                 "line Went right."}));
}

TEST_F(DialogueRunnerTest, WrongArgumentsStopTheDialogueWithAnError) {
    // "many" cannot become the int that count needs, so the dialogue fails there and does not
    // reach the line after it.
    Load("title: Start\n---\n<<TestNote word many>>\nNever.\n===\n");
    std::vector<std::string> errors;
    struct Errors : DialogueObserver {
        std::vector<std::string>* out;
        void DialogueFailed(const std::string& m) override { out->push_back(m); }
    } watcher;
    watcher.out = &errors;
    runner->AddObserver(&watcher);
    runner->StartDialogue("Start");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("TestNote"), std::string::npos) << errors[0];
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "line Never."), 0);
}

} // namespace

namespace {

TEST_F(DialogueRunnerTest, ACommandNothingIsBoundToIsReportedWithItsFileAndLine) {
    // The script's file as the content root holds it, so that its line can be found.
    auto root =
        std::filesystem::temp_directory_path() / ("corvane-unbound-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    // The folder is used as an engine's content root below, and this is its game description.
    std::ofstream(root / "game.json") << R"({ "id": "unbound" })";
    const std::string source =
        "title: Start\n---\nHello.\n<<TestNote hi>>\n<<NoSuchThing 3>>\nBye.\n===\n";
    // The name is the one Load compiles under, so the file named in the message is found in the
    // content root.
    std::ofstream(root / "test.yarn") << source;
    {
        // The engine lives in a block of its own, so that it is gone before its folder is removed.
        EngineOptions options;
        options.content = root.string();
        options.prefs = (root / "prefs.json").string();
        Engine engine(options);
        Load(source);
        // Starts after Load, so that it holds what running the script logs and not what compiling
        // it does.
        LogCapture log;
        runner->StartDialogue("Start");
        for (int i = 0; i < 5; ++i)
            scene.Step(1.0 / 60);
        EXPECT_TRUE(log.Contains("test.yarn:5 (node Start): no script command is bound for "
                                 "<<NoSuchThing 3>>",
                                 Log::Level::Warn))
            << (log.Entries().empty() ? "" : log.Entries().back().message);
    }
    std::filesystem::remove_all(root);
}

} // namespace
