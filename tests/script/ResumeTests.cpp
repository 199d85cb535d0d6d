// Resuming a node mid-way: a saved position (node, instruction index in the patched node, stack
// depth) must continue exactly as the original run did from that line.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ScriptTestSupport.h"

namespace corvane::script {
namespace {

namespace fs = std::filesystem;

// A script is run once from start to finish while its position is recorded at every line and
// command, then run again from each recorded position, and the new trace must equal the tail of
// the old one. Driver does both runs: its node-start handler patches the node and, when resuming,
// aims the inserted jump at the saved index and refills the stack. Callbacks are parked in `next`,
// and RunToEnd calls them one by one until none is left. Saved indices count the inserted jump, so
// they fit only nodes that PatchNode has changed.
const char* LOAD_JUMP = "load_jump";

/// Puts a jump to "load_jump" at the head of a node, once.
void PatchNode(Node& node) {
    // The label marks a node already patched. The handler runs PatchNode at each entry, and a
    // second insertion would shift every index saved before it.
    if (node.labels.count(LOAD_JUMP))
        return;
    // Inserting at the front moves each instruction down by one, so a label at 5 must become 6 to
    // keep its target.
    for (auto& label : node.labels)
        ++label.second;
    // Index 1 is the former first instruction, so unless a resume moves the label, the jump lands
    // there and the node runs from its top.
    node.labels[LOAD_JUMP] = 1;
    node.instructions.insert(node.instructions.begin(), Instruction::JumpToLabel(LOAD_JUMP));
}

// Gives the first RunLine whose first operand is the id, or -1 when none matches;
// ExpectEveryPositionResumes fails on -1 through its check that the index is at least 1.
int IndexOfLine(const Node& node, const std::string& id) {
    for (size_t i = 0; i < node.instructions.size(); ++i)
        if (node.instructions[i].opcode == OpCode::RunLine &&
            node.instructions[i].TextOperand(0) == id)
            return static_cast<int>(i);
    return -1;
}

struct SavedPosition {
    std::string node;
    int index = 0;
    size_t pushes = 0;
    std::map<std::string, Value> variables;
    // Both counts are taken before the current entry is added: they tell where the expected trace
    // begins and how many choices are already spent.
    size_t traceIndex = 0;
    size_t choicesMade = 0;
};

/// Drives a dialogue with deferred callbacks: lines finish and options are chosen by the driver
/// loop, so a start returns with the first line showing.
class Driver : public DialogueView {
public:
    Driver(const Project& project, const std::map<std::string, Value>& variables) {
        for (const auto& [name, value] : variables) {
            if (value.IsNumber())
                storage.SetValue(name, value.AsNumber());
            else if (value.IsBool())
                storage.SetValue(name, value.AsBool());
            else
                storage.SetValue(name, value.AsString());
        }
        program = project.MakeProgram();
        dialogue.SetProgram(program);
        dialogue.AddView(*this);
        dialogue.SetInstructionLimit(100000);
        dialogue.AddFunction("assert", [](bool condition) { return condition; });
        dialogue.AddFunction("add_three_operands",
                             [](float a, float b, float c) { return a + b + c; });
        dialogue.SetUnhandledCommandHandler([this](const std::string& text) {
            // A command's position is that of the RunCommand that begins it.
            const Node& node = *program->GetNode(dialogue.CurrentNode());
            int index = dialogue.ProgramCounter() - 1;
            while (index > 0 &&
                   node.instructions[static_cast<size_t>(index)].opcode != OpCode::RunCommand)
                --index;
            Save(index);
            trace.push_back("command: " + text);
            // Hold leaves the command open; RunToEnd finishes it later, as it does a line.
            next = [this] { dialogue.CommandFinished(); };
            return CommandResult::Hold;
        });
        dialogue.SetDialogueCompleteHandler([this] { trace.push_back("stop"); });
        // Errors join the trace, so a resumed run that fails where the first one did not cannot
        // compare equal.
        dialogue.SetErrorHandler(
            [this](const std::string& message) { trace.push_back("error: " + message); });
        dialogue.SetNodeStartHandler([this](const std::string& name) {
            Node& node = *program->GetNode(name);
            PatchNode(node);
            if (resume && resume->node == name) {
                // Must follow PatchNode, which sets the label to 1 when it first patches the node.
                node.labels[LOAD_JUMP] = resume->index;
                // Only the depth was saved, not the values, so these strings restore just the
                // number of stack entries.
                for (size_t i = 0; i < resume->pushes; ++i)
                    dialogue.PushString("");
                // Cleared so that a later return to the same node does not push again.
                resume = nullptr;
            }
        });
    }

    void Save(int index) {
        SavedPosition position;
        position.node = dialogue.CurrentNode();
        position.index = index;
        position.pushes = dialogue.StackDepth();
        position.variables = storage.Values();
        position.traceIndex = trace.size();
        position.choicesMade = choices.size();
        saved.push_back(position);
    }

    void RunLine(const Line& line, std::function<void()> done) override {
        // Saved before the trace grows, so traceIndex is this line's own entry and a resumed run
        // must show the line again.
        Save(IndexOfLine(*program->GetNode(dialogue.CurrentNode()), line.id));
        trace.push_back("line: " + line.fullText);
        next = std::move(done);
    }

    void RunOptions(const std::vector<Option>& options, std::function<void(int)> chosen) override {
        std::string entry = "options:";
        for (const Option& option : options)
            entry += " [" + option.line.fullText + (option.available ? "]" : " disabled]");
        trace.push_back(entry);
        // Planned picks are replayed in order; after them the first available option is taken, or
        // 0 if none is.
        int pick = 0;
        if (choiceCursor < plannedChoices.size()) {
            pick = plannedChoices[choiceCursor++];
        } else {
            for (const Option& option : options)
                if (option.available) {
                    pick = option.index;
                    break;
                }
        }
        choices.push_back(pick);
        next = [chosen, pick] { chosen(pick); };
    }

    void RunToEnd() {
        for (int steps = 0; next && steps < 10000; ++steps) {
            auto step = std::move(next);
            // Emptied before the call because the step may set `next` again; clearing it
            // afterwards would drop that callback and end the run early.
            next = nullptr;
            step();
        }
    }

    // Declared before dialogue, which is constructed from it, since members are initialised in
    // declaration order.
    MemoryVariableStorage storage;
    Dialogue dialogue{storage};
    std::shared_ptr<Program> program;
    std::vector<std::string> trace;
    std::vector<SavedPosition> saved;
    std::vector<int> choices;
    std::vector<int> plannedChoices;
    size_t choiceCursor = 0;
    // Not owned: the position must outlive its use in the node-start handler.
    const SavedPosition* resume = nullptr;
    std::function<void()> next;
};

std::vector<std::string> Suffix(const std::vector<std::string>& trace, size_t from) {
    return std::vector<std::string>(trace.begin() + static_cast<long>(from), trace.end());
}

/// Runs `project` from Start, then resumes at every line and command it met and checks the rest
/// of the run.
void ExpectEveryPositionResumes(const Project& project, const std::string& name) {
    Driver original(project, {});
    original.dialogue.Start("Start");
    original.RunToEnd();
    ASSERT_FALSE(original.trace.empty()) << name;
    ASSERT_EQ(original.trace.back(), "stop") << name;
    ASSERT_FALSE(original.saved.empty()) << name;
    for (const SavedPosition& position : original.saved) {
        // Index 0 is the inserted jump, so a real line or command sits at 1 or later.
        ASSERT_GE(position.index, 1) << name;
        Driver resumed(project, position.variables);
        // Choices made before the position are skipped: with three made and choicesMade at 2, only
        // the third is replayed.
        resumed.plannedChoices.assign(original.choices.begin() +
                                          static_cast<long>(position.choicesMade),
                                      original.choices.end());
        resumed.resume = &position;
        resumed.dialogue.Start(position.node);
        EXPECT_EQ(resumed.program->GetNode(position.node)->labels[LOAD_JUMP], position.index);
        // The jump has been taken by now. Back at 1, the label lets a script that re-enters this
        // node start from its top again.
        resumed.program->GetNode(position.node)->labels[LOAD_JUMP] = 1;
        resumed.RunToEnd();
        EXPECT_EQ(resumed.trace, Suffix(original.trace, position.traceIndex))
            << name << " resumed in " << position.node << " at " << position.index << " with "
            << position.pushes << " pushes";
    }
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Resume, EveryLineAndCommandOfTheConformanceScriptsResumesMidNode) {
    fs::path folder = fs::path(CORVANE_SHARED_DIR) / "conformance" / "yarn";
    if (!fs::exists(folder))
        GTEST_SKIP() << folder << " is absent";
    int scripts = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".yarn")
            continue;
        CompileResult result = Compile({{entry.path().string(), ReadFile(entry.path())}});
        ASSERT_TRUE(result.Succeeded()) << entry.path();
        ExpectEveryPositionResumes(result.project, entry.path().filename().string());
        ++scripts;
    }
    // Keeps the test from passing on a folder that holds few scripts or none.
    EXPECT_GE(scripts, 10);
}

TEST(Resume, LinesInsideNestedOptionBodiesAndAfterJumpsResume) {
    // With the first option picked each time, "Deep line" is saved with traceIndex 4 (after Intro,
    // options, In first, options) and choicesMade 2. Resuming there skips the `set`, so `$n` is
    // right in Second only because the saved variables were loaded.
    Project project = testing::CompileOrFail(
        "title: Start\n---\n<<declare $n = 0>>\nIntro\n-> First\n    <<set $n += 1>>\n"
        "    In first {$n}\n    -> Deeper\n        Deep line\n        <<jump Second>>\n"
        "    -> Other\n        Other line\n-> Last\n    Last line\nAfter options\n===\n"
        "title: Second\n---\nSecond node\n-> Pick\n    Picked {$n}\n<<PlaySFX Door>>\nEnd\n===\n");
    ExpectEveryPositionResumes(project, "nested");
}

TEST(Resume, PushingAfterTheStartAlsoResumesInsideAnOptionBody) {
    // The restore order: start the node at the saved line, then push the saved depth.
    Project project = testing::CompileOrFail(
        "title: Start\n---\n-> A\n    Inside\n    Still inside\n-> B\nAfter\n===\n");
    Driver original(project, {});
    original.dialogue.Start("Start");
    original.RunToEnd();
    // The options come first in the trace, so "Inside" is the first saved position, with
    // traceIndex 1 and one entry on the stack.
    const SavedPosition& inside = original.saved.at(0);
    ASSERT_EQ(inside.pushes, 1u);

    Driver resumed(project, {});
    resumed.dialogue.SetNodeStartHandler([&](const std::string& name) {
        PatchNode(*resumed.program->GetNode(name));
        resumed.program->GetNode(name)->labels[LOAD_JUMP] = inside.index;
    });
    resumed.dialogue.Start("Start");
    // Start has returned with "Inside" still held, so the entry is in place before RunToEnd lets
    // the option body go on and finish.
    for (size_t i = 0; i < inside.pushes; ++i)
        resumed.dialogue.PushString("");
    resumed.RunToEnd();
    EXPECT_EQ(resumed.trace, Suffix(original.trace, inside.traceIndex));
}

} // namespace
} // namespace corvane::script
