#pragma once
// Turns the text of one script file into nodes of statements.

#include <string>

#include "script/Ast.h"
#include "script/Diagnostic.h"

namespace corvane::script {

class Crew;

/// Parses the script `text` of the file called `fileName`. Every syntax error found is appended
/// to `errors` (parsing goes on after an error so that several are reported at once); the
/// returned tree holds whatever could be parsed.
///
/// With a `crew`, its threads share the nodes of a large file; the tree and the errors are the
/// same as one thread's, in the same order.
FileAst Parse(const std::string& fileName, const std::string& text, Diagnostics& errors,
              Crew* crew = nullptr);

/// The fewest source lines a file has for its nodes to be shared between threads: below it,
/// starting threads costs more than they save.
inline constexpr size_t PARALLEL_PARSE_LINES = 4000;
/// The fewest bytes a file has for a crew to share its reading (and its split into lines).
inline constexpr size_t PARALLEL_PARSE_BYTES = 64 << 10;

} // namespace corvane::script
