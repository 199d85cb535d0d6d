#pragma once
// Makes it possible to resume the story in the middle of a node, at the very line that was on
// screen, although the dialogue runtime only starts nodes at their beginning. The line loader
// keeps its own changeable copy of the compiled program, which the dialogue runs, and the first
// time each node starts it puts one instruction at the head of the node: a jump to the label
// "load_jump", which normally points at the node's first own instruction. To resume, it points
// that label at the saved instruction and starts the node.
//
// Patched layout of a node: index 0 is the jump; the node's own instructions follow from index
// 1; every label the node had points one further than before; "load_jump" is 1 except while a
// resume starts. Saved instruction indices are indices in this layout.
//
// It is also a dialogue view: for every line it records the position (node, instruction index,
// depth of the value stack) in the live record and has the save handler take a safe point. One
// lives in the scene, as long as the scene.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "script/Dialogue.h"
#include "script/Program.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvane::game {

class DialogueRunner;
class GameState;

class LineLoader : public Component, public script::DialogueView {
public:
    static inline Ref<LineLoader> instance;

    /// Authored: the runner whose dialogue this loader patches; the scene's runner when unset.
    Ref<DialogueRunner> diaRunner;
    /// The label that the jump at the head of each node goes to.
    std::string operandName = "load_jump";
    /// The program copy that is patched and that the dialogue runs after a resume.
    std::shared_ptr<script::Program> program;
    /// The node of `program` that is running; nullptr before any.
    script::Node* currentNode = nullptr;

    /// Asked when options arrive: whether the active option view wants the value-stack depth kept
    /// in the record (the option handler answers). Left empty, options change nothing.
    static inline std::function<bool()> optionViewSavesState;

    void Fields(FieldVisitor& f) override;

    /// The runner in use (the authored one, else the scene's), or nullptr.
    DialogueRunner* Runner() const;

    /// Gives the runner a copy of its project, takes a fresh program from it and listens for node
    /// starts to patch them. Called again for each load; the listeners that pile up are harmless
    /// because a patched node is never patched twice.
    void UpdateProject();

    /// Resumes the script in `node` at instruction `line` of the patched layout, with `pushes`
    /// empty values put on the value stack before the node runs (so that the first line shown
    /// records the same depth as when it was saved). Afterwards the record's `currentNode` and
    /// `currentProgram` are `node` and `line`.
    /// \throws CorvaneException, before anything is stopped or changed, when `CheckResumable`
    ///         finds a fault or there is no program (UpdateProject not called) or runner.
    void LoadProgramCounter(const std::string& node, int line, int pushes = 0);

    /// Why `project` cannot resume at (`node`, `line`, `pushes`), or "" when it can: the node
    /// must exist and `line` must be an instruction of its patched layout other than the jump.
    static std::string CheckResumable(const script::Project& project, const std::string& node,
                                      int line, int pushes = 0);

    /// Why the detours `state` was saved inside cannot be resumed in `project`, or "" when they
    /// can (or it was saved inside none): no more than detours can nest, each returning to a
    /// node the scripts have, inside that node. The reason starts with the field's JSON pointer.
    static std::string CheckReturnPoints(const script::Project& project, const GameState& state);

    /// The index in `currentNode` of the first line instruction with an operand equal to
    /// `textID`. \throws CorvaneException "<textID> not found".
    int CurrentProgramCounter(const std::string& textID) const;
    /// The index in `currentNode` of a command instruction one of whose operands contains
    /// `command`, searched from `current_pos` (when the record's node is the running node, else
    /// from 0) to the end and then from 0. \throws CorvaneException "<command> not found".
    int CurrentProgramCounter(const std::string& command, int current_pos) const;

    /// The runner's current node name ("" without a runner).
    std::string CurrentNodeName() const;
    /// The running node of `program`, or nullptr; used to read node tags.
    script::Node* GetCurrentNode() const;

    /// Records the position of a running command (as a line does) without taking a safe point;
    /// it reaches a save through the next one.
    void SaveCommandPosition(const std::string& command_name);

    /// Pushes one empty text onto the runtime's value stack.
    void YarnStackPush();
    /// The runtime's value-stack depth (0 without a dialogue).
    int GetYarnStackCount() const;
    /// The detours the runtime is inside now (saved with a line's or command's position, so a
    /// resume inside a detour returns where it should).
    std::vector<script::ReturnFrame> CurrentReturnPoints() const;

    // Dialogue view.
    void RunLine(const script::Line& line, std::function<void()> done) override;
    void RunOptions(const std::vector<script::Option>& options,
                    std::function<void(int)> chosen) override;

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    Sequence WaitForRunner();
    void PatchStartedNode();
    void PatchNode(script::Node& node, int loadLine);
};

} // namespace corvane::game
