#include "game/trial/ScriptFault.h"

#include "engine/services/Log.h"
#include "game/GameEvents.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/dialogue/LineLoader.h"
#include "script/Program.h"

#include <algorithm>

namespace corvane::game {

namespace {

// The script line shown last before instruction `pc` of `node`: "File.yarn:L", or the node's
// header when no line comes before it.
std::string NearestLine(const script::Program& program, const script::Node& node, int pc) {
    for (int i = std::min(pc, static_cast<int>(node.instructions.size())) - 1; i >= 0; --i) {
        const script::Instruction& instruction = node.instructions[static_cast<size_t>(i)];
        if (instruction.opcode != script::OpCode::RunLine)
            continue;
        if (const script::LineInfo* line = program.GetLine(instruction.TextOperand(0)))
            return "after " + line->file.Text() + ":" + std::to_string(line->lineNumber);
    }
    return "in the node's opening, " + node.file + ":" + std::to_string(node.lineNumber);
}

} // namespace

std::string ScriptPlace() {
    DialogueRunner* runner = DialogueRunner::instance.Get();
    if (!runner || !runner->HasDialogue() || !runner->HasProject())
        return "";
    const std::string name = runner->CurrentNodeName();
    if (name.empty())
        return "";
    std::string place = "node \"" + name + "\"";
    const script::Program& program = runner->GetProject().Compiled();
    // The dialogue runs the line loader's patched copy when there is one; its counter counts
    // instructions of that copy.
    const script::Node* node = nullptr;
    if (const LineLoader* loader = LineLoader::instance.Get(); loader && loader->program)
        node = loader->program->GetNode(name);
    if (!node)
        node = program.GetNode(name);
    if (node)
        place += ", " + NearestLine(program, *node, runner->GetDialogue().ProgramCounter());
    return place;
}

void ReportScriptFault(const std::string& what) {
    const std::string place = ScriptPlace();
    const std::string message = place.empty() ? what : what + " (" + place + ")";
    if (Log::Once("script-fault:" + message, message))
        GameEvents::Emit("error", {{"message", message}});
}

} // namespace corvane::game
