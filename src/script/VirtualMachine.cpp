/*
 * Runs a compiled dialogue as a stack machine and hands its lines, options and commands to a host
 * delegate. SetNode chooses the start, then Continue feeds instructions to Execute until one
 * leaves the Running state; LineComplete, CommandComplete and SelectOption answer the matching
 * wait and continue. Values, saliency candidates and options pass between instructions in member
 * lists. Delegate calls and script functions may stop or restart the run, so Stop and SetNode
 * raise a generation counter, which code compares around such calls before touching the position
 * or stack. Errors go through Fail, which ends the run.
 */
#include "script/VirtualMachine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace corvane::script {

namespace {

/// Fills the "{n}" markers of a command text into `out`; "\{", "\}" and "\\" stand for themselves.
void SubstituteCommand(const std::string& text, const std::vector<std::string>& values,
                       std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // The escaped character is copied and stepped over, so it cannot open a marker: "\{0}"
        // comes out as "{0}". A backslash before any other character is kept.
        if (c == '\\' && i + 1 < text.size() &&
            (text[i + 1] == '{' || text[i + 1] == '}' || text[i + 1] == '\\')) {
            out += text[++i];
            continue;
        }
        if (c == '{') {
            size_t close = text.find('}', i);
            if (close != std::string::npos) {
                size_t index = 0;
                // An empty "{}" is no marker and stays in the text.
                bool digits = close > i + 1;
                for (size_t k = i + 1; k < close && digits; ++k) {
                    // Checking the index before it grows keeps it near a million at most, so a
                    // long run of digits cannot overflow it.
                    if (!std::isdigit(static_cast<unsigned char>(text[k])) || index > 100000)
                        digits = false;
                    else
                        index = index * 10 + static_cast<size_t>(text[k] - '0');
                }
                // With two values, "{1}" becomes the second one and "{2}" stays as written. The
                // scan resumes after the closing brace, so braces inside an inserted value are not
                // expanded again.
                if (digits && index < values.size()) {
                    out += values[index];
                    i = close;
                    continue;
                }
            }
        }
        out += c;
    }
}

} // namespace

// Names must match exactly, including case. For an unknown name the caller's strategy is left as
// it was.
bool ParseSaliencyStrategy(const std::string& name, SaliencyStrategy& out) {
    static const std::pair<const char*, SaliencyStrategy> names[] = {
        {"first", SaliencyStrategy::First},
        {"best", SaliencyStrategy::Best},
        {"best_least_recently_seen", SaliencyStrategy::BestLeastRecentlySeen},
        {"random_best_least_recently_seen", SaliencyStrategy::RandomBestLeastRecentlySeen},
    };
    for (const auto& [text, value] : names)
        if (name == text) {
            out = value;
            return true;
        }
    return false;
}

// Reads the count from the host's storage. A missing or non-finite count gives 0, since converting
// NaN or infinity to int is undefined; a fraction is cut off.
int VirtualMachine::VisitCount(const std::string& name) {
    float count = 0;
    if (!storage.TryGetValue(VisitVariable(name), count) || !std::isfinite(count))
        return 0;
    return static_cast<int>(count);
}

// The run is stopped before the old program is let go, because the current node pointer points
// into it.
void VirtualMachine::SetProgram(std::shared_ptr<Program> newProgram) {
    Stop();
    program = std::move(newProgram);
}

// Ends the run without telling the host; callers that want to report it do so afterwards. The
// current node name, the instruction index and the pending return frames survive. Raising the
// generation tells code further up the call stack that its run is over.
void VirtualMachine::Stop() {
    ++generation;
    state = State::Stopped;
    node = nullptr;
    stack.clear();
    RetireOptions(options);
    RetireOptions(offered);
    candidates.clear();
    returnStack.clear();
}

// Ends the run with an error such as "intro.txt:12: node Start, instruction 3: the value stack is
// empty". After calling this, a method must return without moving the position or using the stack.
void VirtualMachine::Fail(const std::string& message) {
    std::string where;
    if (currentNode.empty()) {
        where = "no node";
    } else {
        // Name the script's file and line, as compile errors do, then the node and instruction.
        const Node* failing = program ? program->GetNode(currentNode) : nullptr;
        if (failing && !failing->file.empty()) {
            int line = failing->lineNumber;
            // The index may lie outside the node, and an instruction may carry no line; in both
            // cases the node's own line is reported.
            if (pc >= 0 && static_cast<size_t>(pc) < failing->instructions.size() &&
                failing->instructions[static_cast<size_t>(pc)].line > 0)
                line = failing->instructions[static_cast<size_t>(pc)].line;
            where = failing->file + ":" + std::to_string(line) + ": ";
        }
        where += "node " + currentNode + ", instruction " + std::to_string(pc);
    }
    // The run is already stopped when the host hears of the error, so a new run started from
    // OnError is not undone here.
    Stop();
    delegate.OnError(where + ": " + message);
}

// A value node carries the smart variable tag. EvaluateNode computes it in place; it may not be
// entered as dialogue.
static bool IsValueNode(const Node& node) {
    for (const std::string& tag : node.tags)
        if (tag == SMART_VARIABLE_TAG)
            return true;
    return false;
}

// Tells whether a node exists and is dialogue, and fails the run if not. The purpose text ends the
// message for a missing node, as in "there is no node called 'Shop' to detour to".
bool VirtualMachine::CanRun(const std::string& name, const char* purpose) {
    const Node* found = program ? program->GetNode(name) : nullptr;
    if (found && !IsValueNode(*found))
        return true;
    Fail(found ? "'" + name + "' computes a value (a smart variable or a condition) and cannot " +
                     "run as dialogue"
               : "there is no node called '" + name + "'" + purpose);
    return false;
}

// Starts a new run at a node, replacing any current one. It announces the node but executes
// nothing; the instructions wait for Continue, or for the loop already running when a jump leads
// here.
bool VirtualMachine::SetNode(const std::string& name) {
    const Node* found = program ? program->GetNode(name) : nullptr;
    if (!found || IsValueNode(*found)) {
        // The position is set to the requested node first, so that the error raised by CanRun
        // names that node instead of an earlier one.
        currentNode = name;
        pc = 0;
        CanRun(name, "");
        return false;
    }
    // Marks the previous run as replaced, so that a host call still in progress does not let its
    // caller write into the new one.
    ++generation;
    stack.clear();
    RetireOptions(options);
    RetireOptions(offered);
    candidates.clear();
    // Frames given to SetReturnStack while stopped take effect here. Clearing the source keeps
    // them from being applied to a later start too.
    returnStack = std::move(pendingReturns);
    pendingReturns.clear();
    return BeginNode(name, 0);
}

// While stopped, the frames are set aside, because SetNode would overwrite the live return stack
// on starting. During a run they replace it at once.
void VirtualMachine::SetReturnStack(std::vector<ReturnFrame> frames) {
    if (state == State::Stopped)
        pendingReturns = std::move(frames);
    else
        returnStack = std::move(frames);
}

// Makes a node current at a given instruction and announces it. Starts, detours and returns from
// detours come through here, so a resumed node is announced again. Returns false when the run has
// ended.
bool VirtualMachine::BeginNode(const std::string& name, int at) {
    currentNode = name;
    pc = at;
    // Makes Continue look the node up again, since the host may change the program during the
    // announcement.
    node = nullptr;
    state = State::Running;
    uint64_t before = generation;
    delegate.OnNodeStart(name);
    // The host has stopped or redirected the dialogue from inside OnNodeStart. Its position
    // stands, and the answer tells whether a run is still alive.
    if (generation != before)
        return state != State::Stopped;
    if (!program->GetNode(name)) {
        Fail("the node '" + name + "' was removed while it started");
        return false;
    }
    return true;
}

// Executes instructions until the state is no longer Running. A nested call returns at once: when
// the host calls LineComplete inside OnLine, just the state changes, and the outer loop goes on.
// This keeps the call stack flat however many lines are answered that way.
void VirtualMachine::Continue() {
    if (inLoop || state != State::Running)
        return;
    inLoop = true;
    // Resets the flag on every way out, including an exception thrown by the host's storage or
    // functions; a flag left set would turn later calls into no-ops.
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{inLoop};
    // Counts the instructions of this call. Waits answered from inside the host's callbacks do not
    // restart the count.
    uint64_t steps = 0;
    while (state == State::Running) {
        // The node is looked up again only when it could have gone: after a node change, or
        // when the host added or removed nodes meanwhile.
        if (!node || program->nodes.size() != nodeCount) {
            node = program ? program->GetNode(currentNode) : nullptr;
            if (!node) {
                Fail("there is no node called '" + currentNode + "'");
                return;
            }
            nodeCount = program->nodes.size();
        }
        // An index equal to the instruction count is valid and means the end of the node; a label
        // may point there too.
        if (pc < 0 || static_cast<size_t>(pc) >= node->instructions.size()) {
            if (pc < 0) {
                Fail("instruction index out of range");
                return;
            }
            // Running off the end of a node is its implicit return.
            ReturnFromNode();
            continue;
        }
        // A limit of 0 means no limit. With a limit of 1000, the 1001st instruction fails before
        // it is executed.
        if (instructionLimit && ++steps > instructionLimit) {
            Fail("ran " + std::to_string(instructionLimit) +
                 " instructions without reaching a line, options or a command");
            return;
        }
        ++executed;
        Execute(node->instructions[static_cast<size_t>(pc)]);
    }
}

// Moves the top value out. On an empty stack the run has already failed when this returns false,
// so the caller has to leave at once.
bool VirtualMachine::Pop(Value& out) {
    if (stack.empty()) {
        Fail("the value stack is empty");
        return false;
    }
    out = std::move(stack.back());
    stack.pop_back();
    return true;
}

// Reads and checks a count operand; the values themselves stay on the stack for the caller to
// take. With three values on the stack, 2 is accepted, while 4, 2.5, a negative number and NaN
// fail the run.
bool VirtualMachine::PopCount(const Instruction& instruction, size_t operand, size_t& count) {
    // The negated comparison also catches NaN, for which every ordering test is false.
    float number = instruction.NumberOperand(operand);
    // In range first, so that the conversion below is defined; whole when it converts back.
    if (!(number >= 0) || number > static_cast<float>(stack.size()) ||
        static_cast<float>(static_cast<size_t>(number)) != number) {
        Fail(std::string(OpCodeName(instruction.opcode)) + " needs " + FormatNumber(number) +
             " values but the stack holds " + std::to_string(stack.size()));
        return false;
    }
    count = static_cast<size_t>(number);
    return true;
}

// Takes the top values off the stack as texts. The count must have passed PopCount, since the
// stack is not checked here.
bool VirtualMachine::PopSubstitutions(size_t count, std::vector<std::string>& out) {
    out.resize(count);
    // The last value pushed is on top, so the list is filled from the back: pushing "a" and then
    // "b" gives "a", "b".
    for (size_t i = count; i-- > 0;) {
        stack.back().WriteText(out[i]);
        stack.pop_back();
    }
    return true;
}

// Moves the position to a label of the current node. The label may be a text on the value stack,
// so each message is built before Fail clears that stack.
bool VirtualMachine::JumpToLabel(const std::string& label) {
    auto found = node->labels.find(label);
    if (found == node->labels.end()) {
        Fail("the node has no label '" + label + "'");
        return false;
    }
    // A label equal to the instruction count is allowed and leads to the implicit return.
    if (found->second < 0 || static_cast<size_t>(found->second) > node->instructions.size()) {
        Fail("the label '" + label + "' points outside the node");
        return false;
    }
    pc = found->second;
    return true;
}

// Completes the current node: raises its tracking variable, if it has one, then tells the host,
// which therefore sees the new count. The return stack and position are left to the caller.
void VirtualMachine::FinishNode() {
    // Copied, because the host may start another node during the notification and so change the
    // current name.
    std::string finished = currentNode;
    if (const Node* exited = program ? program->GetNode(finished) : nullptr) {
        auto tracking = exited->headers.find(headers::TRACKING_VARIABLE);
        if (tracking != exited->headers.end()) {
            float count = 0;
            // A count that is missing, NaN or infinite starts again from 0, so this visit makes it
            // 1.
            if (!storage.TryGetValue(tracking->second, count) || !std::isfinite(count))
                count = 0;
            storage.SetValue(tracking->second, count + 1);
        }
    }
    delegate.OnNodeComplete(finished);
}

// Completes the current node and then each node waiting on a detour, innermost first. If A
// detoured to B and B jumps away, B completes before A. False means that the host stopped or
// redirected the run on the way, and the caller must not go on.
bool VirtualMachine::ExitEveryNode() {
    uint64_t before = generation;
    FinishNode();
    while (generation == before && !returnStack.empty()) {
        currentNode = std::move(returnStack.back().node);
        returnStack.pop_back();
        FinishNode();
    }
    return generation == before;
}

// A jump abandons pending detours. The target is checked first, so that a bad name fails before
// any node is counted or reported as complete.
void VirtualMachine::EnterNode(const std::string& target) {
    if (!CanRun(target, " to jump to"))
        return;
    if (!ExitEveryNode())
        return;
    SetNode(target);
}

// Enters a node and comes back afterwards. The current node is not completed here; that happens
// when it ends itself or a jump or stop leaves it.
void VirtualMachine::Detour(const std::string& target) {
    if (!CanRun(target, " to detour to"))
        return;
    if (returnStack.size() >= MAX_DETOUR_DEPTH) {
        Fail("detours are nested more than " + std::to_string(MAX_DETOUR_DEPTH) + " deep");
        return;
    }
    // The saved index is the instruction after the detour; saving the detour itself would run it
    // again on return.
    returnStack.push_back({currentNode, pc + 1});
    BeginNode(target, 0);
}

// Ends the current node and resumes the one that detoured to it, or ends the dialogue when there
// is none.
void VirtualMachine::ReturnFromNode() {
    uint64_t before = generation;
    FinishNode();
    if (generation != before)
        return;
    if (returnStack.empty()) {
        // Stopped before the host is told, so that it can start a new run from inside the
        // notification.
        Stop();
        delegate.OnDialogueComplete();
        return;
    }
    // Taken off the stack before the node is announced, since the host may replace the return
    // stack during that call.
    ReturnFrame frame = std::move(returnStack.back());
    returnStack.pop_back();
    BeginNode(frame.node, frame.pc);
}

// A false return means that the evaluation failed or the run was replaced, not that the condition
// is false; the condition's result is in the output.
bool VirtualMachine::EvaluateCondition(const std::string& name, bool& out) {
    Value value;
    if (!EvaluateNode(name, "condition node", value))
        return false;
    out = value.ToBool();
    return true;
}

// Asking for a name that is no smart variable is answered with a quiet false. A failure while
// computing a real one ends the run, as any other error does.
bool VirtualMachine::GetSmartVariable(const std::string& name, Value& out) {
    const Node* found = program ? program->GetNode(name) : nullptr;
    if (!found || name.empty() || name[0] != '$' || !IsValueNode(*found))
        return false;
    return EvaluateNode(name, "smart variable", out);
}

// Computes a value node in a loop of its own, in the middle of another instruction or a host call.
// It borrows the current position, so that jumps and error messages refer to the value node, and
// works on top of the shared stack, where the node must leave exactly one value.
bool VirtualMachine::EvaluateNode(const std::string& name, const char* kind, Value& out) {
    const Node* condition = program ? program->GetNode(name) : nullptr;
    if (!condition) {
        Fail(std::string("there is no ") + kind + " called '" + name + "'");
        return false;
    }
    // A condition may ask has_any_content about a group whose conditions ask again.
    if (evaluating >= MAX_CONDITION_DEPTH) {
        Fail("node-group conditions ask about each other more than " +
             std::to_string(MAX_CONDITION_DEPTH) + " deep (" + name + ")");
        return false;
    }
    ++evaluating;
    // Lowers the depth on every way out, also when a function throws.
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{evaluating};
    // The saved position is put back on success alone. After a failure or a restart it belongs to
    // a run that has ended.
    std::string savedNode = currentNode;
    Node* savedPointer = node;
    int savedPc = pc;
    size_t depth = stack.size();
    uint64_t before = generation;
    currentNode = name;
    node = const_cast<Node*>(condition);
    pc = 0;
    while (generation == before && pc >= 0 &&
           static_cast<size_t>(pc) < condition->instructions.size()) {
        const Instruction& instruction = condition->instructions[static_cast<size_t>(pc)];
        // Value nodes may jump, compute, read variables and call functions. Instructions that
        // reach the player, store variables, change nodes or gather options and candidates are
        // refused, as they would disturb the dialogue around the evaluation.
        switch (instruction.opcode) {
        case OpCode::RunLine:
        case OpCode::DeliverLine:
        case OpCode::RunCommand:
        case OpCode::DeliverCommand:
        case OpCode::AddOption:
        case OpCode::ShowOptions:
        case OpCode::StoreVariable:
        case OpCode::Stop:
        case OpCode::RunNode:
        case OpCode::RunNodeFromStack:
        case OpCode::DetourToNode:
        case OpCode::DetourToNodeFromStack:
        case OpCode::Return:
        case OpCode::AddSaliencyCandidate:
        case OpCode::AddSaliencyCandidateFromNode:
        case OpCode::SelectSaliencyCandidate:
            Fail(std::string("a ") + kind + " cannot run " + OpCodeName(instruction.opcode));
            return false;
        case OpCode::JumpTo:
        case OpCode::PeekAndJump:
        case OpCode::PushString:
        case OpCode::PushNumber:
        case OpCode::PushBool:
        case OpCode::JumpIfFalse:
        case OpCode::Pop:
        case OpCode::CallFunction:
        case OpCode::PushVariable:
        case OpCode::Add:
        case OpCode::Subtract:
        case OpCode::Multiply:
        case OpCode::Divide:
        case OpCode::Modulo:
        case OpCode::Negate:
        case OpCode::Not:
        case OpCode::Equal:
        case OpCode::NotEqual:
        case OpCode::Less:
        case OpCode::Greater:
        case OpCode::LessEqual:
        case OpCode::GreaterEqual:
        case OpCode::And:
        case OpCode::Or:
        case OpCode::Xor:
            break;
        }
        ++executed;
        Execute(instruction);
    }
    // The run was stopped or replaced during an instruction, so neither the stack nor the position
    // is the one saved above.
    if (generation != before)
        return false;
    // Values already on the stack belong to the surrounding dialogue. With two there at the start,
    // exactly three must be there now.
    if (stack.size() != depth + 1) {
        Fail(std::string("the ") + kind + " '" + name + "' left no single value");
        return false;
    }
    out = std::move(stack.back());
    stack.pop_back();
    currentNode = std::move(savedNode);
    node = savedPointer;
    pc = savedPc;
    return true;
}

// Builds the saliency candidate for one member of a node group. It is eligible when all its
// conditions hold, or when it has none. The label is left for the caller to set.
bool VirtualMachine::MemberCandidate(const std::string& member, Candidate& out) {
    const Node* found = program->GetNode(member);
    if (!found) {
        Fail("the node group has no member called '" + member + "'");
        return false;
    }
    out.contentID = member;
    out.eligible = true;
    auto complexity = found->headers.find(headers::SALIENCY_COMPLEXITY);
    // A missing or unreadable complexity counts as 0.
    out.complexity = complexity == found->headers.end() ? 0 : std::atoi(complexity->second.c_str());
    auto conditions = found->headers.find(headers::SALIENCY_VARIABLES);
    if (conditions == found->headers.end())
        return true;
    // Copied: evaluating may call host functions, which may change the program.
    std::string list = conditions->second;
    size_t start = 0;
    // Walks the names between semicolons and skips empty ones: "a;;b" evaluates a and b. Moving
    // past the separator puts the start beyond the size after the last name, which ends the loop.
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start) {
            bool passed = false;
            if (!EvaluateCondition(list.substr(start, end - start), passed))
                return false;
            // The remaining conditions are evaluated even after one has failed to hold.
            out.eligible = out.eligible && passed;
        }
        start = end + 1;
    }
    return true;
}

// Returns the index of the chosen candidate, or -1 when none is eligible. The least-recently-seen
// strategies prefer the fewest views and use complexity to break ties; Best looks at complexity
// alone. Recording is optional, so that a mere question does not count as a view.
int VirtualMachine::ChooseCandidate(const std::vector<Candidate>& offered, bool record) {
    // A stored count of 1.5 is taken as 1, and a missing or non-finite one as 0.
    auto views = [&](const Candidate& candidate) {
        float count = 0;
        if (!storage.TryGetValue(ViewCountVariable(candidate.contentID), count) ||
            !std::isfinite(count))
            return 0.0f;
        return std::trunc(count);
    };
    bool leastSeen = strategy == SaliencyStrategy::BestLeastRecentlySeen ||
                     strategy == SaliencyStrategy::RandomBestLeastRecentlySeen;
    std::vector<size_t> best;
    float fewest = 0;
    int highest = 0;
    for (size_t i = 0; i < offered.size(); ++i) {
        const Candidate& candidate = offered[i];
        if (!candidate.eligible)
            continue;
        if (strategy == SaliencyStrategy::First)
            return static_cast<int>(i);
        float seen = leastSeen ? views(candidate) : 0.0f;
        // Take A with one view and complexity 5, and B with none and complexity 2. A is kept
        // first, then B replaces it for having fewer views, despite its lower complexity.
        bool better =
            best.empty() || seen < fewest || (seen == fewest && candidate.complexity > highest);
        if (better) {
            best.assign(1, i);
            fewest = seen;
            highest = candidate.complexity;
        } else if (seen == fewest && candidate.complexity == highest) {
            // Full ties are gathered in the order offered, so the front one is the earliest.
            best.push_back(i);
        }
    }
    if (best.empty())
        return -1;
    size_t chosen = best.front();
    // A random number is drawn for a real tie alone, so clear choices do not advance the
    // generator.
    if (strategy == SaliencyStrategy::RandomBestLeastRecentlySeen && best.size() > 1)
        chosen = best[std::uniform_int_distribution<size_t>(0, best.size() - 1)(saliencyRandom)];
    // Every candidate in the tied list has the same view count, so this is right for whichever was
    // drawn.
    if (record && leastSeen)
        storage.SetValue(ViewCountVariable(offered[chosen].contentID), fewest + 1);
    return static_cast<int>(chosen);
}

// Tells whether entering a node would find something to run. A plain node does by existing; a node
// group needs an eligible member under the current strategy. A failing condition ends the run and
// gives false.
bool VirtualMachine::HasAnyContent(const std::string& name) {
    const Node* found = program ? program->GetNode(name) : nullptr;
    if (!found)
        return false;
    if (!found->headers.count(headers::NODE_GROUP_HUB))
        return true;
    // The names are collected before any condition runs, because a condition may call host
    // functions that change the program and the instructions being walked.
    std::vector<std::string> members;
    for (const Instruction& instruction : found->instructions)
        if (instruction.opcode == OpCode::AddSaliencyCandidateFromNode)
            members.push_back(instruction.TextOperand(0));
    std::vector<Candidate> offered;
    for (const std::string& member : members) {
        Candidate candidate;
        if (!MemberCandidate(member, candidate))
            return false;
        offered.push_back(std::move(candidate));
    }
    return ChooseCandidate(offered, false) >= 0;
}

// Ignored unless a line is being waited for, so a late or repeated call cannot skip ahead.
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

// Answers the offered options by index, or with NO_OPTION. A call at the wrong time or an index
// out of range returns false and changes nothing, so the host may ask again.
bool VirtualMachine::SelectOption(int index) {
    if (state != State::WaitingForOptions ||
        (index != NO_OPTION && (index < 0 || static_cast<size_t>(index) >= offered.size())))
        return false;
    // No choice: the jump into the chosen body lands where the bodies join instead.
    stack.push_back(
        Value(index == NO_OPTION ? noOptionLabel : offered[static_cast<size_t>(index)].label));
    // Done after the label was copied to the stack, because retiring moves the options away.
    RetireOptions(offered);
    state = State::Running;
    Continue();
    return true;
}

// Points at the top two values without removing them: a is the left operand, pushed first, and b
// the right one. The pointers hold until the stack changes.
bool VirtualMachine::Operands(const char* name, Value*& a, Value*& b) {
    if (stack.size() < 2) {
        Fail(std::string(name) + " needs two values on the stack");
        return false;
    }
    a = &stack[stack.size() - 2];
    b = &stack.back();
    return true;
}

// Operators convert nothing, unlike function arguments: the text "2" is refused here, not read as
// 2.
bool VirtualMachine::Numbers(const char* name, float& x, float& y) {
    Value *a = nullptr, *b = nullptr;
    if (!Operands(name, a, b))
        return false;
    if (!a->IsNumber() || !b->IsNumber()) {
        Fail(std::string(name) + " needs two numbers, not " + TypeName(a->GetType()) + " and " +
             TypeName(b->GetType()));
        return false;
    }
    x = a->AsNumber();
    y = b->AsNumber();
    return true;
}

bool VirtualMachine::Bools(const char* name, bool& x, bool& y) {
    Value *a = nullptr, *b = nullptr;
    if (!Operands(name, a, b))
        return false;
    if (!a->IsBool() || !b->IsBool()) {
        Fail(std::string(name) + " needs two bools");
        return false;
    }
    x = a->AsBool();
    y = b->AsBool();
    return true;
}

// Drops the right operand, writes the result over the left one and moves on. The result comes by
// value, so it is complete before the operands it was computed from are gone. For 7 and 2,
// Subtract leaves a single 5.
void VirtualMachine::ReplaceOperands(Value result) {
    stack.pop_back();
    stack.back() = std::move(result);
    ++pc;
}

void VirtualMachine::DeliverLine(const Instruction& instruction) {
    size_t count = 0;
    if (!PopCount(instruction, 1, count))
        return;
    PopSubstitutions(count, lineValues);
    // The position and state are settled before the host is called, so that it can answer with
    // LineComplete from inside OnLine.
    ++pc;
    state = State::WaitingForLine;
    // Shares the ID's text: the host may change the node (and this instruction) meanwhile.
    Operand id = instruction.operands.empty() ? Operand() : instruction.operands[0];
    delegate.OnLine(id.Text(), lineValues);
}

void VirtualMachine::DeliverCommand(const Instruction& instruction) {
    size_t count = 0;
    if (!PopCount(instruction, 1, count))
        return;
    PopSubstitutions(count, lineValues);
    // Written into the storage of the command before; a command run from inside the host's
    // call finds that storage taken and makes its own.
    std::string text;
    text.swap(commandText);
    SubstituteCommand(instruction.TextOperand(0), lineValues, text);
    ++pc;
    state = State::WaitingForCommand;
    uint64_t before = generation;
    CommandResult result = delegate.OnCommand(text);
    // Gives the storage back, so that the next command can reuse it.
    commandText.swap(text);
    // The state is changed for the same run and an unanswered wait alone; otherwise a host that
    // stopped the dialogue inside OnCommand would see it revived. Any other result leaves the
    // machine waiting for CommandComplete.
    if (generation == before && state == State::WaitingForCommand &&
        result == CommandResult::Continue)
        state = State::Running;
}

// Performs one instruction. Each case moves the position itself, by a step, a jump or a node
// change, or fails the run; Continue and EvaluateNode do not advance it.
void VirtualMachine::Execute(const Instruction& instruction) {
    // One case per opcode and no default, so that a new opcode without a case is a warning.
    switch (instruction.opcode) {
    case OpCode::JumpTo:
        JumpToLabel(instruction.TextOperand(0));
        return;
    // The label stays on the stack after the jump; a separate Pop instruction has to remove it.
    case OpCode::PeekAndJump:
        if (stack.empty() || !stack.back().IsString()) {
            Fail("PeekAndJump needs a label name on the stack");
            return;
        }
        JumpToLabel(stack.back().AsString());
        return;
    case OpCode::RunLine:
        // With inline values this only marks where the line starts; DeliverLine delivers it.
        if (instruction.NumberOperand(1) != 0)
            ++pc;
        else
            DeliverLine(instruction);
        return;
    case OpCode::DeliverLine:
        DeliverLine(instruction);
        return;
    case OpCode::RunCommand:
        if (instruction.NumberOperand(1) != 0)
            ++pc;
        else
            DeliverCommand(instruction);
        return;
    case OpCode::DeliverCommand:
        DeliverCommand(instruction);
        return;
    case OpCode::AddOption:
        AddOption(instruction);
        return;
    case OpCode::ShowOptions:
        // Kept for SelectOption, which pushes this label when nothing is chosen.
        noOptionLabel = instruction.TextOperand(0);
        ShowOptions();
        return;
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
    // The condition is taken off the stack on both paths, and may be of any kind: 0, an empty text
    // and "false" also jump.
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
    case OpCode::CallFunction:
        CallFunction(instruction);
        return;
    case OpCode::PushVariable:
        PushVariable(instruction.TextOperand(0));
        return;
    case OpCode::StoreVariable: {
        Value value;
        if (!Pop(value))
            return;
        const std::string& name = instruction.TextOperand(0);
        // The storage has one setter for each kind, so the held kind decides which is called.
        if (value.IsNumber())
            storage.SetValue(name, value.AsNumber());
        else if (value.IsBool())
            storage.SetValue(name, value.AsBool());
        else
            storage.SetValue(name, value.AsString());
        ++pc;
        return;
    }
    case OpCode::Stop:
        // Nodes waiting on detours are completed too, before the dialogue is reported as over.
        if (!ExitEveryNode())
            return;
        Stop();
        delegate.OnDialogueComplete();
        return;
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
    case OpCode::DetourToNode:
        Detour(instruction.TextOperand(0));
        return;
    case OpCode::DetourToNodeFromStack: {
        Value target;
        if (!Pop(target))
            return;
        if (!target.IsString()) {
            Fail("a detour needs a node name, not a " + std::string(TypeName(target.GetType())));
            return;
        }
        Detour(target.AsString());
        return;
    }
    case OpCode::Return:
        ReturnFromNode();
        return;
    case OpCode::AddSaliencyCandidate: {
        Value condition;
        if (!Pop(condition))
            return;
        // Candidates whose condition is false are added as well; ChooseCandidate passes over them.
        candidates.push_back({instruction.TextOperand(0),
                              static_cast<int>(instruction.NumberOperand(1)), condition.ToBool(),
                              instruction.TextOperand(2)});
        ++pc;
        return;
    }
    case OpCode::AddSaliencyCandidateFromNode: {
        Candidate candidate;
        uint64_t before = generation;
        // Conditions can call functions that restart the dialogue, and this candidate must not end
        // up in the new run's list.
        if (!MemberCandidate(instruction.TextOperand(0), candidate) || generation != before)
            return;
        candidate.label = instruction.TextOperand(1);
        candidates.push_back(std::move(candidate));
        ++pc;
        return;
    }
    // Leaves true on top of the chosen label, or a lone false when nothing was eligible. The
    // boolean has to be taken off first, as it tells whether a label lies beneath.
    case OpCode::SelectSaliencyCandidate: {
        int chosen = ChooseCandidate(candidates, true);
        if (chosen < 0) {
            stack.emplace_back(false);
        } else {
            stack.emplace_back(candidates[static_cast<size_t>(chosen)].label);
            stack.emplace_back(true);
        }
        // The next group must start with an empty list.
        candidates.clear();
        ++pc;
        return;
    }
    case OpCode::Negate:
        if (stack.empty() || !stack.back().IsNumber()) {
            Fail(stack.empty() ? "the value stack is empty" : "Negate needs a number");
            return;
        }
        stack.back() = Value(-stack.back().AsNumber());
        ++pc;
        return;
    case OpCode::Not:
        if (stack.empty() || !stack.back().IsBool()) {
            Fail(stack.empty() ? "the value stack is empty" : "Not needs a bool");
            return;
        }
        stack.back() = Value(!stack.back().AsBool());
        ++pc;
        return;
    case OpCode::Add: {
        Value *a = nullptr, *b = nullptr;
        if (!Operands("Add", a, b))
            return;
        // Two texts are joined, left before right. A text with a number falls through to Numbers,
        // which fails the run.
        if (a->IsString() && b->IsString()) {
            ReplaceOperands(Value(a->AsString() + b->AsString()));
            return;
        }
        float x, y;
        if (Numbers("Add", x, y))
            ReplaceOperands(Value(x + y));
        return;
    }
    case OpCode::Subtract: {
        float x, y;
        if (Numbers("Subtract", x, y))
            ReplaceOperands(Value(x - y));
        return;
    }
    case OpCode::Multiply: {
        float x, y;
        if (Numbers("Multiply", x, y))
            ReplaceOperands(Value(x * y));
        return;
    }
    case OpCode::Divide: {
        float x, y;
        if (Numbers("Divide", x, y))
            ReplaceOperands(Value(x / y));
        return;
    }
    case OpCode::Modulo: {
        float x, y;
        // The result takes the sign of the left operand: -7 and 3 give -1.
        if (Numbers("Modulo", x, y))
            ReplaceOperands(Value(std::fmod(x, y)));
        return;
    }
    case OpCode::Less: {
        float x, y;
        if (Numbers("Less", x, y))
            ReplaceOperands(Value(x < y));
        return;
    }
    case OpCode::Greater: {
        float x, y;
        if (Numbers("Greater", x, y))
            ReplaceOperands(Value(x > y));
        return;
    }
    case OpCode::LessEqual: {
        float x, y;
        if (Numbers("LessEqual", x, y))
            ReplaceOperands(Value(x <= y));
        return;
    }
    case OpCode::GreaterEqual: {
        float x, y;
        if (Numbers("GreaterEqual", x, y))
            ReplaceOperands(Value(x >= y));
        return;
    }
    case OpCode::Equal: {
        Value *a = nullptr, *b = nullptr;
        // Any two kinds may be compared, and different kinds are unequal: the number 1 does not
        // equal the text "1".
        if (Operands("Equal", a, b))
            ReplaceOperands(Value(*a == *b));
        return;
    }
    case OpCode::NotEqual: {
        Value *a = nullptr, *b = nullptr;
        if (Operands("NotEqual", a, b))
            ReplaceOperands(Value(!(*a == *b)));
        return;
    }
    case OpCode::And: {
        bool x, y;
        // Both sides were computed before this instruction, so nothing is short-circuited here.
        if (Bools("And", x, y))
            ReplaceOperands(Value(x && y));
        return;
    }
    case OpCode::Or: {
        bool x, y;
        if (Bools("Or", x, y))
            ReplaceOperands(Value(x || y));
        return;
    }
    case OpCode::Xor: {
        bool x, y;
        if (Bools("Xor", x, y))
            ReplaceOperands(Value(x != y));
        return;
    }
    }
    // Every case above returns, so this is reached for an opcode value outside the known ones.
    Fail("an instruction of unknown kind " + std::to_string(static_cast<int>(instruction.opcode)));
}

// Collects one option for the next ShowOptions. Operand 2 gives the number of inline values, and
// operand 3 tells whether a condition lies beneath them on the stack.
void VirtualMachine::AddOption(const Instruction& instruction) {
    size_t count = 0;
    if (!PopCount(instruction, 2, count))
        return;
    // Options are recycled to keep the storage of their texts. A recycled one still holds its
    // earlier contents, so each field has to be set again below.
    if (spareOptions.empty()) {
        options.emplace_back();
    } else {
        options.push_back(std::move(spareOptions.back()));
        spareOptions.pop_back();
    }
    PendingOption& option = options.back();
    option.lineID = instruction.TextOperand(0);
    option.label = instruction.TextOperand(1);
    PopSubstitutions(count, option.substitutions);
    option.available = true;
    if (instruction.BoolOperand(3)) {
        Value condition;
        if (!Pop(condition)) {
            spareOptions.push_back(std::move(option));
            options.pop_back();
            return;
        }
        // An option whose condition is false stays in the list, marked unavailable.
        option.available = condition.ToBool();
    }
    ++pc;
}

// Moves a list's options to the spare pool, from which AddOption takes them again.
void VirtualMachine::RetireOptions(std::vector<PendingOption>& set) {
    for (PendingOption& option : set)
        spareOptions.push_back(std::move(option));
    set.clear();
}

void VirtualMachine::ShowOptions() {
    if (options.empty()) {
        Fail("ShowOptions with no options added");
        return;
    }
    // The two lists trade storage: the emptied one collects the next set.
    RetireOptions(offered);
    offered.swap(options);
    // The position is moved on before the host is called, so a SelectOption from inside OnOptions
    // resumes at the following instruction.
    ++pc;
    state = State::WaitingForOptions;
    delegate.OnOptions(offered);
}

// Calls a bound function with arguments from the stack. The count is checked against both the
// stack and the declared parameters before anything is removed.
void VirtualMachine::CallFunction(const Instruction& instruction) {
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
        Fail(name + " takes " + std::to_string(function->parameters.size()) + " argument(s), not " +
             std::to_string(count));
        return;
    }
    // The arguments keep the order in which they were pushed: from a stack of x, 1, 2 with a count
    // of 2, the function gets 1, 2 and x remains.
    arguments.assign(std::make_move_iterator(stack.end() - static_cast<long>(count)),
                     std::make_move_iterator(stack.end()));
    stack.resize(stack.size() - count);
    for (size_t i = 0; i < count; ++i) {
        // Arguments are converted to the declared kind, so the text "2" reaches a number parameter
        // as 2. A parameter of type Any takes the value as it is.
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
    // The function stopped or redirected the dialogue; its result must not land on the new run's
    // stack, nor move its position.
    if (generation != before)
        return;
    stack.push_back(std::move(result));
    ++pc;
}

// Pushes a variable's stored value, else the program's initial one. The static type selects which
// lookup the host's storage receives; an undeclared variable is looked up as a value of any kind.
void VirtualMachine::PushVariable(const std::string& name) {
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
    // The storage had no such variable, or, with MemoryVariableStorage, holds it as another kind.
    // The default filled in above is replaced; without an initial value the run fails.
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
}

} // namespace corvane::script
