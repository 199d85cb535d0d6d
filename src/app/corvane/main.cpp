#include "app/corvane/App.h"
#include "app/corvane/ContentCheck.h"
#include "app/corvane/Coverage.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <malloc.h>
#include <string>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#ifndef __EMSCRIPTEN__
namespace {

#if defined(__SANITIZE_ADDRESS__)
#define CORVANE_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVANE_LEAK_CHECKED 1
#endif
#endif

// A run has taken its scene down and closed its files by the time it returns. What exit would
// still do is the libraries' own teardown and, after a short run, waiting for FFmpeg's
// libraries that are being opened beside it (tens of milliseconds): the system takes the
// process back without either. A build with the leak checker ends as usual, so that it looks.
[[noreturn]] void EndProcess(int code) {
#ifdef CORVANE_LEAK_CHECKED
    std::exit(code);
#else
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(code);
#endif
}

} // namespace
#endif

int main(int argc, char** argv) {
    // Blocks of a megabyte or more (video pictures, decoded sounds, pictures of the software
    // path) are mapped on their own and given back to the system when freed. By default the
    // allocator raises this limit each time such a block is freed, after which they come from
    // the heap and leave it fragmented: a soak of the demo held a third more resident memory
    // after a few cycles than after the first.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // Tools for authors are subcommands; everything else is a run of the game.
    if (argc > 1 && std::string(argv[1]) == "check")
        return corvane::app::RunCheckCommand(std::vector<std::string>(argv + 2, argv + argc));
    if (argc > 1 && std::string(argv[1]) == "coverage")
        return corvane::app::RunCoverageCommand(std::vector<std::string>(argv + 2, argv + argc));
    auto parsed = corvane::app::ParseCommandLine(argc, argv);
    if (auto* code = std::get_if<int>(&parsed))
        return *code;
#ifdef __EMSCRIPTEN__
    // The page passes the options of its address as the command line; the run goes on after
    // main returns, one browser frame at a time, and tells the page its exit code at the end.
    corvane::app::StartInBrowser(std::get<corvane::app::AppOptions>(parsed), [](int code) {
        EM_ASM(
            {
                if (Module.corvaneEnded)
                    Module.corvaneEnded($0);
            },
            code);
    });
    return 0;
#else
    EndProcess(corvane::app::Run(std::get<corvane::app::AppOptions>(parsed)));
#endif
}
