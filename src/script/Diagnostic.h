#pragma once
// Compile errors, each naming the file and the place.

#include <string>
#include <vector>

namespace corvane::script {

/// One compile error.
struct Diagnostic {
    std::string file;
    /// 1-based line and column (column counts bytes).
    int line = 0;
    int column = 0;
    std::string message;

    /// Returns "file:line:column: message".
    std::string ToString() const {
        return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
    }
};

using Diagnostics = std::vector<Diagnostic>;

} // namespace corvane::script
