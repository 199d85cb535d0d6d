#pragma once
// The compiled form of scripts: nodes of instructions with label tables, and the string table.
//
// A `Program` is plain data that the host may read and change: the dialogue runs whatever the
// program holds when an instruction is reached, so a host may patch a node (insert an instruction
// at index 0, move a label) before or while the node starts. Nodes may be added or removed too:
// the dialogue looks the node it runs up again when their number changes (a host that swaps in
// other nodes wholesale sets the program again).

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/Value.h"

namespace corvane::script {

/// The kinds of instruction. Jumps inside a node always name a label, so that instructions
/// inserted at the head of a node (with every label moved on by one) keep the node intact.
enum class OpCode : uint8_t {
    /// Jump to a label of this node; operand 0: label name. The target is read from the label
    /// table when the instruction runs. This is the one kind a host builds itself.
    JumpTo,
    /// Jump to the label named by the text on top of the stack, leaving it there.
    PeekAndJump,
    /// A line; operand 0: line ID, operand 1: number of inline values. Without inline values it
    /// delivers the line. With them it only marks where the line begins: the instructions after
    /// it compute the values and a `DeliverLine` delivers it. So a node restarted at a RunLine
    /// computes the line's values afresh and needs nothing on the stack from before.
    RunLine,
    /// Pops operand 1 inline values and delivers line operand 0 (follows a `RunLine`).
    DeliverLine,
    /// A command; operand 0: command text (with "{n}" markers for inline values), operand 1:
    /// number of inline values. Like `RunLine`: runs the command when it has no inline values,
    /// else marks where it begins and `DeliverCommand` runs it.
    RunCommand,
    /// Pops operand 1 inline values and runs command operand 0 (follows a `RunCommand`).
    DeliverCommand,
    /// Add an option; operand 0: line ID, operand 1: label of its body, operand 2: number of
    /// substitutions to pop, operand 3: whether a condition (a bool under the substitutions) is
    /// popped.
    AddOption,
    /// Offer the options added so far; the chosen option's label is pushed. Operand 0: the label
    /// where the option bodies join, pushed instead when the host chooses none.
    ShowOptions,
    /// Push operand 0 (text, number or bool).
    PushString,
    PushNumber,
    PushBool,
    /// Pop a bool; jump to label operand 0 when it is false.
    JumpIfFalse,
    /// Discard the top of the stack.
    Pop,
    /// Call function operand 0 with operand 1 arguments popped; push its result.
    CallFunction,
    /// Push the value of variable operand 0.
    PushVariable,
    /// Pop a value into variable operand 0.
    StoreVariable,
    /// End the dialogue.
    Stop,
    /// Leave this node for node operand 0.
    RunNode,
    /// Leave this node for the node named by the text popped from the stack.
    RunNodeFromStack,
    /// Run node operand 0 and come back to the next instruction when it returns.
    DetourToNode,
    /// Detour to the node named by the text popped from the stack.
    DetourToNodeFromStack,
    /// Leave this node: back to where the detour into it came from, or the end of the dialogue.
    Return,
    /// Pop a bool; offer content operand 0 (a line ID) of complexity operand 1, whose code starts
    /// at label operand 2, to the saliency strategy when the bool is true.
    AddSaliencyCandidate,
    /// Offer node-group member operand 0 (its conditions are evaluated now), whose code starts at
    /// label operand 1.
    AddSaliencyCandidateFromNode,
    /// Let the saliency strategy choose among the candidates offered since the last choice; push
    /// the chosen one's label and true, or false when nothing is chosen.
    SelectSaliencyCandidate,
    /// Arithmetic and logic on the top of the stack (binary ones pop two, push one).
    Add,
    Subtract,
    Multiply,
    Divide,
    Modulo,
    Negate,
    Not,
    Equal,
    NotEqual,
    Less,
    Greater,
    LessEqual,
    GreaterEqual,
    And,
    Or,
    Xor,
};

/// Returns the readable name of an opcode, e.g. "RunLine".
const char* OpCodeName(OpCode code);

/// One operand: a text, a number or a bool. A text is immutable and shared by every copy of the
/// operand: the compiler gives the instructions that name the same line, label or variable one
/// text, and copying a program copies no characters. Eight bytes (a text's address, or a number
/// or bool beside a tag in the low bits), so that a program of many instructions stays small.
class Operand {
public:
    Operand() noexcept : bits(NUMBER) {}
    Operand(const std::string& value);
    Operand(std::string&& value);
    Operand(const char* value) : Operand(std::string(value)) {}
    Operand(float value) noexcept {
        uint32_t raw = 0;
        std::memcpy(&raw, &value, sizeof raw);
        bits = (static_cast<uint64_t>(raw) << 32) | NUMBER;
    }
    Operand(bool value) noexcept : bits((static_cast<uint64_t>(value) << 32) | BOOL) {}
    Operand(const Operand& other) noexcept : bits(other.bits) {
        if (IsText())
            Shared()->references.fetch_add(1, std::memory_order_relaxed);
    }
    Operand(Operand&& other) noexcept : bits(other.bits) { other.bits = NUMBER; }
    Operand& operator=(const Operand& other) noexcept {
        Operand copy(other);
        std::swap(bits, copy.bits);
        return *this;
    }
    Operand& operator=(Operand&& other) noexcept {
        Operand taken(std::move(other));
        std::swap(bits, taken.bits);
        return *this;
    }
    ~Operand() { Release(); }

    bool IsText() const { return (bits & TAG) == TEXT; }
    bool IsNumber() const { return (bits & TAG) == NUMBER; }
    bool IsBool() const { return (bits & TAG) == BOOL; }
    /// The text; "" for an operand of another kind.
    const std::string& Text() const { return IsText() ? Shared()->value : EmptyText(); }
    /// The number; 0 for an operand of another kind.
    float Number() const {
        if (!IsNumber())
            return 0.0f;
        uint32_t raw = static_cast<uint32_t>(bits >> 32);
        float value = 0;
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }
    /// The bool; false for an operand of another kind.
    bool Bool() const { return IsBool() && (bits >> 32) != 0; }
    /// Whether both operands are of one kind with equal values.
    bool operator==(const Operand& other) const;

private:
    struct SharedText {
        std::atomic<uint32_t> references;
        std::string value;
    };
    // A text's address is a multiple of eight, so its low bits are free for the tag.
    static constexpr uint64_t TAG = 3, TEXT = 0, NUMBER = 1, BOOL = 2;
    static_assert(alignof(SharedText) >= 4);
    uint64_t bits;

    SharedText* Shared() const {
        return reinterpret_cast<SharedText*>(static_cast<uintptr_t>(bits));
    }
    static const std::string& EmptyText();
    // Kept apart so that letting go of a number or a bool, by far the most common case while a
    // program is built and run, is one test where it happens.
    void Release() noexcept {
        if (IsText())
            ReleaseText();
    }
    void ReleaseText() noexcept {
        if (Shared()->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete Shared();
    }
};

static_assert(sizeof(Operand) == 8, "an operand is eight bytes");

/// The operands of an instruction, held in the instruction itself (no instruction takes more
/// than four), so that a program of many instructions is not as many small allocations.
class Operands {
public:
    static constexpr size_t CAPACITY = 4;
    Operands() = default;
    Operands(std::initializer_list<Operand> list) {
        for (const Operand& operand : list)
            push_back(operand);
    }
    /// Throws std::length_error beyond `CAPACITY`.
    void push_back(Operand operand) {
        if (count == CAPACITY)
            throw std::length_error("an instruction takes at most four operands");
        items[count++] = std::move(operand);
    }
    template <class... Args> Operand& emplace_back(Args&&... args) {
        push_back(Operand(std::forward<Args>(args)...));
        return items[count - 1];
    }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    void clear() {
        for (size_t i = 0; i < count; ++i)
            items[i] = Operand();
        count = 0;
    }
    Operand& operator[](size_t index) { return items[index]; }
    const Operand& operator[](size_t index) const { return items[index]; }
    Operand* begin() { return items.data(); }
    Operand* end() { return items.data() + count; }
    const Operand* begin() const { return items.data(); }
    const Operand* end() const { return items.data() + count; }

private:
    std::array<Operand, CAPACITY> items;
    uint8_t count = 0;
};

/// One instruction: its kind and its operands.
struct Instruction {
    OpCode opcode = OpCode::Stop;
    /// The script line it was compiled from, for run-time errors (0: made by the host).
    int line = 0;
    Operands operands;

    /// Makes the jump a host uses to patch a node: jump to the label named `label`.
    static Instruction JumpToLabel(std::string label);

    // Inline: the machine reads an operand or two for every instruction it runs.
    /// Operand `index` as text; "" when absent or not a text.
    const std::string& TextOperand(size_t index) const {
        // An absent operand reads as a number's, whose text is the shared empty one.
        return index < operands.size() ? operands[index].Text() : Operand().Text();
    }
    /// Operand `index` as a number; 0 when absent or not a number.
    float NumberOperand(size_t index) const {
        return index < operands.size() ? operands[index].Number() : 0.0f;
    }
    /// Operand `index` as a bool; false when absent or not a bool.
    bool BoolOperand(size_t index) const {
        return index < operands.size() && operands[index].Bool();
    }
    /// The instruction as one readable line, e.g. `RunLine "line:a1" 0`.
    std::string ToString() const;
};

/// Header keys the compiler writes into the nodes it generates.
namespace headers {
/// The variable counting the node's visits, on nodes whose visits are tracked.
inline constexpr const char* TRACKING_VARIABLE = "$Yarn.Internal.TrackingVariable";
/// On a node-group member: the group's title.
inline constexpr const char* NODE_GROUP = "$Yarn.Internal.NodeGroup";
/// On the node named after a group, which chooses among its members.
inline constexpr const char* NODE_GROUP_HUB = "$Yarn.Internal.NodeGroupHub";
/// On a member: its condition nodes, separated by ";".
inline constexpr const char* SALIENCY_VARIABLES = "$Yarn.Internal.ContentSaliencyVariables";
/// On a member: how specific its conditions are, in decimal.
inline constexpr const char* SALIENCY_COMPLEXITY = "$Yarn.Internal.ContentSaliencyComplexity";
} // namespace headers

/// The tag of the nodes that compute a value instead of running as dialogue: a smart
/// variable's (named after the variable) and a group member's `when:` conditions.
inline constexpr const char* SMART_VARIABLE_TAG = "Yarn.SmartVariable";

/// A node: its instructions, its labels (name to instruction index) and its header tags.
struct Node {
    std::string name;
    std::vector<Instruction> instructions;
    std::map<std::string, int> labels;
    /// The words of the node's "tags" header.
    std::vector<std::string> tags;
    /// Every header of the node, "title" and "tags" included, by key.
    std::map<std::string, std::string> headers;
    std::string file;
    int lineNumber = 0;
};

/// What the string table knows of a line.
struct LineInfo {
    /// The line's ID, as the instructions that name it share it.
    Operand id;
    /// The text as written, with "{n}" markers where inline expressions go.
    std::string text;
    /// The file and the node it is in: texts shared by every line of that file or node.
    Operand file;
    Operand node;
    int lineNumber = 0;
    /// The line's hashtags without "#", each `key` or `key:value` ("line:" IDs excluded).
    std::vector<std::string> tags;
    /// For a shadow line, the ID of the line whose text it shares (`text` is a copy of it).
    std::string shadowOf;
};

/// A whole compiled project: nodes by name, the string table, the variables' initial values and
/// their static types.
struct Program {
    /// The version of the script language the program was compiled from.
    int languageVersion = 3;
    std::unordered_map<std::string, Node> nodes;
    std::unordered_map<std::string, Value> initialValues;
    std::unordered_map<std::string, Type> variableTypes;

    /// Returns the node called `name`, or nullptr.
    Node* GetNode(const std::string& name);
    const Node* GetNode(const std::string& name) const;
    /// Returns the string table entry of `lineID`, or nullptr.
    const LineInfo* GetLine(const std::string& lineID) const;
    LineInfo* GetLine(const std::string& lineID);
    /// Adds line `id` (a text) to the string table. Returns its entry and whether it is new; an
    /// entry already there is returned unchanged.
    std::pair<LineInfo*, bool> AddLine(const Operand& id);
    size_t LineCount() const { return lines.size(); }
    /// Moves the entries of `other`'s string table into this one's, where this one lacks their
    /// IDs (those it has stay in `other`). The entries themselves stay where they are.
    void TakeLines(Program& other) { lines.merge(other.lines); }
    void ReserveLines(size_t count) { lines.reserve(count); }
    /// Writes every node with its labels and instructions, readably, one instruction a line.
    std::string Dump() const;

private:
    // Keyed by views of the IDs the entries hold, so that each ID's text is held once; copies
    // of the program share those texts, so their keys stay good.
    std::unordered_map<std::string_view, LineInfo> lines;
};

/// The names the compiler gives what it keeps in the variable storage, matching other runtimes of
/// the language so that saved variables stay meaningful to them:
/// CRC-32 of `text` as its four bytes, least significant first, in lowercase hex.
std::string Crc32Name(const std::string& text);
/// The flag of a once-only piece of content (a line ID, a block's checksum or a group member).
std::string OnceVariable(const std::string& key);
/// How often a saliency strategy has chosen a line-group item or group member.
std::string ViewCountVariable(const std::string& contentID);
/// How often a tracked node has been visited.
std::string VisitVariable(const std::string& node);

/// Holds the compiled scripts. Copying a project is cheap (the compiled program is shared and
/// never changed); each `GetProgram()` hands out a new independent copy.
class Project {
public:
    Project() : program(std::make_shared<Program>()) {}
    explicit Project(Program compiled) : program(std::make_shared<Program>(std::move(compiled))) {}

    /// Returns a new copy of the compiled program that the caller may change freely.
    Program GetProgram() const { return *program; }
    /// Returns a new copy of the compiled program, owned by a shared pointer (for `Dialogue`).
    std::shared_ptr<Program> MakeProgram() const { return std::make_shared<Program>(*program); }
    /// Read-only access to the compiled program without copying.
    const Program& Compiled() const { return *program; }
    /// Hands the compiled program over without copying it when no other copy of this project
    /// shares it (the project is left empty), else returns a new copy. For hosts that compile
    /// and run once, such as the command-line tool.
    std::shared_ptr<Program> TakeProgram() &&;
    /// The names of every node, sorted.
    std::vector<std::string> NodeNames() const;

private:
    // Never changed while shared: every holder but the last gets copies.
    std::shared_ptr<Program> program;
};

} // namespace corvane::script
