/*
 * Builds and compares text operands, looks up nodes and string table lines, renders a program as
 * readable text, names storage variables and hands a compiled program out of a project. `Dump` is
 * the longest path: it orders the nodes, has `ToString` render each instruction through
 * `OpCodeName` and `QuoteInto`, and fetches line texts with `GetLine`. Reference-counted texts are
 * the state shared underneath: instructions and string table entries can hold the same one, and
 * the table's keys are views into them. An entry must therefore keep its `id` for as long as it is
 * in the table.
 */
#include "script/Program.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <sstream>

namespace corvane::script {

const char* OpCodeName(OpCode code) {
    switch (code) {
    case OpCode::JumpTo:
        return "JumpTo";
    case OpCode::PeekAndJump:
        return "PeekAndJump";
    case OpCode::RunLine:
        return "RunLine";
    case OpCode::RunCommand:
        return "RunCommand";
    case OpCode::DeliverLine:
        return "DeliverLine";
    case OpCode::DeliverCommand:
        return "DeliverCommand";
    case OpCode::AddOption:
        return "AddOption";
    case OpCode::ShowOptions:
        return "ShowOptions";
    case OpCode::PushString:
        return "PushString";
    case OpCode::PushNumber:
        return "PushNumber";
    case OpCode::PushBool:
        return "PushBool";
    case OpCode::JumpIfFalse:
        return "JumpIfFalse";
    case OpCode::Pop:
        return "Pop";
    case OpCode::CallFunction:
        return "CallFunction";
    case OpCode::PushVariable:
        return "PushVariable";
    case OpCode::StoreVariable:
        return "StoreVariable";
    case OpCode::Stop:
        return "Stop";
    case OpCode::RunNode:
        return "RunNode";
    case OpCode::RunNodeFromStack:
        return "RunNodeFromStack";
    case OpCode::DetourToNode:
        return "DetourToNode";
    case OpCode::DetourToNodeFromStack:
        return "DetourToNodeFromStack";
    case OpCode::Return:
        return "Return";
    case OpCode::AddSaliencyCandidate:
        return "AddSaliencyCandidate";
    case OpCode::AddSaliencyCandidateFromNode:
        return "AddSaliencyCandidateFromNode";
    case OpCode::SelectSaliencyCandidate:
        return "SelectSaliencyCandidate";
    case OpCode::Add:
        return "Add";
    case OpCode::Subtract:
        return "Subtract";
    case OpCode::Multiply:
        return "Multiply";
    case OpCode::Divide:
        return "Divide";
    case OpCode::Modulo:
        return "Modulo";
    case OpCode::Negate:
        return "Negate";
    case OpCode::Not:
        return "Not";
    case OpCode::Equal:
        return "Equal";
    case OpCode::NotEqual:
        return "NotEqual";
    case OpCode::Less:
        return "Less";
    case OpCode::Greater:
        return "Greater";
    case OpCode::LessEqual:
        return "LessEqual";
    case OpCode::GreaterEqual:
        return "GreaterEqual";
    case OpCode::And:
        return "And";
    case OpCode::Or:
        return "Or";
    case OpCode::Xor:
        return "Xor";
    }
    // Reached only by a value that is no enumerator, such as an integer cast to `OpCode`; the
    // switch has no default, so a new opcode needs its own case to be named in dumps.
    return "Unknown";
}

// The count starts at 1 for this operand, and whichever operand lets go last deletes the text. The
// address is stored as it is: `SharedText` is aligned to at least four bytes, so the two low bits
// are 0, which is the `TEXT` tag.
Operand::Operand(const std::string& value)
    : bits(reinterpret_cast<uintptr_t>(new SharedText{{1}, value})) {}

Operand::Operand(std::string&& value)
    : bits(reinterpret_cast<uintptr_t>(new SharedText{{1}, std::move(value)})) {}

const std::string& Operand::EmptyText() {
    static const std::string empty;
    return empty;
}

// Kinds must match first, so the number 1 never equals the bool true. Numbers compare as floats,
// not as bits: 0 equals -0, and a NaN differs even from itself. For texts, equal bits mean one
// shared text and spare the character comparison; separately made texts are still compared by
// content.
bool Operand::operator==(const Operand& other) const {
    if ((bits & TAG) != (other.bits & TAG))
        return false;
    if (IsNumber())
        return Number() == other.Number();
    if (IsBool())
        return bits == other.bits;
    return bits == other.bits || Text() == other.Text();
}

// `line` stays 0, which marks the instruction as made by the host.
Instruction Instruction::JumpToLabel(std::string label) {
    Instruction instruction;
    instruction.opcode = OpCode::JumpTo;
    instruction.operands.emplace_back(std::move(label));
    return instruction;
}

// Escapes quotes, backslashes and newlines, so an operand's text cannot end its quotes early or
// split the instruction's line; other characters, tabs included, pass unchanged.
static void QuoteInto(std::ostringstream& out, const std::string& text) {
    out << '"';
    for (char c : text) {
        if (c == '"' || c == '\\')
            out << '\\' << c;
        else if (c == '\n')
            out << "\\n";
        else
            out << c;
    }
    out << '"';
}

std::string Instruction::ToString() const {
    std::ostringstream out;
    out << OpCodeName(opcode);
    for (const Operand& operand : operands) {
        out << ' ';
        if (operand.IsText())
            QuoteInto(out, operand.Text());
        else if (operand.IsNumber())
            out << FormatNumber(operand.Number());
        else
            out << (operand.Bool() ? "true" : "false");
    }
    return out.str();
}

// A lookup never inserts, unlike `nodes[name]`. The pointer survives the adding of other nodes,
// since an unordered_map does not move its elements when it grows, but not the removal of this
// one.
Node* Program::GetNode(const std::string& name) {
    auto found = nodes.find(name);
    return found == nodes.end() ? nullptr : &found->second;
}

const Node* Program::GetNode(const std::string& name) const {
    auto found = nodes.find(name);
    return found == nodes.end() ? nullptr : &found->second;
}

const LineInfo* Program::GetLine(const std::string& lineID) const {
    auto found = lines.find(std::string_view(lineID));
    return found == lines.end() ? nullptr : &found->second;
}

LineInfo* Program::GetLine(const std::string& lineID) {
    auto found = lines.find(std::string_view(lineID));
    return found == lines.end() ? nullptr : &found->second;
}

// The key is a view of the characters `id` shares, so no text is copied.
std::pair<LineInfo*, bool> Program::AddLine(const Operand& id) {
    auto [entry, added] = lines.try_emplace(std::string_view(id.Text()));
    // Copying the operand takes a reference to the very text the key views, which keeps the key
    // good after the caller's operand is gone. Assigning another text to the entry's `id` later
    // could free the characters under the key.
    if (added)
        entry->second.id = id;
    return {&entry->second, added};
}

std::string Program::Dump() const {
    std::ostringstream out;
    std::vector<const Node*> sorted;
    for (const auto& entry : nodes)
        sorted.push_back(&entry.second);
    // An unordered_map has no fixed order; sorting by name makes the output independent of it.
    std::sort(sorted.begin(), sorted.end(),
              [](const Node* a, const Node* b) { return a->name < b->name; });
    for (const Node* sortedNode : sorted) {
        const Node& node = *sortedNode;
        const std::string& name = node.name;
        out << "node " << name << " (" << node.file << ":" << node.lineNumber << ")";
        if (!node.tags.empty()) {
            out << " tags:";
            for (const std::string& tag : node.tags)
                out << ' ' << tag;
        }
        out << '\n';
        // Turns the label table round, from index to labels. Several labels may share an index,
        // and they come out in name order because `node.labels` is a sorted map.
        std::map<int, std::vector<std::string>> labelsAt;
        for (const auto& [label, index] : node.labels)
            labelsAt[index].push_back(label);
        // Runs one step past the last instruction, because a label may stand at the end: with
        // three instructions, a label at index 3 is written after instruction 2, and then the loop
        // breaks before reading `instructions[3]`.
        for (size_t i = 0; i <= node.instructions.size(); ++i) {
            auto labels = labelsAt.find(static_cast<int>(i));
            if (labels != labelsAt.end())
                for (const std::string& label : labels->second)
                    out << "  " << label << ":\n";
            if (i == node.instructions.size())
                break;
            const Instruction& instruction = node.instructions[i];
            out << "    " << i << "\t" << instruction.ToString();
            if (instruction.opcode == OpCode::RunLine || instruction.opcode == OpCode::AddOption ||
                instruction.opcode == OpCode::DeliverLine) {
                if (const LineInfo* line = GetLine(instruction.TextOperand(0)))
                    out << "\t; " << line->text;
            }
            out << '\n';
        }
        out << '\n';
    }
    return out.str();
}

std::string Crc32Name(const std::string& text) {
    // Built once, on the first call: entry i is the effect of shifting byte i through the CRC bit
    // by bit, so the loop below takes a whole byte per step.
    static const auto table = [] {
        std::array<uint32_t, 256> entries{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[i] = c;
        }
        return entries;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : text)
        crc = table[(crc ^ c) & 0xFF] ^ (crc >> 8);
    crc = ~crc;
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Bytes go out lowest first, but each byte's high digit comes before its low one. For
    // "123456789" the checksum is 0xCBF43926, so the result is "2639f4cb".
    for (int byte = 0; byte < 4; ++byte) {
        unsigned value = (crc >> (8 * byte)) & 0xFF;
        out += digits[value >> 4];
        out += digits[value & 0xF];
    }
    return out;
}

// Each of these three functions has its own prefix, so one key can serve several without a clash:
// "line:a1" gives "$Yarn.Internal.Once.line:a1" here and
// "$Yarn.Internal.Content.ViewCount.line:a1" below.
std::string OnceVariable(const std::string& key) {
    return "$Yarn.Internal.Once." + key;
}

std::string ViewCountVariable(const std::string& contentID) {
    return "$Yarn.Internal.Content.ViewCount." + contentID;
}

std::string VisitVariable(const std::string& node) {
    return "$Yarn.Internal.Visiting." + node;
}

// A count above 1 means another holder still reads this program, so the caller gets a copy and
// this project keeps its own.
std::shared_ptr<Program> Project::TakeProgram() && {
    if (program.use_count() != 1)
        return MakeProgram();
    std::shared_ptr<Program> taken = std::move(program);
    // Moving out left the pointer null; an empty program takes its place because the other methods
    // dereference it unchecked.
    program = std::make_shared<Program>();
    return taken;
}

std::vector<std::string> Project::NodeNames() const {
    std::vector<std::string> names;
    for (const auto& entry : program->nodes)
        names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace corvane::script
