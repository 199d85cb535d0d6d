// The line loader's patch of each node, its two position searches and resuming at an index.

#include "game/support/BridgeTestSupport.h"

#include "engine/services/Log.h"
#include "game/dialogue/ScriptBindings.h"
#include "script/Compiler.h"

#include <gtest/gtest.h>

namespace corvane::game::testing {
namespace {

// Plays small scripts through a scene that holds the state handler, save handler, runner and line
// loader, and checks at which index of a node the loader can stop and go on. SetUp hands the
// compiled project to the runner and then has the loader take it; a test starts a node with
// LoadProgramCounter and compares the transcript, the loader's program and the last valid save.
// Saved positions count in the patched node, so they are one higher than in the compiled node. The
// script command writes to these two vectors, which SetUp empties.
std::vector<std::string> heard;
std::vector<int> commandPositions;

// The command is a static function with no access to the fixture, so it finds the loader through
// its static instance and leaves its results in the vectors above.
struct Probe {
    static void Mark(std::string word) {
        heard.push_back(word);
        if (LineLoader* loader = LineLoader::instance.Get()) {
            // The position is saved first and then read back from the live state, so the vector
            // holds what the loader found for the command that is running.
            loader->SaveCommandPosition("ProbeMark");
            commandPositions.push_back(GameStateHandler::Live().currentProgram);
        }
    }
};
CORVANE_SCRIPT_COMMAND("ProbeMark", Probe::Mark);

// Two commands share a name and differ in their argument, so a search by name has two candidates
// and its start position decides. The option bodies give lines that run with a value on the stack,
// and the jump gives a second node whose indices start again.
const char* SCRIPT = R"(title: Main
---
A: one
<<ProbeMark first>>
-> left
    A: left body
-> right
    A: right body
A: two
<<ProbeMark second>>
<<jump Other>>
===
title: Other
---
A: other one
A: other two
===
)";

class LineLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        heard.clear();
        commandPositions.clear();
        Object* root = scene.CreateObject("System");
        handler = root->AddComponent<GameStateHandler>();
        saves = root->AddComponent<SaveHandler>();
        runner = root->AddComponent<DialogueRunner>();
        loader = root->AddComponent<LineLoader>();
        // The loader is a component of its own and must also be listed among the runner's views;
        // SetUp does both.
        runner->views.push_back(Ref<Component>(loader));
        runner->AddObserver(&transcript);
        script::CompileResult compiled = script::Compile({{"Main.yarn", SCRIPT}});
        // The message is built only when the assertion fails, so front() is not called on an empty
        // error list.
        ASSERT_TRUE(compiled.Succeeded()) << compiled.errors.front().ToString();
        compiled_ = compiled.project;
        runner->SetProject(compiled_);
        // Called by hand so that a test can start a node without stepping a frame first. It has to
        // follow SetProject, because the loader takes its program from the runner's project.
        loader->UpdateProject();
    }

    // Finds the first line of the node that contains the text and gives its index in the compiled
    // node, before the jump is added. Callers add 1 to get the patched index: own index 4 is saved
    // as 5. The node must exist; a text that is not found gives -1.
    int OwnIndexOfLine(const std::string& node, const std::string& text) const {
        const script::Node* n = compiled_.Compiled().GetNode(node);
        for (size_t i = 0; i < n->instructions.size(); ++i)
            if (n->instructions[i].opcode == script::OpCode::RunLine) {
                const script::LineInfo* info =
                    compiled_.Compiled().GetLine(n->instructions[i].TextOperand(0));
                if (info && info->text.find(text) != std::string::npos)
                    return static_cast<int>(i);
            }
        return -1;
    }

    void Choose(int index) {
        ASSERT_TRUE(transcript.pending);
        // Cleared before the choice, because SelectOption runs the dialogue on at once and may
        // bring the next option set, which a later reset would throw away.
        transcript.pending.reset();
        runner->GetDialogue().SelectOption(index);
    }

    /// Plays Main of a script that detours into Side and returns what the last valid save held
    /// at Side's second line (none when the run never got there).
    std::optional<GameState> SavedInsideADetour() {
        script::CompileResult compiled = script::Compile(
            {{"Detour.yarn", "title: Main\n---\nA: before\n<<detour Side>>\nA: after\n"
                             "===\ntitle: Side\n---\nA: side one\nA: side two\n===\n"}});
        if (!compiled.Succeeded())
            return std::nullopt;
        // Kept in the fixture so that a test can later check return points against the same
        // scripts.
        detourProject = compiled.project;
        runner->SetProject(compiled.project);
        loader->UpdateProject();
        std::optional<GameState> inSide;
        // The run goes on to its end and the last valid save moves with it, so the state is copied
        // at the moment the wanted line is shown.
        transcript.atLine = [&](int) {
            if (transcript.entries.back() == "A: side two")
                inSide = *saves->lastValid;
        };
        loader->LoadProgramCounter("Main", 1);
        // The hook refers to the local inSide, so it must be gone before this function returns.
        transcript.atLine = nullptr;
        return inSide;
    }

    // Declared before the scene, so it is constructed first and destroyed after it.
    LogCapture quiet;
    Scene scene;
    GameStateHandler* handler = nullptr;
    SaveHandler* saves = nullptr;
    DialogueRunner* runner = nullptr;
    LineLoader* loader = nullptr;
    Transcript transcript;
    script::Project compiled_;
    script::Project detourProject; // what SavedInsideADetour played
};

// Instruction 0 of a patched node jumps to the label load_jump, and the label's value decides
// where the node begins. At 1 it points to the node's own first instruction. The other labels must
// grow by one too, or a branch would land one instruction early: a label at 5 has to become 6.
TEST_F(LineLoaderTest, StartingANodePutsAJumpAtItsHeadAndMovesItsLabelsOnByOne) {
    const script::Node& own = *compiled_.Compiled().GetNode("Main");
    loader->LoadProgramCounter("Main", 1);
    const script::Node& patched = *loader->program->GetNode("Main");
    // The compiled project must stay unpatched. If the loader changed that node in place, both
    // names would refer to the same instructions and the sizes could not differ by one.
    ASSERT_EQ(patched.instructions.size(), own.instructions.size() + 1);
    EXPECT_EQ(patched.instructions[0].opcode, script::OpCode::JumpTo);
    EXPECT_EQ(patched.instructions[0].TextOperand(0), "load_jump");
    EXPECT_EQ(patched.labels.at("load_jump"), 1);
    for (const auto& [name, index] : own.labels)
        EXPECT_EQ(patched.labels.at(name), index + 1) << name;
    for (size_t i = 0; i < own.instructions.size(); ++i)
        EXPECT_EQ(patched.instructions[i + 1].ToString(), own.instructions[i].ToString());
}

// A node that already has its jump must be left alone when it is entered again. A second jump
// would move the instructions once more, and an index saved earlier would point one short.
TEST_F(LineLoaderTest, ANodeEnteredTwiceIsPatchedOnce) {
    loader->LoadProgramCounter("Other", 1);
    size_t size = loader->program->GetNode("Other")->instructions.size();
    runner->StartDialogue("Other");
    runner->StartDialogue("Other");
    EXPECT_EQ(loader->program->GetNode("Other")->instructions.size(), size);
    EXPECT_EQ(loader->program->GetNode("Other")->labels.at("load_jump"), 1);
}

TEST_F(LineLoaderTest, ResumingAtIndexOneRunsTheNodeFromItsStart) {
    loader->LoadProgramCounter("Main", 1);
    EXPECT_EQ(transcript.entries.front(), "A: one");
    EXPECT_EQ(handler->gameState.currentNode, "Main");
    EXPECT_EQ(handler->gameState.currentProgram, 1);
}

// Where each line was saved: node, index and depth as the last valid save holds them.
std::vector<std::string> PositionsOf(Transcript& transcript, SaveHandler* saves,
                                     std::vector<std::string>& out) {
    // An entry is the shown text, then the node, index and depth, joined as in "A: two @Main:7:0".
    // The hook writes to the caller's vector by reference, so that vector must outlive the run;
    // the value returned is a copy made before the dialogue starts.
    transcript.atLine = [&transcript, saves, &out](int) {
        const GameState& saved = *saves->lastValid;
        out.push_back(transcript.entries.back() + " @" + saved.currentNode + ":" +
                      std::to_string(saved.currentProgram) + ":" + std::to_string(saved.pushes));
    };
    return out;
}

// The load points load_jump at the wanted index to enter the node in the middle. The label must be
// back at 1 afterwards, or the next ordinary entry would start at the resumed line too.
TEST_F(LineLoaderTest, ResumingAtALineShowsThatLineAgainAndResetsTheLabel) {
    std::vector<std::string> positions;
    PositionsOf(transcript, saves, positions);
    int two = OwnIndexOfLine("Main", "two") + 1;
    loader->LoadProgramCounter("Main", two);
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.front(), "A: two @Main:" + std::to_string(two) + ":0");
    EXPECT_EQ(loader->program->GetNode("Main")->labels.at("load_jump"), 1);
    EXPECT_EQ(handler->gameState.currentProgram, two);
}

TEST_F(LineLoaderTest, ALineRecordsItsIndexInThePatchedNodeAndTheStackDepth) {
    std::vector<std::string> positions;
    PositionsOf(transcript, saves, positions);
    loader->LoadProgramCounter("Main", 1);
    Choose(1);
    // A text that is missing from the node turns -1 into 0, the index of the added jump, so the
    // comparison fails instead of matching by chance.
    auto at = [&](const char* node, const char* text) {
        return std::string(node) + ":" + std::to_string(OwnIndexOfLine(node, text) + 1);
    };
    // The depth is 1 inside the option body and 0 again at the line after it, so a value stays on
    // the stack while the body runs and is dropped at its end. After the jump the indices count in
    // Other.
    EXPECT_EQ(positions, (std::vector<std::string>{
                             "A: one @" + at("Main", "one") + ":0",
                             "A: right body @" + at("Main", "right body") + ":1",
                             "A: two @" + at("Main", "two") + ":0",
                             "A: other one @" + at("Other", "other one") + ":0",
                             "A: other two @" + at("Other", "other two") + ":0",
                         }));
}

// The end of an option body drops the value that the choice left there. A resumed body had no
// choice before it, so the loader must push as many values as were saved, here one, for that drop
// to find something.
TEST_F(LineLoaderTest, ASaveInsideAnOptionBodyResumesWithOneEmptyValuePushed) {
    std::optional<GameState> inBody;
    transcript.atLine = [&](int) {
        if (transcript.entries.back() == "A: left body")
            inBody = *saves->lastValid;
    };
    loader->LoadProgramCounter("Main", 1);
    Choose(0);
    ASSERT_TRUE(inBody);
    EXPECT_EQ(inBody->pushes, 1);

    // Assigning in place keeps the address that the runner holds as its observer, while the old
    // entries and the hook that writes to inBody go away.
    transcript = Transcript();
    loader->LoadProgramCounter(inBody->currentNode, inBody->currentProgram, inBody->pushes);
    EXPECT_EQ(transcript.entries,
              (std::vector<std::string>{"A: left body", "A: two", "A: other one", "A: other two"}));
    EXPECT_TRUE(transcript.failures.empty());
    EXPECT_TRUE(transcript.completed);
}

TEST_F(LineLoaderTest, ASaveInsideADetourResumesThereAndReturnsToTheCaller) {
    std::optional<GameState> inSide = SavedInsideADetour();
    ASSERT_TRUE(inSide);
    EXPECT_EQ(inSide->currentNode, "Side");

    // Loaded into a fresh program, as a restore does.
    transcript = Transcript();
    // The return points are part of the saved string variables, so the state must be back before
    // the position is loaded; otherwise Side would end without going on to "A: after".
    handler->gameState = *inSide;
    loader->UpdateProject();
    loader->LoadProgramCounter(inSide->currentNode, inSide->currentProgram, inSide->pushes);
    EXPECT_EQ(transcript.entries, (std::vector<std::string>{"A: side two", "A: after"}));
    EXPECT_TRUE(transcript.failures.empty());
    EXPECT_TRUE(transcript.completed);

    // A position set by hand starts its node afresh, whatever detours were saved before.
    transcript = Transcript();
    handler->gameState = *inSide;
    loader->LoadProgramCounter("Side", 1);
    EXPECT_EQ(transcript.entries, (std::vector<std::string>{"A: side one", "A: side two"}));
}

TEST_F(LineLoaderTest, SavedDetoursThatCannotBeResumedAreRefusedWithTheirField) {
    std::optional<GameState> inSide = SavedInsideADetour();
    ASSERT_TRUE(inSide);
    // The open detours are saved as text under this key: one entry to a line, a node name and an
    // instruction separated by a tab.
    auto saved = std::find_if(inSide->stringVars.begin(), inSide->stringVars.end(),
                              [](const StringToString& v) { return v.key == "$#returnPoints"; });
    ASSERT_NE(saved, inSide->stringVars.end());
    // Errors name the field by its index in the saved list, so a variable at index 1 gives
    // "/stringVars/1/value: ".
    const std::string field =
        "/stringVars/" + std::to_string(saved - inSide->stringVars.begin()) + "/value: ";
    EXPECT_EQ(LineLoader::CheckReturnPoints(detourProject, *inSide), "");

    // The first entry is the saved position; the rest are where the detours return to.
    const std::string position = saved->value.substr(0, saved->value.find('\n'));
    std::string deep = position;
    // The loop runs up to and including the limit, which gives 10001 detours where 10000 may nest.
    // The leading position entry does not count as one.
    for (size_t i = 0; i <= script::MAX_DETOUR_DEPTH; ++i)
        deep += "\nMain\t3";
    struct Case {
        std::string text;
        std::string says; // "" when it can be resumed
    };
    // Detours are counted from 1 after the position entry, so with a good first entry and a bad
    // second one the message speaks of detour 2.
    const Case cases[] = {
        {position + "\nMain\t3", ""},
        {position + "\nMain\t3\nMain\t3", ""},
        {"Elsewhere\t1\nGone\t3", ""}, // for another position: not taken up
        {position + "\nGone\t3",
         "detour 1 returns to the node \"Gone\", which the scripts do not have"},
        {position + "\nMain\t3\nMain\t999",
         "detour 2 returns to instruction 999 of the node \"Main\""},
        {position + "\nMain\t-1", "instruction -1"},
        {position + "\nMain\tthree", "detour 1 is \"Main\tthree\", not a node and an instruction"},
        {position + "\nMain", "detour 1 is \"Main\""},
        {deep, "10001 are more than detours can nest (10000)"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that one case's text does not carry over to the next.
        GameState state = *inSide;
        state.stringVars[size_t(saved - inSide->stringVars.begin())].value = c.text;
        const std::string why = LineLoader::CheckReturnPoints(detourProject, state);
        if (c.says.empty()) {
            // The deepest case is about 70,000 characters long, so a failure prints just the
            // beginning.
            EXPECT_EQ(why, "") << c.text.substr(0, 80);
        } else {
            // A result of 0 from rfind with start 0 means that the message begins with the field.
            EXPECT_EQ(why.rfind(field, 0), 0u) << why;
            EXPECT_NE(why.find(c.says), std::string::npos) << why;
        }
    }
}

TEST_F(LineLoaderTest, TheLineSearchNamesTheMissingID) {
    loader->LoadProgramCounter("Other", 1);
    try {
        // The form with one argument searches by line ID; the form with a start index, used in the
        // next test, searches for a command.
        loader->CurrentProgramCounter(std::string("line:nowhere"));
        FAIL();
    } catch (const CorvaneException& e) {
        EXPECT_STREQ(e.what(), "line:nowhere not found");
    }
}

// The search takes the first matching command at or after the start index and, if there is none,
// the first in the whole node. A start index counts only for the node the state names: with
// "Elsewhere" set, the search from the second command still gives the first.
TEST_F(LineLoaderTest, CommandSearchStartsAtThePositionAndFallsBackToTheWholeNode) {
    loader->LoadProgramCounter("Main", 1);
    const script::Node& node = *loader->GetCurrentNode();
    int first = -1, second = -1;
    for (size_t i = 0; i < node.instructions.size(); ++i)
        if (node.instructions[i].opcode == script::OpCode::RunCommand)
            (first < 0 ? first : second) = static_cast<int>(i);
    // Also fails when fewer than two commands were found, since an index not found stays at -1.
    ASSERT_GT(second, first);
    handler->gameState.currentNode = "Main";
    EXPECT_EQ(loader->CurrentProgramCounter("ProbeMark", 0), first);
    EXPECT_EQ(loader->CurrentProgramCounter("ProbeMark", first + 1), second);
    EXPECT_EQ(loader->CurrentProgramCounter("ProbeMark second", second + 1), second);
    EXPECT_EQ(loader->CurrentProgramCounter("ProbeMark first", second), first);
    handler->gameState.currentNode = "Elsewhere";
    EXPECT_EQ(loader->CurrentProgramCounter("ProbeMark", second), first);
    try {
        loader->CurrentProgramCounter("Missing", 0);
        FAIL();
    } catch (const CorvaneException& e) {
        EXPECT_STREQ(e.what(), "Missing not found");
    }
}

TEST_F(LineLoaderTest, ARunningCommandRecordsItsPositionWithoutASafePoint) {
    loader->LoadProgramCounter("Main", 1);
    Choose(0);
    ASSERT_EQ(heard, (std::vector<std::string>{"first", "second"}));
    ASSERT_EQ(commandPositions.size(), 2u);
    const script::Node& main = *loader->program->GetNode("Main");
    for (int position : commandPositions) {
        // Index 0 is the added jump, so a command cannot be there.
        ASSERT_GT(position, 0);
        EXPECT_EQ(main.instructions[static_cast<size_t>(position)].opcode,
                  script::OpCode::RunCommand);
    }
    EXPECT_LT(commandPositions[0], commandPositions[1]);
    EXPECT_EQ(saves->lastValid->currentNode, "Other");
}

// The arguments must be checked before the running dialogue is touched. A failed load then leaves
// the player at the options where the first load stopped, with nothing added to the transcript.
TEST_F(LineLoaderTest, AMissingNodeOrInstructionFailsBeforeAnythingChanges) {
    loader->LoadProgramCounter("Main", 1);
    std::vector<std::string> before = transcript.entries;
    struct Case {
        const char* node;
        int line;
        int pushes;
        const char* says;
    } cases[] = {
        {"Gone", 1, 0, "no node \"Gone\""},
        {"Main", 0, 0, "has no instruction 0"},
        {"Main", 999, 0, "has no instruction 999"},
        // A depth that no instruction of the node could have pushed is refused before any push
        // (pushing two billion values would exhaust memory).
        {"Main", 1, 2147483647, "/pushes: a value-stack depth of 2147483647 cannot be restored"},
        {"Main", 1, -1, "/pushes: a value-stack depth of -1"},
    };
    for (const Case& c : cases) {
        try {
            loader->LoadProgramCounter(c.node, c.line, c.pushes);
            // Unlike FAIL, this lets the remaining cases run.
            ADD_FAILURE() << c.node << " " << c.line;
        } catch (const CorvaneException& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(runner->IsDialogueRunning());
    EXPECT_EQ(transcript.entries, before);
    EXPECT_EQ(runner->CurrentNodeName(), "Main");
}

TEST_F(LineLoaderTest, StackPushAndCountGoThroughTheRunnersDialogue) {
    loader->LoadProgramCounter("Other", 1);
    int depth = loader->GetYarnStackCount();
    loader->YarnStackPush();
    loader->YarnStackPush();
    // Compared with the depth at the start, so the test does not depend on what the dialogue
    // already holds.
    EXPECT_EQ(loader->GetYarnStackCount(), depth + 2);
}

TEST_F(LineLoaderTest, OptionsKeepTheStackDepthOnlyWhenTheActiveViewAsks) {
    loader->LoadProgramCounter("Main", 1);
    // A value that differs from the real depth shows whether RunOptions wrote the field.
    handler->gameState.pushes = 9;
    loader->RunOptions({}, [](int) {});
    EXPECT_EQ(handler->gameState.pushes, 9);
    LineLoader::optionViewSavesState = [] { return true; };
    loader->RunOptions({}, [](int) {});
    // The hook is static and outlives the fixture, so it is taken away before later tests run.
    LineLoader::optionViewSavesState = nullptr;
    EXPECT_EQ(handler->gameState.pushes, loader->GetYarnStackCount());
}

// On a frame the loader takes the runner's project by itself. Doing so after a game has started
// would replace the program the dialogue is running, so the program must be the same one after
// three frames and the waiting options must still work.
TEST_F(LineLoaderTest, TheFirstFrameLeavesAGameThatAlreadyStartedRunning) {
    loader->LoadProgramCounter("Main", 1);
    auto program = loader->program;
    for (int i = 0; i < 3; ++i)
        scene.Step(1.0 / 60.0);
    EXPECT_EQ(loader->program, program);
    EXPECT_TRUE(runner->IsDialogueRunning());
    Choose(0);
    EXPECT_EQ(transcript.entries.back(), "A: other two");
}

// Built without the fixture, whose SetUp already hands over the program. The loader must keep
// trying on later frames: two pass without a project, and the third, after SetProject, fills the
// program.
TEST(LineLoaderFirstRun, WaitsForTheRunnersProjectThenTakesItsProgram) {
    Scene scene;
    Object* root = scene.CreateObject("System");
    root->AddComponent<GameStateHandler>();
    auto* runner = root->AddComponent<DialogueRunner>();
    auto* loader = root->AddComponent<LineLoader>();
    scene.Step(1.0 / 60.0);
    scene.Step(1.0 / 60.0);
    EXPECT_FALSE(loader->program);
    script::CompileResult compiled = script::Compile({{"Main.yarn", SCRIPT}});
    runner->SetProject(compiled.project);
    scene.Step(1.0 / 60.0);
    ASSERT_TRUE(loader->program);
    EXPECT_NE(loader->program->GetNode("Other"), nullptr);
}

} // namespace
} // namespace corvane::game::testing
