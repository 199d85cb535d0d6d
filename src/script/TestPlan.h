#pragma once
// Test plans: a script's expected lines, options, commands and stops, checked by running it.

#include <string>
#include <vector>

#include "script/Compiler.h"
#include "script/VirtualMachine.h"

namespace corvane::script {

/// One step of a test plan.
struct TestStep {
    enum class Kind { Line, Option, Select, Command, Stop, Set, Node, NewRun, Saliency };
    Kind kind = Kind::Line;
    /// Expected text (line, option, command), variable name (set), node name (node) or strategy
    /// name (saliency).
    std::string text;
    /// "line: *" accepts any text.
    bool anyText = false;
    /// Option expected unavailable ("[disabled]").
    bool disabled = false;
    /// Hashtags written after a line or option.
    std::vector<std::string> tags;
    /// 1-based choice (select) or the value to set (set).
    int choice = 0;
    std::string value;
    int lineNumber = 0;
};

/// Parses the text of a plan. Lines that are empty or start with "#" are skipped. A step that
/// cannot be read is appended to `errors` as "file:line:column: message".
std::vector<TestStep> ParseTestPlan(const std::string& fileName, const std::string& text,
                                    Diagnostics& errors);

struct TestPlanOptions {
    /// Also require every hashtag written after a line or option in the plan to be on it.
    bool checkTags = false;
    /// Node of the first run.
    std::string startNode = "Start";
    /// The strategy of line groups and node groups until a "saliency:" step changes it.
    SaliencyStrategy saliency = SaliencyStrategy::BestLeastRecentlySeen;
};

/// Runs `project` against `steps`. Returns "" when it behaves as planned, else a one-line
/// reason naming the plan line.
std::string RunTestPlan(const Project& project, const std::vector<TestStep>& steps,
                        const std::string& planName, const TestPlanOptions& options = {});

} // namespace corvane::script
