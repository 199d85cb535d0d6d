#pragma once
// The instruction loop behind `Dialogue`. Hosts use `Dialogue`; this class is its engine.

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "script/Library.h"
#include "script/Program.h"
#include "script/Value.h"
#include "script/VariableStorage.h"

namespace corvane::script {

/// An option as the machine collects it, before it is turned into a line for the views.
struct PendingOption {
    std::string lineID;
    std::string label;
    std::vector<std::string> substitutions;
    bool available = true;
};

/// How a line group or node group picks one of its candidates whose conditions all pass.
enum class SaliencyStrategy {
    /// The first, in the order the script gives them.
    First,
    /// The one whose conditions say most (complexity); ties go to the earlier one.
    Best,
    /// The one chosen fewest times so far; ties go to the higher complexity, then the earlier.
    BestLeastRecentlySeen,
    /// As `BestLeastRecentlySeen`, but ties of complexity are broken at random.
    RandomBestLeastRecentlySeen,
};

/// Reads a strategy's script name ("first", "best", "best_least_recently_seen",
/// "random_best_least_recently_seen"); false for any other text.
bool ParseSaliencyStrategy(const std::string& name, SaliencyStrategy& out);

/// How deep detours may nest: deep enough for any story; a node that detours into itself for
/// ever stops with an error.
constexpr size_t MAX_DETOUR_DEPTH = 10000;

/// Where a detour returns to: a node and the index of the instruction after the detour.
struct ReturnFrame {
    std::string node;
    int pc = 0;
    bool operator==(const ReturnFrame& other) const { return node == other.node && pc == other.pc; }
};

/// Whether a command lets the script go on at once or holds it until the host says it ended.
enum class CommandResult { Continue, Hold };

/// What the machine asks of its owner.
class MachineDelegate {
public:
    virtual ~MachineDelegate() = default;
    /// `substitutions` is the machine's own buffer, valid for the call.
    virtual void OnLine(const std::string& lineID,
                        const std::vector<std::string>& substitutions) = 0;
    /// `options` is the set on offer; a choice made during the call empties it, so read it
    /// before anything can choose.
    virtual void OnOptions(const std::vector<PendingOption>& options) = 0;
    virtual CommandResult OnCommand(const std::string& text) = 0;
    virtual void OnNodeStart(const std::string& node) = 0;
    virtual void OnNodeComplete(const std::string& node) = 0;
    virtual void OnDialogueComplete() = 0;
    virtual void OnError(const std::string& message) = 0;
};

/// Runs a program's instructions for a `Dialogue`.
///
/// Re-entry: the machine calls out to its delegate (lines, options, commands, node events,
/// functions), and host code there may call back in: finish the line at once, choose an option,
/// stop, or start another node. Two guards keep that safe. `inLoop` makes a `Continue` called
/// from inside the loop return at once; the loop already running picks up the new state when the
/// callback returns. `generation` counts stops and node changes; an instruction that called out
/// compares it before and after and, when it moved, leaves the program counter and stack alone,
/// because they now belong to whatever the host started.
class VirtualMachine {
public:
    enum class State { Stopped, Running, WaitingForLine, WaitingForOptions, WaitingForCommand };

    VirtualMachine(VariableStorage& storage, Library& library, MachineDelegate& delegate)
        : storage(storage), library(library), delegate(delegate) {}

    void SetProgram(std::shared_ptr<Program> program);
    const std::shared_ptr<Program>& GetProgram() const { return program; }

    /// Clears the stack, makes `node` current at instruction 0 and fires the node-start event.
    /// Returns false (reporting an error) when there is no such node.
    bool SetNode(const std::string& node);
    /// Runs instructions until a line, options or a command waits for the host, or the end.
    void Continue();
    void Stop();

    void LineComplete();
    void CommandComplete();
    /// Chooses option `index` of the set on offer, or none (`NO_OPTION`): then the script goes on
    /// after the option set. Returns false when no set is on offer or the index is out of range.
    bool SelectOption(int index);
    static constexpr int NO_OPTION = -1;

    void SetSaliencyStrategy(SaliencyStrategy chosen) { strategy = chosen; }
    SaliencyStrategy GetSaliencyStrategy() const { return strategy; }
    /// Seeds the random choice of `RandomBestLeastRecentlySeen`.
    void SetSaliencySeed(unsigned seed) { saliencyRandom.seed(seed); }
    /// Whether `node` would run anything: false for no such node, true for a plain node, and
    /// for a node group whether the strategy would choose a member now (nothing is recorded).
    bool HasAnyContent(const std::string& node);

    /// The detours the current node is inside, outermost first. A host saving the dialogue in a
    /// detour keeps these and gives them back with `SetReturnStack`: while stopped, the frames
    /// are kept for the next `SetNode` (so set them, then start the saved node); while running,
    /// they replace the current ones.
    const std::vector<ReturnFrame>& ReturnStack() const { return returnStack; }
    void SetReturnStack(std::vector<ReturnFrame> frames);

    State GetState() const { return state; }
    const std::string& CurrentNode() const { return currentNode; }
    int ProgramCounter() const { return pc; }
    size_t StackDepth() const { return stack.size(); }
    void Push(Value value) { stack.push_back(std::move(value)); }

    /// Stops with an error after this many instructions in one `Continue` without reaching a line,
    /// options or a command (0: no limit).
    void SetInstructionLimit(uint64_t limit) { instructionLimit = limit; }
    /// Instructions run since the machine was made.
    uint64_t InstructionCount() const { return executed; }

    /// The visit count of `node` (kept in the variable storage).
    int VisitCount(const std::string& node);

    /// Computes smart variable `name` (with its "$") from its node, as a read in the script
    /// would. False when the program has no such smart variable, or computing it failed (which
    /// stops the dialogue with an error, as a failing condition does).
    bool GetSmartVariable(const std::string& name, Value& out);

private:
    VariableStorage& storage;
    Library& library;
    MachineDelegate& delegate;
    std::shared_ptr<Program> program;
    std::string currentNode;
    /// The current node, kept while the program holds as many nodes as when it was found (a host
    /// may change a node's instructions and labels at any time, but removes a running node only
    /// by stopping the dialogue or setting a program).
    Node* node = nullptr;
    size_t nodeCount = 0;
    int pc = 0;
    State state = State::Stopped;
    std::vector<Value> stack;
    std::vector<PendingOption> options;
    std::vector<PendingOption> offered;
    /// Options of sets gone by, kept so that the next sets reuse their texts' storage.
    std::vector<PendingOption> spareOptions;
    std::vector<Value> arguments;
    /// The inline values of the line or command being delivered, kept so that their texts'
    /// storage is reused.
    std::vector<std::string> lineValues;
    /// The text of the command being delivered, kept so that its storage is reused.
    std::string commandText;
    bool inLoop = false;
    uint64_t generation = 0;
    uint64_t instructionLimit = 0;
    uint64_t executed = 0;
    std::vector<ReturnFrame> returnStack;
    /// Frames given while stopped, taken up by the next `SetNode`.
    std::vector<ReturnFrame> pendingReturns;
    struct Candidate {
        std::string contentID;
        int complexity = 0;
        bool eligible = false;
        std::string label;
    };
    std::vector<Candidate> candidates;
    SaliencyStrategy strategy = SaliencyStrategy::RandomBestLeastRecentlySeen;
    std::minstd_rand saliencyRandom;
    /// The label where the option bodies of the set on offer join.
    std::string noOptionLabel;
    /// Condition nodes being evaluated inside one another.
    int evaluating = 0;
    static constexpr int MAX_CONDITION_DEPTH = 32;

    void Execute(const Instruction& instruction);
    /// Stops and reports `message` after "file:line: node N, instruction I: ", the line being
    /// the one the failing instruction was compiled from.
    void Fail(const std::string& message);
    bool Pop(Value& out);
    bool PopCount(const Instruction& instruction, size_t operand, size_t& count);
    bool PopSubstitutions(size_t count, std::vector<std::string>& out);
    bool JumpToLabel(const std::string& label);
    void FinishNode();
    /// Exits the current node and every node the detours came from, innermost first.
    /// Returns false when a handler stopped or restarted the dialogue meanwhile.
    bool ExitEveryNode();
    void EnterNode(const std::string& target);
    /// Makes `name` current at instruction `at`, keeping the stacks, and fires node start.
    bool BeginNode(const std::string& name, int at);
    void Detour(const std::string& target);
    void ReturnFromNode();
    /// Builds the candidate of a node-group member, evaluating its conditions.
    bool MemberCandidate(const std::string& member, Candidate& out);
    /// Runs a condition node to its end and reads the bool it leaves.
    bool EvaluateCondition(const std::string& name, bool& out);
    /// Runs a node that computes a value (`kind` names it in errors) and takes the value it
    /// leaves; nothing it runs may deliver content, store a variable or leave the node.
    bool EvaluateNode(const std::string& name, const char* kind, Value& out);
    /// Whether `name` is a node that may run as dialogue; fails with an error naming `purpose`
    /// (such as " to jump to") when it is not.
    bool CanRun(const std::string& name, const char* purpose);
    /// The index of the candidate the strategy picks, or -1; `record` counts the view.
    int ChooseCandidate(const std::vector<Candidate>& offered, bool record);
    bool Operands(const char* name, Value*& a, Value*& b);
    bool Numbers(const char* name, float& x, float& y);
    bool Bools(const char* name, bool& x, bool& y);
    /// Replaces the two operands on top of the stack with `result` and moves on.
    void ReplaceOperands(Value result);
    void AddOption(const Instruction& instruction);
    /// Empties `set`, its options set aside for reuse.
    void RetireOptions(std::vector<PendingOption>& set);
    void ShowOptions();
    void CallFunction(const Instruction& instruction);
    void PushVariable(const std::string& name);
    void DeliverLine(const Instruction& instruction);
    void DeliverCommand(const Instruction& instruction);
};

} // namespace corvane::script
