#pragma once
// The one registry of script commands and script functions. A component declares each of its
// commands and functions once, in its own source file, as a static operation:
//
//     CORVANE_SCRIPT_COMMAND("LoadChar", PortraitHandler::YarnLoadChar, "", "1");
//     CORVANE_SCRIPT_FUNCTION("hasEvidence", GameStateHandler::HasEvidence);
//
// The words after the command's name become the operation's arguments (text, integer, number or
// boolean); the trailing strings of the declaration are the defaults of the last parameters,
// written as a script would write them. An operation that returns a Sequence holds the script
// until the sequence ends; one that returns nothing lets it go on at once. Functions return
// their value to the expression that called them and are known to the compiler, which checks
// their calls.

#include "engine/core/Sequence.h"
#include "script/Dialogue.h"
#include "script/Library.h"

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace corvane::game {

class DialogueRunner;

/// What a command takes, as its declaration says: one kind a parameter ("text", "integer",
/// "number" or "bool") and how many of the last parameters have defaults. The content checker
/// reads it to check commands without running them.
struct CommandSignature {
    std::vector<std::string> parameters;
    size_t defaults = 0;
    /// Whether the command holds the script until its sequence ends.
    bool holds = false;
};

class ScriptBindings {
public:
    using CommandBinder = std::function<void(script::Dialogue&, DialogueRunner&)>;
    using FunctionBinder = std::function<void(script::Library&)>;

    /// Declares a command; returns true so that it can initialise a static.
    static bool AddCommand(const std::string& name, CommandBinder binder,
                           CommandSignature signature = {});
    /// The declared signature of a command, or nullptr when no command has that name.
    static const CommandSignature* SignatureOf(const std::string& name);
    /// Declares a function; returns true so that it can initialise a static.
    static bool AddFunction(const std::string& name, FunctionBinder binder);

    /// Binds every declared command onto `dialogue`; held sequences run on `runner`.
    static void BindCommands(script::Dialogue& dialogue, DialogueRunner& runner);
    /// Adds every declared function to `library` (for the compiler and for running).
    static void AddFunctions(script::Library& library);

    static std::vector<std::string> CommandNames();
    static std::vector<std::string> FunctionNames();
    static bool HasCommand(const std::string& name);

    /// Starts `sequence` for a holding command on `runner`. Returns true when the script must
    /// wait: the sequence did not end at once, and will report to `dialogue` when it does.
    static bool Hold(DialogueRunner& runner, script::Dialogue& dialogue, Sequence sequence);

    template <class... Args>
    static CommandBinder Command(const std::string& name, void (*op)(Args...),
                                 std::vector<std::string> defaults) {
        return [name, op, defaults](script::Dialogue& dialogue, DialogueRunner&) {
            dialogue.AddCommand(name,
                                std::function<void(std::decay_t<Args>...)>(
                                    [op](std::decay_t<Args>... args) { op(args...); }),
                                defaults);
        };
    }

    template <class... Args>
    static CommandBinder Command(const std::string& name, Sequence (*op)(Args...),
                                 std::vector<std::string> defaults) {
        return [name, op, defaults](script::Dialogue& dialogue, DialogueRunner& runner) {
            script::Dialogue* d = &dialogue;
            DialogueRunner* r = &runner;
            dialogue.AddCommand(name,
                                std::function<script::CommandResult(std::decay_t<Args>...)>(
                                    [op, d, r](std::decay_t<Args>... args) {
                                        return Hold(*r, *d, op(args...))
                                                   ? script::CommandResult::Hold
                                                   : script::CommandResult::Continue;
                                    }),
                                defaults);
        };
    }

    template <class R, class... Args>
    static CommandSignature Signature(R (*)(Args...), const std::vector<std::string>& defaults) {
        return {{script::detail::WordTypeName<std::decay_t<Args>>()...},
                defaults.size(),
                std::is_same_v<R, Sequence>};
    }

    template <class R, class... Args>
    static FunctionBinder Function(const std::string& name, R (*op)(Args...)) {
        return [name, op](script::Library& library) {
            library.AddFunction(name,
                                std::function<R(std::decay_t<Args>...)>(
                                    [op](std::decay_t<Args>... args) { return op(args...); }));
        };
    }
};

} // namespace corvane::game

#define CORVANE_BINDING_CONCAT2(a, b) a##b
#define CORVANE_BINDING_CONCAT(a, b) CORVANE_BINDING_CONCAT2(a, b)

/// Declares a script command bound to a static operation; trailing strings are defaults.
#define CORVANE_SCRIPT_COMMAND(name, op, ...)                                                      \
    [[maybe_unused]] static const bool CORVANE_BINDING_CONCAT(corvaneCommand_, __LINE__) =         \
        ::corvane::game::ScriptBindings::AddCommand(                                               \
            name, ::corvane::game::ScriptBindings::Command(name, &op, {__VA_ARGS__}),              \
            ::corvane::game::ScriptBindings::Signature(&op, {__VA_ARGS__}))

/// Declares a script function bound to a static operation.
#define CORVANE_SCRIPT_FUNCTION(name, op)                                                          \
    [[maybe_unused]] static const bool CORVANE_BINDING_CONCAT(corvaneFunction_, __LINE__) =        \
        ::corvane::game::ScriptBindings::AddFunction(                                              \
            name, ::corvane::game::ScriptBindings::Function(name, &op))
