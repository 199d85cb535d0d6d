#pragma once
// The dialogue runner: the scene component that hosts the dialogue runtime. It holds the compiled
// project of the episode being played, the dialogue that runs it, the views that lines and option
// sets go to, and the variable storage; it binds every declared script command and function when
// its dialogue is made. Held commands run as sequences of the runner, so stopping the runner's
// sequences releases them. One runner lives in the scene, as long as the scene.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "script/Dialogue.h"
#include "script/Program.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvane::game {

/// Told of what the dialogue does, for the transcript of headless runs and for tools.
class DialogueObserver {
public:
    virtual ~DialogueObserver() = default;
    virtual void NodeStarted(const std::string& /*node*/) {}
    virtual void LineStarted(const script::Line& /*line*/) {}
    /// Every view has finished with the line.
    virtual void LineEnded(const script::Line& /*line*/) {}
    virtual void OptionsOffered(const std::vector<script::Option>& /*options*/) {}
    virtual void OptionChosen(const script::Option& /*option*/) {}
    virtual void CommandRun(const std::vector<std::string>& /*words*/) {}
    virtual void DialogueCompleted() {}
    virtual void DialogueFailed(const std::string& /*message*/) {}
};

class DialogueRunner : public Component {
public:
    static inline Ref<DialogueRunner> instance;

    DialogueRunner();
    ~DialogueRunner() override;

    /// Authored: the components that serve as dialogue views, in the order they get lines.
    std::vector<Ref<Component>> views;
    /// Authored: the component that keeps the variables; found in the scene when not set.
    Ref<Component> variableStorage;

    void Fields(FieldVisitor& f) override;

    /// The compiled scripts being played; setting one stops what runs and gives the dialogue a
    /// fresh program of the new project.
    const script::Project& GetProject() const { return project_; }
    bool HasProject() const { return hasProject_; }
    void SetProject(const script::Project& project);

    /// The dialogue object; made on first use (views and storage must be in place then).
    script::Dialogue& GetDialogue();
    bool HasDialogue() const { return bool(dialogue_); }

    /// Starts the dialogue at `node`, running to its first line, option set or command.
    void StartDialogue(const std::string& node);
    /// Stops the dialogue and every held command.
    void Stop();
    bool IsDialogueRunning() const;
    /// The name of the node being run ("" before any).
    std::string CurrentNodeName() const;

    /// Listeners of node starts; they run before the node's first instruction, in the order
    /// added, and may change that node's instructions and labels for this run.
    void AddNodeStartListener(std::function<void(const std::string&)> listener);

    /// Adds a dialogue view that lives elsewhere in the scene (it gets lines after the authored
    /// views); it must be removed before it goes away.
    void AddView(script::DialogueView& view);
    void RemoveView(script::DialogueView& view);

    void AddObserver(DialogueObserver* observer);
    void RemoveObserver(DialogueObserver* observer);

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    class ObserverView;
    script::VariableStorage& Storage();
    /// Where the running node holds the command `text`: "file:line (node name)".
    std::string CommandPlace(const std::string& text) const;

    script::Project project_;
    bool hasProject_ = false;
    std::unique_ptr<ObserverView> observerView_;
    std::unique_ptr<script::Dialogue> dialogue_;
    std::vector<std::function<void(const std::string&)>> nodeStartListeners_;
    std::vector<DialogueObserver*> observers_;
    std::vector<script::DialogueView*> addedViews_;
};

} // namespace corvane::game
