#include "script/VirtualMachine.h"

#include <cmath>

namespace corvane::script {

namespace {

/// Fills the "{n}" markers of a command text; "\{", "\}" and "\\" stand for themselves.
std::string SubstituteCommand(const std::string& text, const std::vector<std::string>& values) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size() &&
            (text[i + 1] == '{' || text[i + 1] == '}' || text[i + 1] == '\\')) {
            out += text[++i];
            continue;
        }
        if (c == '{') {
            size_t close = text.find('}', i);
            if (close != std::string::npos) {
                size_t index = 0;
                bool digits = close > i + 1;
                for (size_t k = i + 1; k < close && digits; ++k) {
                    if (!std::isdigit(static_cast<unsigned char>(text[k])) || index > 100000)
                        digits = false;
                    else
                        index = index * 10 + static_cast<size_t>(text[k] - '0');
                }
                if (digits && index < values.size()) {
                    out += values[index];
                    i = close;
                    continue;
                }
            }
        }
        out += c;
    }
    return out;
}

} // namespace

std::string VirtualMachine::VisitVariable(const std::string& node) { return "$#visits." + node; }

int VirtualMachine::VisitCount(const std::string& name) {
    float count = 0;
    if (!storage.TryGetValue(VisitVariable(name), count) || !std::isfinite(count))
        return 0;
    return static_cast<int>(count);
}

void VirtualMachine::SetProgram(std::shared_ptr<Program> newProgram) {
    Stop();
    program = std::move(newProgram);
}

void VirtualMachine::Stop() {
    ++generation;
    state = State::Stopped;
    node = nullptr;
    stack.clear();
    options.clear();
    offered.clear();
}

void VirtualMachine::Fail(const std::string& message) {
    std::string where = currentNode.empty() ? std::string("no node")
                                            : "node " + currentNode + ", instruction " +
                                                  std::to_string(pc);
    Stop();
    delegate.OnError(where + ": " + message);
}

bool VirtualMachine::SetNode(const std::string& name) {
    if (!program || !program->GetNode(name)) {
        currentNode = name;
        pc = 0;
        Fail("there is no node called '" + name + "'");
        return false;
    }
    ++generation;
    stack.clear();
    options.clear();
    offered.clear();
    currentNode = name;
    pc = 0;
    node = nullptr;
    state = State::Running;
    uint64_t before = generation;
    delegate.OnNodeStart(name);
    if (generation != before)
        return state != State::Stopped;
    if (!program->GetNode(name)) {
        Fail("the node '" + name + "' was removed while it started");
        return false;
    }
    return true;
}

void VirtualMachine::Continue() {
    if (inLoop || state != State::Running)
        return;
    inLoop = true;
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{inLoop};
    uint64_t steps = 0;
    while (state == State::Running) {
        if (!node) {
            node = program ? program->GetNode(currentNode) : nullptr;
            if (!node) {
                Fail("there is no node called '" + currentNode + "'");
                return;
            }
        }
        if (pc < 0 || static_cast<size_t>(pc) >= node->instructions.size()) {
            if (pc < 0) {
                Fail("instruction index out of range");
                return;
            }
            uint64_t before = generation;
            FinishNode();
            if (generation == before) {
                Stop();
                delegate.OnDialogueComplete();
            }
            return;
        }
        if (instructionLimit && ++steps > instructionLimit) {
            Fail("ran " + std::to_string(instructionLimit) +
                 " instructions without reaching a line, options or a command");
            return;
        }
        ++executed;
        Execute(node->instructions[static_cast<size_t>(pc)]);
    }
}

bool VirtualMachine::Pop(Value& out) {
    if (stack.empty()) {
        Fail("the value stack is empty");
        return false;
    }
    out = std::move(stack.back());
    stack.pop_back();
    return true;
}

bool VirtualMachine::PopCount(const Instruction& instruction, size_t operand, size_t& count) {
    float number = instruction.NumberOperand(operand);
    if (!(number >= 0) || number != std::floor(number) || number > static_cast<float>(stack.size())) {
        Fail(std::string(OpCodeName(instruction.opcode)) + " needs " + FormatNumber(number) +
             " values but the stack holds " + std::to_string(stack.size()));
        return false;
    }
    count = static_cast<size_t>(number);
    return true;
}

bool VirtualMachine::PopSubstitutions(size_t count, std::vector<std::string>& out) {
    out.resize(count);
    for (size_t i = count; i-- > 0;) {
        out[i] = stack.back().ToString();
        stack.pop_back();
    }
    return true;
}

bool VirtualMachine::JumpToLabel(const std::string& label) {
    auto found = node->labels.find(label);
    if (found == node->labels.end()) {
        Fail("the node has no label '" + label + "'");
        return false;
    }
    if (found->second < 0 || static_cast<size_t>(found->second) > node->instructions.size()) {
        Fail("the label '" + label + "' points outside the node");
        return false;
    }
    pc = found->second;
    return true;
}

void VirtualMachine::FinishNode() {
    std::string finished = currentNode;
    storage.SetValue(VisitVariable(finished), static_cast<float>(VisitCount(finished) + 1));
    delegate.OnNodeComplete(finished);
}

void VirtualMachine::EnterNode(const std::string& target) {
    if (!program->GetNode(target)) {
        Fail("there is no node called '" + target + "' to jump to");
        return;
    }
    uint64_t before = generation;
    FinishNode();
    if (generation != before)
        return;
    SetNode(target);
}

void VirtualMachine::LineComplete() {
    if (state != State::WaitingForLine)
        return;
    state = State::Running;
    Continue();
}

void VirtualMachine::CommandComplete() {
    if (state != State::WaitingForCommand)
        return;
    state = State::Running;
    Continue();
}

bool VirtualMachine::SelectOption(int index) {
    if (state != State::WaitingForOptions || index < 0 ||
        static_cast<size_t>(index) >= offered.size())
        return false;
    stack.push_back(Value(offered[static_cast<size_t>(index)].label));
    offered.clear();
    state = State::Running;
    Continue();
    return true;
}

void VirtualMachine::Binary(OpCode op) {
    if (stack.size() < 2) {
        Fail(std::string(OpCodeName(op)) + " needs two values on the stack");
        return;
    }
    Value& a = stack[stack.size() - 2];
    const Value& b = stack.back();
    Value result;
    switch (op) {
    case OpCode::Equal:
        result = Value(a == b);
        break;
    case OpCode::NotEqual:
        result = Value(!(a == b));
        break;
    case OpCode::And:
    case OpCode::Or:
    case OpCode::Xor:
        if (!a.IsBool() || !b.IsBool()) {
            Fail(std::string(OpCodeName(op)) + " needs two bools");
            return;
        }
        result = Value(op == OpCode::And  ? a.AsBool() && b.AsBool()
                       : op == OpCode::Or ? a.AsBool() || b.AsBool()
                                          : a.AsBool() != b.AsBool());
        break;
    case OpCode::Add:
        if (a.IsString() && b.IsString()) {
            result = Value(a.AsString() + b.AsString());
            break;
        }
        [[fallthrough]];
    default: {
        if (!a.IsNumber() || !b.IsNumber()) {
            Fail(std::string(OpCodeName(op)) + " needs two numbers, not " +
                 TypeName(a.GetType()) + " and " + TypeName(b.GetType()));
            return;
        }
        float x = a.AsNumber(), y = b.AsNumber();
        switch (op) {
        case OpCode::Add: result = Value(x + y); break;
        case OpCode::Subtract: result = Value(x - y); break;
        case OpCode::Multiply: result = Value(x * y); break;
        case OpCode::Divide: result = Value(x / y); break;
        case OpCode::Modulo: result = Value(std::fmod(x, y)); break;
        case OpCode::Less: result = Value(x < y); break;
        case OpCode::Greater: result = Value(x > y); break;
        case OpCode::LessEqual: result = Value(x <= y); break;
        case OpCode::GreaterEqual: result = Value(x >= y); break;
        default: Fail("unknown operator"); return;
        }
    }
    }
    stack.pop_back();
    stack.back() = std::move(result);
}

void VirtualMachine::DeliverLine(const Instruction& instruction) {
    size_t count = 0;
    if (!PopCount(instruction, 1, count))
        return;
    std::vector<std::string> substitutions;
    PopSubstitutions(count, substitutions);
    ++pc;
    state = State::WaitingForLine;
    std::string id = instruction.TextOperand(0);
    node = nullptr;
    delegate.OnLine(id, std::move(substitutions));
}

void VirtualMachine::DeliverCommand(const Instruction& instruction) {
    size_t count = 0;
    if (!PopCount(instruction, 1, count))
        return;
    std::vector<std::string> substitutions;
    PopSubstitutions(count, substitutions);
    std::string text = SubstituteCommand(instruction.TextOperand(0), substitutions);
    ++pc;
    state = State::WaitingForCommand;
    uint64_t before = generation;
    node = nullptr;
    CommandResult result = delegate.OnCommand(text);
    if (generation == before && state == State::WaitingForCommand &&
        result == CommandResult::Continue)
        state = State::Running;
}

void VirtualMachine::Execute(const Instruction& instruction) {
    switch (instruction.opcode) {
    case OpCode::JumpTo:
        JumpToLabel(instruction.TextOperand(0));
        return;
    case OpCode::PeekAndJump:
        if (stack.empty() || !stack.back().IsString()) {
            Fail("PeekAndJump needs a label name on the stack");
            return;
        }
        JumpToLabel(stack.back().AsString());
        return;
    case OpCode::RunLine:
    case OpCode::RunCommand:
        if (instruction.NumberOperand(1) != 0) {
            ++pc;
            return;
        }
        [[fallthrough]];
    case OpCode::DeliverLine:
    case OpCode::DeliverCommand:
        if (instruction.opcode == OpCode::RunLine || instruction.opcode == OpCode::DeliverLine)
            DeliverLine(instruction);
        else
            DeliverCommand(instruction);
        return;
    case OpCode::AddOption: {
        size_t count = 0;
        if (!PopCount(instruction, 2, count))
            return;
        PendingOption option;
        option.lineID = instruction.TextOperand(0);
        option.label = instruction.TextOperand(1);
        PopSubstitutions(count, option.substitutions);
        if (instruction.BoolOperand(3)) {
            Value condition;
            if (!Pop(condition))
                return;
            option.available = condition.ToBool();
        }
        options.push_back(std::move(option));
        ++pc;
        return;
    }
    case OpCode::ShowOptions: {
        if (options.empty()) {
            Fail("ShowOptions with no options added");
            return;
        }
        offered = std::move(options);
        options.clear();
        ++pc;
        state = State::WaitingForOptions;
        node = nullptr;
        std::vector<PendingOption> copy = offered;
        delegate.OnOptions(copy);
        return;
    }
    case OpCode::PushString:
        stack.emplace_back(instruction.TextOperand(0));
        ++pc;
        return;
    case OpCode::PushNumber:
        stack.emplace_back(instruction.NumberOperand(0));
        ++pc;
        return;
    case OpCode::PushBool:
        stack.emplace_back(instruction.BoolOperand(0));
        ++pc;
        return;
    case OpCode::JumpIfFalse: {
        Value condition;
        if (!Pop(condition))
            return;
        if (!condition.ToBool())
            JumpToLabel(instruction.TextOperand(0));
        else
            ++pc;
        return;
    }
    case OpCode::Pop: {
        Value discarded;
        if (Pop(discarded))
            ++pc;
        return;
    }
    case OpCode::CallFunction: {
        const std::string& name = instruction.TextOperand(0);
        size_t count = 0;
        if (!PopCount(instruction, 1, count))
            return;
        const FunctionInfo* function = library.Find(name);
        if (!function || !function->implementation) {
            Fail("no function called '" + name + "' is bound");
            return;
        }
        if (function->parameters.size() != count) {
            Fail(name + " takes " + std::to_string(function->parameters.size()) +
                 " argument(s), not " + std::to_string(count));
            return;
        }
        arguments.assign(std::make_move_iterator(stack.end() - static_cast<long>(count)),
                         std::make_move_iterator(stack.end()));
        stack.resize(stack.size() - count);
        for (size_t i = 0; i < count; ++i) {
            Type wanted = function->parameters[i];
            if (wanted == Type::Number && !arguments[i].IsNumber())
                arguments[i] = Value(arguments[i].ToNumber());
            else if (wanted == Type::String && !arguments[i].IsString())
                arguments[i] = Value(arguments[i].ToString());
            else if (wanted == Type::Bool && !arguments[i].IsBool())
                arguments[i] = Value(arguments[i].ToBool());
        }
        uint64_t before = generation;
        Value result = function->implementation(arguments);
        if (generation != before)
            return;
        stack.push_back(std::move(result));
        ++pc;
        return;
    }
    case OpCode::PushVariable: {
        const std::string& name = instruction.TextOperand(0);
        auto typeIt = program->variableTypes.find(name);
        Type type = typeIt == program->variableTypes.end() ? Type::Any : typeIt->second;
        bool found = false;
        Value value;
        switch (type) {
        case Type::Number: {
            float number = 0;
            found = storage.TryGetValue(name, number);
            value = Value(number);
            break;
        }
        case Type::String: {
            std::string text;
            found = storage.TryGetValue(name, text);
            value = Value(std::move(text));
            break;
        }
        case Type::Bool: {
            bool flag = false;
            found = storage.TryGetValue(name, flag);
            value = Value(flag);
            break;
        }
        case Type::Any:
            found = storage.TryGetValue(name, value);
            break;
        }
        if (!found) {
            auto initial = program->initialValues.find(name);
            if (initial == program->initialValues.end()) {
                Fail("the variable " + name + " has no value");
                return;
            }
            value = initial->second;
        }
        stack.push_back(std::move(value));
        ++pc;
        return;
    }
    case OpCode::StoreVariable: {
        Value value;
        if (!Pop(value))
            return;
        const std::string& name = instruction.TextOperand(0);
        if (value.IsNumber())
            storage.SetValue(name, value.AsNumber());
        else if (value.IsBool())
            storage.SetValue(name, value.AsBool());
        else
            storage.SetValue(name, value.AsString());
        ++pc;
        return;
    }
    case OpCode::Stop: {
        uint64_t before = generation;
        FinishNode();
        if (generation != before)
            return;
        Stop();
        delegate.OnDialogueComplete();
        return;
    }
    case OpCode::RunNode:
        EnterNode(instruction.TextOperand(0));
        return;
    case OpCode::RunNodeFromStack: {
        Value target;
        if (!Pop(target))
            return;
        if (!target.IsString()) {
            Fail("a jump needs a node name, not a " + std::string(TypeName(target.GetType())));
            return;
        }
        EnterNode(target.AsString());
        return;
    }
    case OpCode::Negate:
    case OpCode::Not: {
        if (stack.empty()) {
            Fail("the value stack is empty");
            return;
        }
        Value& top = stack.back();
        if (instruction.opcode == OpCode::Negate) {
            if (!top.IsNumber()) {
                Fail("Negate needs a number");
                return;
            }
            top = Value(-top.AsNumber());
        } else {
            if (!top.IsBool()) {
                Fail("Not needs a bool");
                return;
            }
            top = Value(!top.AsBool());
        }
        ++pc;
        return;
    }
    default: {
        uint64_t before = generation;
        Binary(instruction.opcode);
        if (generation == before)
            ++pc;
        return;
    }
    }
}

} // namespace corvane::script
