/*
 * Builds the script dialogue on first use and connects it to the scene: variable storage, views,
 * script commands and functions, and observers. Authored views are added first, then views
 * registered from code, then an internal view that passes events on to the observers. A project
 * must be set before StartDialogue, while the dialogue itself may be made before or after that.
 * Errors and unbound commands are logged, and errors are also told to the observers.
 */
#include "game/dialogue/DialogueRunner.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Scene.h"
#include "engine/runtime/Engine.h"
#include "engine/services/Log.h"
#include "game/dialogue/ScriptBindings.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace corvane::game {

// Sees every line and option set after the authored views, so observers learn when a line is
// over without hurrying any view: a line ends only when every view has called done.
class DialogueRunner::ObserverView : public script::DialogueView {
public:
    explicit ObserverView(DialogueRunner& runner) : runner_(runner) {}

    void RunLine(const script::Line& line, std::function<void()> done) override {
        current_ = line;
        for (auto* o : runner_.observers_)
            o->LineStarted(line);
        done();
    }
    // The selection callback is left unused: observers learn what is offered, and the choice is up
    // to another view.
    void RunOptions(const std::vector<script::Option>& options, std::function<void(int)>) override {
        offered_ = options;
        for (auto* o : runner_.observers_)
            o->OptionsOffered(options);
    }
    void NodeStarted(const std::string& node) override {
        for (auto* o : runner_.observers_)
            o->NodeStarted(node);
    }
    void DialogueComplete() override {
        for (auto* o : runner_.observers_)
            o->DialogueCompleted();
    }

    script::Line current_;
    std::vector<script::Option> offered_;

private:
    DialogueRunner& runner_;
};

// Defined here, where ObserverView is complete; the header knows it by name alone, which is not
// enough to destroy the unique_ptr that holds it.
DialogueRunner::DialogueRunner() = default;
DialogueRunner::~DialogueRunner() = default;

void DialogueRunner::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("views", views);
    f("variableStorage", variableStorage);
}

void DialogueRunner::OnCreate() {
    instance = this;
}

void DialogueRunner::OnDestroy() {
    if (dialogue_)
        dialogue_->Stop();
}

// Keeps its own copy of the project. If no dialogue exists yet, StartDialogue hands the project
// over later.
void DialogueRunner::SetProject(const script::Project& project) {
    project_ = project;
    hasProject_ = true;
    // The dialogue runs the new project from now on (and stops what ran of the old one).
    if (dialogue_)
        dialogue_->SetProgram(project_);
}

// Uses the authored component when it is a variable storage, and otherwise takes the first one
// found in the scene.
script::VariableStorage& DialogueRunner::Storage() {
    if (auto* storage = dynamic_cast<script::VariableStorage*>(variableStorage.Get()))
        return *storage;
    if (Scene* scene = GetScene())
        for (auto& root : scene->Roots())
            for (auto* c : root->GetComponentsInChildren<Component>(true))
                if (auto* storage = dynamic_cast<script::VariableStorage*>(c)) {
                    // Remembered, so later calls need no search.
                    variableStorage = c;
                    return *storage;
                }
    throw std::runtime_error("the dialogue runner has no variable storage in the scene");
}

// Later calls return the same dialogue. If no storage is found, the exception comes before
// anything is kept, so a later call can try again.
script::Dialogue& DialogueRunner::GetDialogue() {
    if (dialogue_)
        return *dialogue_;
    dialogue_ = std::make_unique<script::Dialogue>(Storage());
    script::Dialogue& d = *dialogue_;
    for (auto& ref : views) {
        // An empty entry is passed over quietly; a component that is set but is no dialogue view
        // is named in the log.
        if (auto* view = dynamic_cast<script::DialogueView*>(ref.Get()))
            d.AddView(*view);
        else if (ref)
            Log::Warn("the dialogue runner's view " + ref->GetObject()->Path() +
                      " is not a dialogue view");
    }
    for (auto* view : addedViews_)
        d.AddView(*view);
    // The dialogue keeps a reference to this view. In the class the view is declared before the
    // dialogue and so is destroyed after it.
    observerView_ = std::make_unique<ObserverView>(*this);
    d.AddView(*observerView_);
    ScriptBindings::BindCommands(d, *this);
    ScriptBindings::AddFunctions(d.GetLibrary());
    d.SetNodeStartHandler([this](const std::string& node) {
        // Works on a copy, because a listener may add another listener while it runs, and growing
        // the vector would invalidate the loop.
        auto listeners = nodeStartListeners_;
        for (auto& listener : listeners)
            listener(node);
    });
    d.SetLineCompleteHandler([this](const script::Line& line) {
        for (auto* o : observers_)
            o->LineEnded(line);
    });
    d.SetOptionSelectedHandler([this](const script::Option& option) {
        for (auto* o : observers_)
            o->OptionChosen(option);
    });
    d.SetCommandObserver([this](const std::vector<std::string>& words) {
        for (auto* o : observers_)
            o->CommandRun(words);
    });
    d.SetErrorHandler([this](const std::string& message) {
        Log::Error("dialogue: " + message);
        for (auto* o : observers_)
            o->DialogueFailed(message);
    });
    d.SetUnhandledCommandHandler([this](const std::string& text) {
        Log::Warn(CommandPlace(text) + ": no script command is bound for <<" + text + ">>");
        // A command nobody bound is reported and passed over; the script goes on.
        return script::CommandResult::Continue;
    });
    return d;
}

std::string DialogueRunner::CommandPlace(const std::string& text) const {
    const std::string nodeName = CurrentNodeName();
    const script::Program* program = dialogue_ ? dialogue_->GetProgram().get() : nullptr;
    if (!program || !program->nodes.count(nodeName))
        return "node " + (nodeName.empty() ? std::string("?") : nodeName);
    const script::Node& node = program->nodes.at(nodeName);
    std::string place = node.file + ":" + std::to_string(node.lineNumber);
    // The compiled program keeps a line per node, not per command: the command's own line is
    // found in the source, after the node's header and before its end.
    if (Engine* engine = Engine::Instance()) {
        // If the source cannot be opened the loop below reads nothing, and the node's own line
        // stays as the place.
        std::ifstream in(engine->Content().Root() / node.file);
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            if (++number < node.lineNumber)
                continue;
            if (line.rfind("===", 0) == 0)
                break;
            // The first match in the node wins, so a command written twice there is reported at
            // its first line.
            if (line.find("<<" + text) != std::string::npos) {
                place = node.file + ":" + std::to_string(number);
                break;
            }
        }
    }
    return place + " (node " + nodeName + ")";
}

void DialogueRunner::StartDialogue(const std::string& node) {
    if (!hasProject_)
        throw std::runtime_error("the dialogue runner has no project to start " + node + " in");
    script::Dialogue& d = GetDialogue();
    // Covers a project set before the dialogue was made. A program already in place is kept, such
    // as the one LineLoader hands over when it resumes.
    if (!d.GetProgram())
        d.SetProgram(project_);
    d.Start(node);
}

void DialogueRunner::Stop() {
    StopAllSequences();
    if (dialogue_)
        dialogue_->Stop();
}

bool DialogueRunner::IsDialogueRunning() const {
    return dialogue_ && dialogue_->IsActive();
}

std::string DialogueRunner::CurrentNodeName() const {
    return dialogue_ ? dialogue_->CurrentNode() : std::string();
}

// Listeners cannot be taken out again, so one that refers to an object must check that the object
// still exists, as LineLoader does.
void DialogueRunner::AddNodeStartListener(std::function<void(const std::string&)> listener) {
    nodeStartListeners_.push_back(std::move(listener));
}

// A view that is already known, authored or added, is not added twice, so it does not get each
// line twice. Before the dialogue exists the view waits in addedViews_ for GetDialogue.
void DialogueRunner::AddView(script::DialogueView& view) {
    if (std::find(addedViews_.begin(), addedViews_.end(), &view) != addedViews_.end())
        return;
    for (auto& ref : views)
        if (dynamic_cast<script::DialogueView*>(ref.Get()) == &view)
            return;
    addedViews_.push_back(&view);
    if (dialogue_)
        dialogue_->AddView(view);
}

// Takes an authored view out of the running dialogue as well, but leaves it in the authored list.
void DialogueRunner::RemoveView(script::DialogueView& view) {
    std::erase(addedViews_, &view);
    if (dialogue_)
        dialogue_->RemoveView(view);
}

// Keeps the bare pointer without owning it, so an observer has to be removed before it is
// destroyed.
void DialogueRunner::AddObserver(DialogueObserver* observer) {
    observers_.push_back(observer);
}

void DialogueRunner::RemoveObserver(DialogueObserver* observer) {
    std::erase(observers_, observer);
}

CORVANE_COMPONENT(DialogueRunner);

} // namespace corvane::game
