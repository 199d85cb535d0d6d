#pragma once
// Compiles script files into a `Project`.

#include <string>
#include <vector>

#include "script/Diagnostic.h"
#include "script/Library.h"
#include "script/Program.h"

namespace corvane::script {

/// A script file's name (used in errors and generated line IDs) and its text.
struct SourceFile {
    std::string name;
    std::string text;
};

/// The newest version of the script language the compiler reads. Version 2 lacks enums, smart
/// variables, line groups and `once`.
constexpr int CURRENT_LANGUAGE_VERSION = 3;

struct CompileOptions {
    /// Function signatures to check calls against; nullptr means the standard functions only.
    const Library* library = nullptr;
    /// Makes a call to a function that `library` lacks a compile error (otherwise its types are
    /// checked when it runs).
    bool requireKnownFunctions = false;
    /// The version of the language the scripts are written in (2 or 3): what a later version adds
    /// is an error in scripts of an earlier one.
    int languageVersion = CURRENT_LANGUAGE_VERSION;
    /// How many threads (the calling one included) may share the parsing and compiling of a
    /// large file, a share of its nodes each. The result is the same for any number.
    int threads = 1;
};

/// The outcome of a compile: the project (empty when there are errors), every error found, and
/// warnings, which do not stop a compile: variables used without a declaration, empty nodes.
struct CompileResult {
    Project project;
    Diagnostics errors;
    Diagnostics warnings;
    bool Succeeded() const { return errors.empty(); }
};

/// Compiles a set of files into one project. Node titles must be unique across the files and
/// every `<<jump Node>>` must name one of them. Fails by returning errors (each
/// "file:line:column: message"), as many as could be found; never throws for bad input.
CompileResult Compile(const std::vector<SourceFile>& files, const CompileOptions& options = {});

/// Reads the files at `paths` and compiles them. A file that cannot be read is reported as an
/// error at line 0, column 0 of that path.
CompileResult CompileFiles(const std::vector<std::string>& paths,
                           const CompileOptions& options = {});

} // namespace corvane::script
