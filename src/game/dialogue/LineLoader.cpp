/*
 * Keeps the place where the script stands in the game record and restarts the script from there.
 * As a dialogue view it notes the node, instruction index, value-stack depth and open detours for
 * each line, then lets the line go on at once. To resume, it puts a jump in front of a node's
 * instructions, aims it at the saved index and starts the node. Saved indices therefore count in
 * that patched layout: 0 is the jump and 1 the node's first own instruction. UpdateProject has to
 * make the program before LoadProgramCounter can be used.
 */
#include "game/dialogue/LineLoader.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Scene.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/dialogue/LookAhead.h"
#include "game/state/CorvaneException.h"
#include "game/state/GameStateHandler.h"
#include "game/state/GameStateVariables.h"
#include "game/state/SaveHandler.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace corvane::game {

namespace {

/// The detours a saved line or command was inside, kept with the saved variables (a name no
/// script can write). Its first line is the position they belong to, so that a position set by
/// hand (a node to start afresh) never takes them up.
constexpr const char* RETURN_POINTS = "$#returnPoints";

// Writes the position first and then one line per detour, node and instruction parted by a tab. At
// instruction 12 of Court, reached from Intro at 7, the lines are Court 12 and Intro 7. The
// record's node and instruction must already be the new ones when this is called.
void RecordReturnPoints(GameState& state, const std::vector<script::ReturnFrame>& frames) {
    GameStateVariables variables(state);
    if (frames.empty()) {
        // An entry from an earlier position is blanked, so it cannot be taken up later; where
        // there was none, none is made.
        if (variables.Contains(RETURN_POINTS))
            variables.SetValue(RETURN_POINTS, std::string());
        return;
    }
    std::string text = state.currentNode + "\t" + std::to_string(state.currentProgram);
    for (const script::ReturnFrame& frame : frames)
        text += "\n" + frame.node + "\t" + std::to_string(frame.pc);
    variables.SetValue(RETURN_POINTS, text);
}

// The saved detours, outermost first, when they belong to the position (`node`, `line`); none
// when the text is for another position. An entry that is not "node<TAB>instruction" ends the
// list with `fault` saying which it is.
std::vector<script::ReturnFrame> ParseReturnPoints(const std::string& text, const std::string& node,
                                                   int line, std::string& fault) {
    // An empty result has two meanings, told apart by fault: left untouched, there are no detours
    // for this position; filled, an entry is damaged.
    std::vector<script::ReturnFrame> frames;
    size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last entry has no line break after it and runs to the end of the text.
        if (end == std::string::npos)
            end = text.size();
        const std::string_view entry = std::string_view(text).substr(start, end - start);
        start = end + 1;
        const size_t tab = entry.find('\t');
        script::ReturnFrame frame;
        // Without a tab the node name stays empty, which marks the entry as malformed for the
        // checks below.
        if (tab != std::string_view::npos) {
            frame.node = std::string(entry.substr(0, tab));
            const std::string_view number = entry.substr(tab + 1);
            const auto [at, error] =
                std::from_chars(number.data(), number.data() + number.size(), frame.pc);
            // The number must fill the rest of the entry: 12 is taken, while 12x clears the node
            // name and so counts as malformed.
            if (error != std::errc() || at != number.data() + number.size())
                frame.node.clear();
        }
        if (first) {
            // Detours noted for another position are out of date rather than damaged, so no fault
            // is given.
            if (frame.node != node || frame.pc != line)
                return {};
            first = false;
            continue;
        }
        if (frame.node.empty()) {
            // Numbered from 1 without the position line, since frames holds the detours alone.
            fault = "detour " + std::to_string(frames.size() + 1) + " is \"" + std::string(entry) +
                    "\", not a node and an instruction";
            return {};
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

// Drops the fault text: a damaged entry here means resuming without detours. CheckReturnPoints is
// the one that reports it.
std::vector<script::ReturnFrame> ReadReturnPoints(GameState& state, const std::string& node,
                                                  int line) {
    std::string text;
    if (!GameStateVariables(state).TryGetValue(RETURN_POINTS, text) || text.empty())
        return {};
    std::string fault;
    return ParseReturnPoints(text, node, line, fault);
}

// Compares the whole operand, which suits line ids, where one id may be the beginning of another.
bool HasTextOperand(const script::Instruction& instruction, const std::string& text) {
    for (const script::Operand& operand : instruction.operands)
        if (operand.IsText() && operand.Text() == text)
            return true;
    return false;
}

// Looks for the text inside the operand, because a command's operand may hold its arguments too:
// SetInterpret is found in SetInterpret true.
bool TextOperandContains(const script::Instruction& instruction, const std::string& text) {
    for (const script::Operand& operand : instruction.operands)
        if (operand.IsText() && operand.Text().find(text) != std::string::npos)
            return true;
    return false;
}

// Why `node` (patched or not, as `patched` says) cannot restart at `line`, or "".
std::string CheckNode(const script::Node* node, const std::string& name, bool patched, int line,
                      int pushes) {
    if (node == nullptr)
        return "the scripts have no node \"" + name + "\" (were they edited since the save?)";
    int own = static_cast<int>(node->instructions.size()) - (patched ? 1 : 0);
    if (line < 1 || line > own)
        return "the node \"" + name + "\" has no instruction " + std::to_string(line) +
               " (it has " + std::to_string(own) + ", counted from 1; were the scripts edited?)";
    // Each value on the stack was pushed by an instruction of this node, so the node's length
    // bounds what a save can truthfully hold; more is damage, and pushing it would exhaust memory.
    if (pushes < 0 || pushes > static_cast<int>(node->instructions.size()))
        return "/pushes: a value-stack depth of " + std::to_string(pushes) +
               " cannot be restored in the node \"" + name + "\" (it pushes at most " +
               std::to_string(node->instructions.size()) + " values)";
    return "";
}

} // namespace

void LineLoader::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("diaRunner", diaRunner);
}

void LineLoader::OnCreate() {
    instance = this;
}

void LineLoader::OnStart() {
    StartSequence(WaitForRunner());
}

// Looks once a frame until a runner with a project is there, so the order in which components
// start does not matter.
Sequence LineLoader::WaitForRunner() {
    for (;;) {
        DialogueRunner* runner = Runner();
        if (runner && runner->HasProject())
            break;
        co_await WaitFrame();
    }
    // A game started before this first frame has set the program up already; doing it again
    // would stop the dialogue it started.
    if (!program)
        UpdateProject();
}

// The authored runner comes first, with the shared instance as the fallback.
DialogueRunner* LineLoader::Runner() const {
    if (DialogueRunner* runner = diaRunner.Get())
        return runner;
    return DialogueRunner::instance.Get();
}

// Setting the project stops a dialogue that is running, so this must not be called in the middle
// of play. The loader then makes a program of its own, whose nodes it can patch without touching
// the project's compiled ones.
void LineLoader::UpdateProject() {
    DialogueRunner* runner = Runner();
    if (runner == nullptr)
        throw DoesntExistException("Component", "DialogueRunner");
    script::Project copy = runner->GetProject();
    runner->SetProject(copy);
    program = copy.MakeProgram();
    // The old pointer led into the program that was just replaced.
    currentNode = nullptr;
    // The runner may keep the listener longer than this loader lives, so the loader is looked up
    // at each node start.
    Ref<LineLoader> self(this);
    runner->AddNodeStartListener([self](const std::string&) {
        if (LineLoader* loader = self.Get())
            loader->PatchStartedNode();
    });
}

void LineLoader::PatchStartedNode() {
    if (!program)
        return;
    currentNode = program->GetNode(CurrentNodeName());
    if (currentNode == nullptr)
        return;
    // The label tells whether the node already has its jump. Without this test each new start of
    // the node would add another one and shift its instructions again.
    if (!currentNode->labels.count(operandName))
        PatchNode(*currentNode, 1);
    // What the node shows before its first line (the patch's jump is its first instruction).
    AnnounceWhatFollows(*program, *currentNode, 0);
}

// Puts the jump at index 0, which moves all the instructions up by one, so the labels move with
// them: a label at 4 becomes 5. The loader's own label is set after that shift, since loadLine
// already counts in the new layout. A node must be patched only once.
void LineLoader::PatchNode(script::Node& node, int loadLine) {
    for (auto& label : node.labels)
        ++label.second;
    node.labels[operandName] = loadLine;
    node.instructions.insert(node.instructions.begin(),
                             script::Instruction::JumpToLabel(operandName));
}

// Tests a saved position against the project without starting anything. The compiled node has no
// jump in it, hence false for patched. An empty result means it can be resumed.
std::string LineLoader::CheckResumable(const script::Project& project, const std::string& node,
                                       int line, int pushes) {
    return CheckNode(project.Compiled().GetNode(node), node, false, line, pushes);
}

// Tests the saved detours before a load and returns the first problem found, or an empty text when
// there is none or nothing was saved.
std::string LineLoader::CheckReturnPoints(const script::Project& project, const GameState& state) {
    const auto& variables = state.stringVars;
    const auto saved = std::find_if(variables.begin(), variables.end(),
                                    [](const StringToString& v) { return v.key == RETURN_POINTS; });
    if (saved == variables.end())
        return "";
    // Names the entry by its place in the save, such as /stringVars/3/value for the fourth
    // variable, so the message leads to the damaged text.
    const std::string where = "/stringVars/" + std::to_string(saved - variables.begin()) +
                              "/value: the detours the save was inside: ";
    std::string fault;
    const std::vector<script::ReturnFrame> frames =
        ParseReturnPoints(saved->value, state.currentNode, state.currentProgram, fault);
    if (!fault.empty())
        return where + fault;
    if (frames.size() > script::MAX_DETOUR_DEPTH)
        return where + std::to_string(frames.size()) + " are more than detours can nest (" +
               std::to_string(script::MAX_DETOUR_DEPTH) + ")";
    for (size_t i = 0; i < frames.size(); ++i) {
        const script::Node* target = project.Compiled().GetNode(frames[i].node);
        const std::string detour = "detour " + std::to_string(i + 1) + " returns to ";
        if (!target)
            return where + detour + "the node \"" + frames[i].node +
                   "\", which the scripts do not have (were they edited since the save?)";
        // Counted in the layout of a running node, which may hold the resume jump in front.
        const int size = static_cast<int>(target->instructions.size()) + 1;
        // For a node of ten instructions size is 11 and 0 to 11 is accepted. The upper end is just
        // past the last instruction of a patched node, where a detour made by that last
        // instruction returns to.
        if (frames[i].pc < 0 || frames[i].pc > size)
            return where + detour + "instruction " + std::to_string(frames[i].pc) +
                   " of the node \"" + frames[i].node + "\", which has " +
                   std::to_string(size - 1) + " (were the scripts edited since the save?)";
    }
    return "";
}

// Restarts the script at a saved position. All checks come before the first change, so a position
// that is refused throws and leaves the running dialogue and the node as they were.
void LineLoader::LoadProgramCounter(const std::string& node, int line, int pushes) {
    DialogueRunner* runner = Runner();
    if (runner == nullptr)
        throw DoesntExistException("Component", "DialogueRunner");
    if (!program)
        throw CorvaneException("cannot resume: the line loader has no program yet");
    script::Node* target = program->GetNode(node);
    bool patched = target && target->labels.count(operandName);
    if (std::string why = CheckNode(target, node, patched, line, pushes); !why.empty())
        throw CorvaneException("cannot resume: " + why);

    script::Instruction jump = script::Instruction::JumpToLabel(operandName);
    currentNode = target;
    if (patched) {
        // The jump is already in front, so moving its label is enough; patching again would shift
        // the instructions a second time.
        target->labels[operandName] = line;
        target->instructions[0] = jump;
    } else {
        PatchNode(*target, line);
    }

    // However the start goes, later starts of this node must begin at its first own instruction.
    struct ResetLabel {
        script::Node* node;
        const std::string& label;
        ~ResetLabel() { node->labels[label] = 1; }
    } reset{target, operandName};

    // Ends the old dialogue and its held commands before the new position is set up, so none of
    // them can act on it.
    runner->Stop();
    script::Dialogue& dialogue = runner->GetDialogue();
    // Hands over the loader's own program, the one whose node was just patched; the runner's copy
    // has no such jump to the saved line.
    dialogue.SetProgram(program);
    // Set before the script continues, so that the end of a detour finds the node to return to.
    // The list is empty when the saved detours belong to another position.
    dialogue.SetReturnStack(ReadReturnPoints(GameStateHandler::Live(), node, line));
    if (dialogue.SetNode(node)) {
        // The jump skips the instructions that had pushed these values. The fill-ins restore the
        // depth, not the values, so that later pops find as many entries as they expect.
        for (int i = 0; i < pushes; ++i)
            YarnStackPush();
        dialogue.Continue();
    }

    if (GameStateHandler* handler = GameStateHandler::instance.Get()) {
        handler->gameState.currentNode = node;
        handler->gameState.currentProgram = line;
    }
}

// Finds the line by its id, compared in full. It throws both when no node is current and when the
// node lacks the line, so a caller never gets an index that means nothing.
int LineLoader::CurrentProgramCounter(const std::string& textID) const {
    if (currentNode != nullptr) {
        const auto& instructions = currentNode->instructions;
        for (size_t i = 0; i < instructions.size(); ++i)
            if (instructions[i].opcode == script::OpCode::RunLine &&
                HasTextOperand(instructions[i], textID))
                return static_cast<int>(i);
    }
    throw CorvaneException(textID + " not found");
}

// Finds a command that may occur several times in the node by searching on from the saved
// position. With the command at 5 and 20 and a position of 12 the result is 20; from 25 nothing
// follows, so the search begins again and gives 5.
int LineLoader::CurrentProgramCounter(const std::string& command, int current_pos) const {
    if (currentNode != nullptr) {
        const auto& instructions = currentNode->instructions;
        int size = static_cast<int>(instructions.size());
        GameStateHandler* handler = GameStateHandler::instance.Get();
        bool sameNode = handler && handler->gameState.currentNode == CurrentNodeName();
        // The saved position means something only in the node it was saved for; in another node
        // the search starts at the front.
        int start = sameNode ? std::max(current_pos, 0) : 0;
        auto search = [&](int from) {
            for (int i = from; i < size; ++i)
                if (instructions[static_cast<size_t>(i)].opcode == script::OpCode::RunCommand &&
                    TextOperandContains(instructions[static_cast<size_t>(i)], command))
                    return i;
            return -1;
        };
        int found = search(start);
        if (found < 0)
            found = search(0);
        if (found >= 0)
            return found;
    }
    throw CorvaneException(command + " not found");
}

std::string LineLoader::CurrentNodeName() const {
    DialogueRunner* runner = Runner();
    return runner ? runner->CurrentNodeName() : std::string();
}

script::Node* LineLoader::GetCurrentNode() const {
    std::string name = CurrentNodeName();
    if (!program || name.empty())
        return nullptr;
    return program->GetNode(name);
}

// Notes a command as the place to resume, as RunLine does for lines.
void LineLoader::SaveCommandPosition(const std::string& command_name) {
    GameState& state = GameStateHandler::Live();
    int depth = GetYarnStackCount();
    // Has to come before the node name is written: the search compares the saved node with the
    // running one to know whether the old position still counts. If the command is not found, it
    // throws with the record unchanged.
    state.currentProgram = CurrentProgramCounter(command_name, state.currentProgram);
    state.currentNode = CurrentNodeName();
    state.pushes = depth;
    RecordReturnPoints(state, CurrentReturnPoints());
}

std::vector<script::ReturnFrame> LineLoader::CurrentReturnPoints() const {
    DialogueRunner* runner = Runner();
    // Asks first whether a dialogue exists, since GetDialogue would otherwise build one just to be
    // read.
    if (runner == nullptr || !runner->HasDialogue())
        return {};
    return runner->GetDialogue().ReturnStack();
}

void LineLoader::YarnStackPush() {
    if (DialogueRunner* runner = Runner())
        runner->GetDialogue().PushString("");
}

int LineLoader::GetYarnStackCount() const {
    DialogueRunner* runner = Runner();
    // No dialogue means an empty stack; asking must not create one.
    if (runner == nullptr || !runner->HasDialogue())
        return 0;
    return static_cast<int>(runner->GetDialogue().StackDepth());
}

// Depth and index are taken before the record is touched, so a line that is not found throws and
// leaves the last good position in place.
void LineLoader::RunLine(const script::Line& line, std::function<void()> done) {
    int depth = GetYarnStackCount();
    int index = CurrentProgramCounter(line.id);
    GameState& state = GameStateHandler::Live();
    state.currentProgram = index;
    state.currentNode = CurrentNodeName();
    state.pushes = depth;
    RecordReturnPoints(state, CurrentReturnPoints());
    // Comes after the whole position is written, so the save holds this line and not the one
    // before.
    if (SaveHandler* saves = SaveHandler::instance.Get())
        saves->OverwriteLastValidSave();
    if (program && currentNode)
        AnnounceWhatFollows(*program, *currentNode, index);
    // Called at once, so this view never holds a line back; the line lasts as long as the other
    // views need.
    done();
}

// Updates the stack depth alone, and just when the optionViewSavesState hook is set and answers
// yes. The node and instruction stay those last recorded. The choice is left to another view, so
// the callback goes unused.
void LineLoader::RunOptions(const std::vector<script::Option>&, std::function<void(int)>) {
    if (optionViewSavesState && optionViewSavesState())
        GameStateHandler::Live().pushes = GetYarnStackCount();
}

CORVANE_COMPONENT(LineLoader);

} // namespace corvane::game
