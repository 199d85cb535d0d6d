#pragma once
// Static types: works out the type of every variable and expression and reports mismatches.

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/Ast.h"
#include "script/Diagnostic.h"
#include "script/Library.h"

namespace corvane::script {

/// What the checker learns about a project's variables.
struct CheckResult {
    std::unordered_map<std::string, Type> variableTypes;
    /// Declared initial values, and the default value (0, "" or false) of every variable that
    /// is only ever assigned.
    std::unordered_map<std::string, Value> initialValues;
    /// Smart variables by name: the expression computed afresh wherever one is read.
    std::unordered_map<std::string, const Expr*> smartVariables;
    /// The file each smart variable is declared in.
    std::unordered_map<std::string, std::string> smartVariableFiles;
};

/// Checks every file of a project. Types come from declarations (`<<declare>>`, optionally with
/// `as number|string|bool` or an enum's name), literals, enums, the functions of `library` and
/// assignments; an undeclared variable takes the type of its first use that fixes one. A function
/// that `library` does not hold is typed by its uses (one argument count and one type per
/// parameter and for the result across every call) unless `requireKnownFunctions` makes it an
/// error. A declaration whose value is not a literal declares a smart variable. Fills each
/// expression's `type` (and an enum case's raw value); appends every error to `errors`.
/// Warns of each variable used without a declaration, at its first use. Below language version 3
/// the additions of version 3 (enums, smart variables, line groups, `once`) are errors.
CheckResult Check(std::vector<FileAst>& files, const Library& library, bool requireKnownFunctions,
                  int languageVersion, Diagnostics& errors, Diagnostics& warnings);

} // namespace corvane::script
