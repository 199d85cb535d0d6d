#pragma once
// Faults of the script that the trial's commands meet at run time (a damage with no argument
// open, a testimony block too short, a headline without words). The script goes on; the fault
// is written once to the debug log and reported as an "error" event, naming the node and the
// script line nearest before the command, so that the author can find it.

#include <string>

namespace corvane::game {

/// "<what> (node "N", after File.yarn:L)": where the running dialogue stands now, or "" when
/// no dialogue runs.
std::string ScriptPlace();

/// Logs `what` with the place it happened and reports it as an "error" event; a fault with the
/// same message at the same place is logged once.
void ReportScriptFault(const std::string& what);

} // namespace corvane::game
