/*
 * Collects script commands and functions in static tables keyed by name, and later applies the
 * stored binders to a dialogue or a library. Binding covers only what is in the tables at that
 * moment, so declarations have to come first. For commands that hold the script, it also starts
 * their sequence and tells the dialogue when that has ended.
 */
#include "game/dialogue/ScriptBindings.h"

#include "game/dialogue/DialogueRunner.h"

#include <map>
#include <stdexcept>

namespace corvane::game {

namespace {

// A function-local static is built on first use, so declarations in other source files can
// register during static initialisation, whatever order those files are initialised in.
std::map<std::string, ScriptBindings::CommandBinder>& Commands() {
    static std::map<std::string, ScriptBindings::CommandBinder> table;
    return table;
}

std::map<std::string, CommandSignature>& Signatures() {
    static std::map<std::string, CommandSignature> table;
    return table;
}

std::map<std::string, ScriptBindings::FunctionBinder>& Functions() {
    static std::map<std::string, ScriptBindings::FunctionBinder> table;
    return table;
}

// A holding command's sequence, followed by the report that lets the script go on. The report is
// made only when the command has already returned; a sequence that ends at once needs none.
struct HoldState {
    bool commandReturned = false;
};

// The coroutine's frame keeps its own `inner` and `state`, which therefore outlast the call to
// Hold; `dialogue` is a bare pointer and must outlive the sequence.
Sequence RunThenRelease(Sequence inner, std::shared_ptr<HoldState> state,
                        script::Dialogue* dialogue) {
    co_await std::move(inner);
    if (state->commandReturned)
        dialogue->CommandFinished();
}

} // namespace

bool ScriptBindings::AddCommand(const std::string& name, CommandBinder binder,
                                CommandSignature signature) {
    // An existing entry is left alone, so a duplicate throws before the first declaration's
    // signature is touched.
    if (!Commands().emplace(name, std::move(binder)).second)
        throw std::logic_error("the script command " + name + " is declared twice");
    Signatures()[name] = std::move(signature);
    return true;
}

const CommandSignature* ScriptBindings::SignatureOf(const std::string& name) {
    auto found = Signatures().find(name);
    return found == Signatures().end() ? nullptr : &found->second;
}

bool ScriptBindings::AddFunction(const std::string& name, FunctionBinder binder) {
    if (!Functions().emplace(name, std::move(binder)).second)
        throw std::logic_error("the script function " + name + " is declared twice");
    return true;
}

void ScriptBindings::BindCommands(script::Dialogue& dialogue, DialogueRunner& runner) {
    for (auto& [name, bind] : Commands())
        bind(dialogue, runner);
}

void ScriptBindings::AddFunctions(script::Library& library) {
    for (auto& [name, add] : Functions())
        add(library);
}

std::vector<std::string> ScriptBindings::CommandNames() {
    std::vector<std::string> names;
    for (auto& [name, bind] : Commands())
        names.push_back(name);
    return names;
}

std::vector<std::string> ScriptBindings::FunctionNames() {
    std::vector<std::string> names;
    for (auto& [name, add] : Functions())
        names.push_back(name);
    return names;
}

bool ScriptBindings::HasCommand(const std::string& name) {
    return Commands().count(name) != 0;
}

bool ScriptBindings::Hold(DialogueRunner& runner, script::Dialogue& dialogue, Sequence sequence) {
    auto state = std::make_shared<HoldState>();
    SequenceHandle handle =
        runner.StartSequence(RunThenRelease(std::move(sequence), state, &dialogue));
    // A sequence that ended inside StartSequence found the flag still false and reported nothing;
    // false lets the script go on.
    if (!handle.IsRunning())
        return false;
    // From here on the end of the sequence calls CommandFinished, which the held script waits for.
    state->commandReturned = true;
    return true;
}

} // namespace corvane::game
