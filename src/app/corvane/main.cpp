#include "app/corvane/App.h"

int main(int argc, char** argv) {
    auto parsed = corvane::app::ParseCommandLine(argc, argv);
    if (auto* code = std::get_if<int>(&parsed))
        return *code;
    return corvane::app::Run(std::get<corvane::app::AppOptions>(parsed));
}
