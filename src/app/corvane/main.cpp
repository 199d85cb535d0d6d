#include "app/corvane/App.h"
#include "app/corvane/ContentCheck.h"
#include "app/corvane/Coverage.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Tools for authors are subcommands; everything else is a run of the game.
    if (argc > 1 && std::string(argv[1]) == "check")
        return corvane::app::RunCheckCommand(std::vector<std::string>(argv + 2, argv + argc));
    if (argc > 1 && std::string(argv[1]) == "coverage")
        return corvane::app::RunCoverageCommand(std::vector<std::string>(argv + 2, argv + argc));
    auto parsed = corvane::app::ParseCommandLine(argc, argv);
    if (auto* code = std::get_if<int>(&parsed))
        return *code;
    return corvane::app::Run(std::get<corvane::app::AppOptions>(parsed));
}
