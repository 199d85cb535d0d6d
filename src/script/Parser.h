#pragma once
// Turns the text of one script file into nodes of statements.

#include <string>

#include "script/Ast.h"
#include "script/Diagnostic.h"

namespace corvane::script {

/// Parses the script `text` of the file called `fileName`. Every syntax error found is appended
/// to `errors` (parsing goes on after an error so that several are reported at once); the
/// returned tree holds whatever could be parsed.
FileAst Parse(const std::string& fileName, const std::string& text, Diagnostics& errors);

} // namespace corvane::script
