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
};

/// Checks every file of a project. Types come from declarations (`<<declare>>`, optionally with
/// `as number|string|bool`), literals, the functions of `library` and assignments; an undeclared
/// variable takes the type of its first use that fixes one. Calls to functions that `library`
/// does not hold are accepted with unknown types unless `requireKnownFunctions` is set. Fills
/// each expression's `type`; appends every error to `errors`.
CheckResult Check(std::vector<FileAst>& files, const Library& library, bool requireKnownFunctions,
                  Diagnostics& errors);

} // namespace corvane::script
