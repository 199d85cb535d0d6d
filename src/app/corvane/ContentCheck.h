#pragma once
// `corvane check`: reads a content root and reports, without playing it, what would go wrong in
// play — scripts that do not compile, commands that are not bound or get the wrong arguments,
// names of characters, emotions, locations, sounds, particles, clues of the script's episode,
// spells, profiles and pictures that the content does not have, present options that no evidence
// can take, GUI elements that the commands open but the registry lacks or cannot load, episodes
// that start nowhere or with evidence of the wrong kind, nodes that nothing reaches, and
// commands and functions that no script uses. Every finding names the file and the place.

#include <filesystem>
#include <string>
#include <vector>

namespace corvane::app {

struct CheckFinding {
    std::string file;     ///< as the author knows it, relative to the content root
    int line = 0;         ///< 1-based; 0 when the place is a JSON pointer or the whole file
    int column = 0;       ///< 1-based, in bytes
    std::string pointer;  ///< JSON pointer inside `file` when `line` is 0 (may be empty)
    bool warning = false; ///< something worth a look that does not break the game
    std::string message;

    /// "file:line:column: error: message" (or "file: /pointer: ..." when no line is known).
    std::string ToString() const;
};

struct CheckReport {
    std::vector<CheckFinding> findings; ///< ordered by file, then place
    int Errors() const;
    int Warnings() const;
};

/// Checks the content root at `directory`. Never throws for faulty content: a file that cannot
/// be read or parsed is itself a finding, and the check goes on with the rest.
CheckReport CheckContent(const std::filesystem::path& directory);

/// Faults of the checker's own knowledge of the bound commands: a command it describes (by its
/// arguments or by the GUI elements it needs) that is not bound, or a bound command taking text
/// of which it does not know whether the text names something the content must have. Empty when
/// every command is accounted for.
std::vector<std::string> ArgumentTableProblems();

/// The "check" subcommand: `args` are the words after "check". Prints the findings on standard
/// output and a summary on standard error; returns 0 when nothing was found, 1 when anything
/// was, 2 for a usage error.
int RunCheckCommand(const std::vector<std::string>& args);

} // namespace corvane::app
