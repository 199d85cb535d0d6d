#pragma once
// The instruction loop behind `Dialogue`. Hosts use `Dialogue`; this class is its engine.

#include <cstdint>
#include <memory>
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

/// Whether a command lets the script go on at once or holds it until the host says it ended.
enum class CommandResult { Continue, Hold };

/// What the machine asks of its owner.
class MachineDelegate {
public:
    virtual ~MachineDelegate() = default;
    virtual void OnLine(const std::string& lineID, std::vector<std::string> substitutions) = 0;
    virtual void OnOptions(const std::vector<PendingOption>& options) = 0;
    virtual CommandResult OnCommand(const std::string& text) = 0;
    virtual void OnNodeStart(const std::string& node) = 0;
    virtual void OnNodeComplete(const std::string& node) = 0;
    virtual void OnDialogueComplete() = 0;
    virtual void OnError(const std::string& message) = 0;
};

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
    /// Chooses option `index` of the set on offer; returns false when none is on offer or the
    /// index is out of range.
    bool SelectOption(int index);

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
    /// The variable name under which the visit count of `node` is kept.
    static std::string VisitVariable(const std::string& node);

private:
    VariableStorage& storage;
    Library& library;
    MachineDelegate& delegate;
    std::shared_ptr<Program> program;
    std::string currentNode;
    Node* node = nullptr;
    int pc = 0;
    State state = State::Stopped;
    std::vector<Value> stack;
    std::vector<PendingOption> options;
    std::vector<PendingOption> offered;
    std::vector<Value> arguments;
    bool inLoop = false;
    uint64_t generation = 0;
    uint64_t instructionLimit = 0;
    uint64_t executed = 0;

    void Execute(const Instruction& instruction);
    void Fail(const std::string& message);
    bool Pop(Value& out);
    bool PopCount(const Instruction& instruction, size_t operand, size_t& count);
    bool PopSubstitutions(size_t count, std::vector<std::string>& out);
    bool JumpToLabel(const std::string& label);
    void FinishNode();
    void EnterNode(const std::string& target);
    void Binary(OpCode op);
    void DeliverLine(const Instruction& instruction);
    void DeliverCommand(const Instruction& instruction);
};

} // namespace corvane::script
