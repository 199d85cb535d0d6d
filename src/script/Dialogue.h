#pragma once
// The public face of the dialogue runtime: runs a program, talks to views, commands, functions.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "script/Library.h"
#include "script/Markup.h"
#include "script/Program.h"
#include "script/VariableStorage.h"
#include "script/VirtualMachine.h"

namespace corvane::script {

/// A line as views receive it.
struct Line {
    /// The line's ID in the string table (e.g. "line:a1b2" or a generated one).
    std::string id;
    /// The speaker before the first ":" of the text; "" when there is none.
    std::string characterName;
    /// The text without the character name and the ": " after it, markup removed, inline
    /// expressions and replacement markers filled in.
    std::string text;
    /// The markup attributes of `text` (positions count code points of `text`).
    std::vector<MarkupAttribute> attributes;
    /// The whole text with the character name.
    std::string fullText;
    /// The attributes of `fullText`, the "character" attribute included.
    std::vector<MarkupAttribute> fullAttributes;
    /// The hashtags, each "key" or "key:value" (without "#").
    std::vector<std::string> tags;
    /// The values of the inline expressions, as texts.
    std::vector<std::string> substitutions;

    /// Returns the first attribute of `text` called `name`, or nullptr.
    const MarkupAttribute* FindAttribute(const std::string& name) const;
};

/// An option as views receive it.
struct Option {
    Line line;
    /// False when the option's condition was false: a view may show it greyed out.
    bool available = true;
    /// The number to pass to the chosen callback.
    int index = 0;
};

/// A view of the dialogue. Every view gets every line and every option set.
class DialogueView {
public:
    virtual ~DialogueView() = default;

    /// Shows `line`; call `done` (once, now or later) when the view has finished with it. The
    /// line is over only when every view has called its `done`.
    virtual void RunLine(const Line& line, std::function<void()> done) = 0;
    /// Asked when the current line is interrupted (`Dialogue::RequestInterrupt`): finish the line
    /// quickly and call `done`. By default calls `done` at once.
    virtual void InterruptLine(const Line& line, std::function<void()> done);
    /// Offers `options`; call `chosen` with an option's index. The first choice from any view
    /// ends the option set; later calls are ignored. By default does nothing.
    virtual void RunOptions(const std::vector<Option>& options, std::function<void(int)> chosen);
    /// Told when a node has started (after the node-start handler), has ended, and when the
    /// dialogue has reached its end.
    virtual void NodeStarted(const std::string& node);
    virtual void NodeComplete(const std::string& node);
    virtual void DialogueComplete();
};

namespace detail {
template <class T> bool ConvertWord(const std::string& word, T& out);
template <> bool ConvertWord<std::string>(const std::string& word, std::string& out);
template <> bool ConvertWord<int>(const std::string& word, int& out);
template <> bool ConvertWord<float>(const std::string& word, float& out);
template <> bool ConvertWord<double>(const std::string& word, double& out);
template <> bool ConvertWord<bool>(const std::string& word, bool& out);
template <class T> const char* WordTypeName() {
    if constexpr (std::is_same_v<T, std::string>)
        return "text";
    else if constexpr (std::is_same_v<T, int>)
        return "integer";
    else if constexpr (std::is_same_v<T, bool>)
        return "bool";
    else
        return "number";
}
} // namespace detail

/// Runs a program: delivers lines and options to views, runs commands, keeps variables in the
/// host's storage. Lives as long as the host needs it; views, handlers and the storage must
/// outlive it. Callbacks handed to views stay safe to call after the dialogue is gone.
///
/// Errors while running (an unknown node, a bad patched instruction, a command's argument that
/// does not convert, a function that is not bound) stop the dialogue and go to the error
/// handler (by default written to standard error). Exceptions thrown by host code (storage,
/// commands, functions, views) pass through to the caller of the dialogue operation.
class Dialogue {
public:
    explicit Dialogue(VariableStorage& storage);
    ~Dialogue();
    Dialogue(const Dialogue&) = delete;
    Dialogue& operator=(const Dialogue&) = delete;

    /// Sets the program to run, stopping any running dialogue. The dialogue shares the program
    /// with the caller: changes the caller makes to it later (such as patching a node in the
    /// node-start handler) are what runs.
    void SetProgram(std::shared_ptr<Program> program);
    /// Convenience: runs a fresh copy of `project`'s program.
    void SetProgram(const Project& project) { SetProgram(project.MakeProgram()); }
    /// The program being run (nullptr before `SetProgram`).
    const std::shared_ptr<Program>& GetProgram() const { return machine.GetProgram(); }

    /// Starts the dialogue at `node`: stops what runs, clears the value stack, fires the
    /// node-start event and runs up to the first line, option set or command (or the end).
    /// Returns false (with an error reported) when the node does not exist. Called from inside
    /// one of this dialogue's callbacks (a command, a view, a handler), the node runs as soon as
    /// that callback returns.
    bool Start(const std::string& node);
    /// Makes `node` current without running it; `Continue` runs it.
    bool SetNode(const std::string& node);
    /// Runs on from where the dialogue waits, if it is not waiting for a view or command.
    void Continue();
    /// Stops the dialogue at once. Views are not told; no completion event fires.
    void Stop();
    /// Whether a dialogue is running (also while it waits for views or a command).
    bool IsActive() const;
    /// The name of the current node ("" before any start).
    const std::string& CurrentNode() const { return machine.CurrentNode(); }
    /// The index of the next instruction to run in the current node.
    int ProgramCounter() const { return machine.ProgramCounter(); }

    /// Depth of the value stack.
    size_t StackDepth() const { return machine.StackDepth(); }
    /// Pushes a text onto the value stack.
    void PushString(const std::string& text) { machine.Push(Value(text)); }

    /// Adds a view; views get lines and options in the order they were added.
    void AddView(DialogueView& view);
    /// Removes a view.
    void RemoveView(DialogueView& view);
    /// Asks every view to finish the current line quickly (`InterruptLine`). Does nothing when
    /// no line is showing or it is already interrupted.
    void RequestInterrupt();
    /// Ends the hold of a command that returned `CommandResult::Hold`, and runs on.
    void CommandFinished();
    /// Chooses an option of the set on offer; the same as a view calling its `chosen`. `NO_OPTION`
    /// chooses none (as when every option is unavailable): the script goes on after the set.
    /// Returns false when no option set is on offer or `index` is out of range.
    bool SelectOption(int index);
    static constexpr int NO_OPTION = VirtualMachine::NO_OPTION;

    /// How line groups and node groups choose their content (by default at random among the
    /// least seen and most specific candidates). Seen counts live in the variable storage.
    void SetSaliencyStrategy(SaliencyStrategy strategy) { machine.SetSaliencyStrategy(strategy); }
    SaliencyStrategy GetSaliencyStrategy() const { return machine.GetSaliencyStrategy(); }
    /// Seeds the random part of the default strategy, for repeatable runs.
    void SetSaliencySeed(unsigned seed) { machine.SetSaliencySeed(seed); }

    /// The detours the dialogue is inside (where each returns to), outermost first. A save made
    /// inside a detour keeps them; the restore sets them back, then starts the saved node.
    const std::vector<ReturnFrame>& ReturnStack() const { return machine.ReturnStack(); }
    void SetReturnStack(std::vector<ReturnFrame> frames) {
        machine.SetReturnStack(std::move(frames));
    }

    /// Binds the command `name` to `callable`. Its parameters may be std::string, int, float,
    /// double or bool; the command's words after the name are converted to them (an integer
    /// word must be whole; a bool is "true" or "false" in any case). `defaults` gives, as
    /// words, the values of the last parameters when their words are missing. The callable
    /// returns void (the script goes on) or `CommandResult` (`Hold` keeps the script until
    /// `CommandFinished`). Words that do not convert, too many words or missing words without a
    /// default are run-time errors. Replaces an earlier binding of the name.
    template <class F>
    void AddCommand(const std::string& name, F callable, std::vector<std::string> defaults = {}) {
        BindCommand(name, std::function{std::move(callable)}, std::move(defaults));
    }
    /// Removes a command binding.
    void RemoveCommand(const std::string& name) { commands.erase(name); }

    /// Binds the function `name` (see `Library::AddFunction`).
    template <class F> void AddFunction(const std::string& name, F callable) {
        library.AddFunction(name, std::move(callable));
    }
    /// The functions this dialogue calls (the standard ones and those added).
    Library& GetLibrary() { return library; }

    /// Called with a command's whole text when no command of its name is bound. Without a
    /// handler such a command is an error.
    void SetUnhandledCommandHandler(std::function<CommandResult(const std::string& text)> handler);
    /// Called when a node starts, before its first instruction runs; changes to the node's
    /// instructions and labels made here take effect for this run.
    void SetNodeStartHandler(std::function<void(const std::string& node)> handler);
    /// Called when a node ends (by a jump, a stop or its end).
    void SetNodeCompleteHandler(std::function<void(const std::string& node)> handler);
    /// Called when the dialogue reaches its end (a stop or the end of a node).
    void SetDialogueCompleteHandler(std::function<void()> handler);
    /// Called when every view has finished with a line, before the dialogue runs on.
    void SetLineCompleteHandler(std::function<void(const Line& line)> handler);
    /// Called when an option of the set on offer is chosen, before the dialogue runs on.
    void SetOptionSelectedHandler(std::function<void(const Option& option)> handler);
    /// Called with a command's words (its name first) before the command runs, bound or not.
    void SetCommandObserver(std::function<void(const std::vector<std::string>& words)> observer);
    /// Called with a message when running fails; the dialogue has stopped by then.
    void SetErrorHandler(std::function<void(const std::string& message)> handler);

    /// Stops with an error when this many instructions run without reaching a line, options or
    /// a command (0, the default: no limit). Guards hosts against scripts that loop forever.
    void SetInstructionLimit(uint64_t limit) { machine.SetInstructionLimit(limit); }
    /// Instructions run so far.
    uint64_t InstructionCount() const { return machine.InstructionCount(); }
    /// How often `node` has been completed (kept in the variable storage).
    int VisitCount(const std::string& node) { return machine.VisitCount(node); }

    /// What a variable name (with its "$") is to this dialogue's program: `Smart` when it is
    /// computed from its declaration at every read, `Stored` when the storage holds it or the
    /// program gives it an initial value, else `Unknown`.
    enum class VariableKind { Unknown, Stored, Smart };
    VariableKind GetVariableKind(const std::string& name);
    /// Computes smart variable `name` now, as a read in the script would (its functions are
    /// called); it stores nothing. False when there is no such smart variable, or computing it
    /// failed (reported to the error handler, and the dialogue stops, as for a failing script).
    bool GetSmartVariable(const std::string& name, Value& out) {
        return machine.GetSmartVariable(name, out);
    }

    /// Builds the line that views would get for `lineID` with these inline values.
    Line MakeLine(const std::string& lineID, const std::vector<std::string>& substitutions) const;

private:
    using CommandCall =
        std::function<CommandResult(const std::vector<std::string>& words, std::string& error)>;

    class Delegate;
    friend class Delegate;

    template <class R, class... Args>
    void BindCommand(const std::string& name, std::function<R(Args...)> callable,
                     std::vector<std::string> defaults) {
        commands[name] = [callable, defaults, name](const std::vector<std::string>& words,
                                                    std::string& error) -> CommandResult {
            constexpr size_t arity = sizeof...(Args);
            std::vector<std::string> args(words.begin() + 1, words.end());
            if (args.size() > arity) {
                error = "the command " + name + " takes " + std::to_string(arity) +
                        " argument(s), not " + std::to_string(args.size());
                return CommandResult::Continue;
            }
            size_t missing = arity - args.size();
            if (missing > defaults.size()) {
                error = "the command " + name + " needs " +
                        std::to_string(arity - defaults.size()) + " argument(s), got " +
                        std::to_string(args.size());
                return CommandResult::Continue;
            }
            for (size_t i = defaults.size() - missing; i < defaults.size(); ++i)
                args.push_back(defaults[i]);
            return CallCommand(callable, args, error, name, std::index_sequence_for<Args...>{});
        };
    }

    template <class R, class... Args, size_t... I>
    static CommandResult CallCommand(const std::function<R(Args...)>& callable,
                                     const std::vector<std::string>& args, std::string& error,
                                     const std::string& name, std::index_sequence<I...>) {
        std::tuple<std::decay_t<Args>...> values;
        bool ok = true;
        (
            [&] {
                if (ok && !detail::ConvertWord(args[I], std::get<I>(values))) {
                    error = "argument " + std::to_string(I + 1) + " of the command " + name +
                            " (\"" + args[I] + "\") is not a " +
                            detail::WordTypeName<std::decay_t<Args>>();
                    ok = false;
                }
            }(),
            ...);
        if (!ok)
            return CommandResult::Continue;
        if constexpr (std::is_same_v<R, CommandResult>)
            return callable(std::get<I>(values)...);
        else {
            callable(std::get<I>(values)...);
            return CommandResult::Continue;
        }
    }

    void DeliverLine(const std::string& lineID, const std::vector<std::string>& substitutions);
    /// Builds `line` (its `id` and `substitutions` set) from `info`, reusing the storage that
    /// `line` and `markup` already hold.
    static void FillLine(Line& line, const LineInfo& info, std::string& substituted,
                         MarkupParseResult& markup);
    void DeliverOptions(const std::vector<PendingOption>& options);
    CommandResult RunCommand(const std::string& text);
    void ViewFinishedLine(uint64_t ticket);
    void Choose(uint64_t ticket, int index);

    VariableStorage& variables;
    Library library;
    std::unique_ptr<Delegate> delegate;
    VirtualMachine machine;
    std::vector<DialogueView*> views;
    std::unordered_map<std::string, CommandCall> commands;
    std::function<CommandResult(const std::string&)> unhandledCommand;
    std::function<void(const std::string&)> nodeStart;
    std::function<void(const std::string&)> nodeComplete;
    std::function<void()> dialogueComplete;
    std::function<void(const std::string&)> errorHandler;
    std::function<void(const Line&)> lineComplete;
    std::function<void(const Option&)> optionSelected;
    std::function<void(const std::vector<std::string>&)> commandObserver;
    /// The words of the command being run and texts for those of later ones, reused from one
    /// command to the next; a command run from inside another's call gets words of its own.
    std::vector<std::string> commandWords;
    std::vector<std::string> spareWords;
    int commandDepth = 0;
    std::vector<Option> currentOptions;
    /// What the callbacks handed to views reach this dialogue through (see `Dialogue.cpp`).
    struct Anchor;
    Anchor* anchor;

    /// The line on show and the one before it: the line a view was given stays as it was while
    /// the next one is delivered (as when a view finishes a line inside `InterruptLine`).
    /// Their storage is reused from line to line, so delivering a line need not allocate.
    Line lines[2];
    size_t currentLine = 0;
    std::string substitutedText;
    MarkupParseResult markup;
    std::vector<DialogueView*> lineTargets;
    bool lineShowing = false;
    bool lineInterrupted = false;
    /// The ticket of the first view for the line on show; view `i` holds `lineTicket + i`.
    /// Tickets are never given twice in a process, so a late callback cannot hit a later line.
    uint64_t lineTicket = 0;
    std::vector<bool> viewDone;
    size_t viewsPending = 0;
    uint64_t optionTicket = 0;
    bool optionsShowing = false;
};

/// Splits a command text into words: white space separates them, and a word in double quotes
/// may hold white space (the quotes are removed; \" stands for a quote inside).
std::vector<std::string> SplitCommandWords(const std::string& text);
/// As `SplitCommandWords`, into `words`: the texts it holds, and those in `spare`, are reused
/// for the new words, and words left over go to `spare`.
void SplitCommandWordsInto(const std::string& text, std::vector<std::string>& words,
                           std::vector<std::string>& spare);

} // namespace corvane::script
